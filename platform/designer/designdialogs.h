#pragma once
// The designer's dialogs for the selection and the form: Align, Size, Scale, Creation Order and
// Tab Order. Each is a plain dialog whose parts carry object names; the Run functions open one
// for a surface and apply the answer as one undo step.

#include "platform/designer/designlayout.h"

#include <QDialog>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QButtonGroup;
class QListWidget;
class QSpinBox;
class TDesignSurface;

class TAlignDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAlignDialog(QWidget *parent = nullptr);
    THorzAlign Horizontal() const;
    TVertAlign Vertical() const;
    void SetHorizontal(THorzAlign value);
    void SetVertical(TVertAlign value);

private:
    QButtonGroup *FHorz = nullptr;
    QButtonGroup *FVert = nullptr;
};

class TSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSizeDialog(QWidget *parent = nullptr);
    TSizeAdjust WidthMode() const;
    TSizeAdjust HeightMode() const;
    int WidthValue() const;
    int HeightValue() const;
    void SetWidth(TSizeAdjust mode, int value = 0);
    void SetHeight(TSizeAdjust mode, int value = 0);

private:
    QButtonGroup *FWidth = nullptr;
    QButtonGroup *FHeight = nullptr;
    QSpinBox *FWidthValue = nullptr;
    QSpinBox *FHeightValue = nullptr;
};

class TScaleDialog : public QDialog {
    Q_OBJECT
public:
    explicit TScaleDialog(QWidget *parent = nullptr);
    int Percent() const;
    void SetPercent(int value);

private:
    QSpinBox *FPercent = nullptr;
};

// A list the user puts in order with Up and Down (creation order, tab order).
class TOrderDialog : public QDialog {
    Q_OBJECT
public:
    TOrderDialog(const QString &title, const QString &label, const QStringList &items, QWidget *parent = nullptr);
    QStringList Items() const;
    QListWidget *List() const { return FList; }
    // Moves the current item one place up or down (nothing at the ends).
    void MoveCurrent(int delta);

private:
    QListWidget *FList = nullptr;
};

// A command button of a list editor (collection, menu items): its object name, its caption and
// what it does.
struct TDesignCommand {
    const char *Name;
    const char *Caption;
    std::function<void()> Action;
};
// Adds a push button per command to the layout, in order, each a child of parent.
void AddCommandButtons(QBoxLayout *layout, QWidget *parent, std::initializer_list<TDesignCommand> commands);

class TDesignDialogs {
public:
    // How a dialog is run: exec() unless a test puts its own answer here.
    static std::function<int(QDialog &dialog)> Exec;

    // Each opens its dialog for the surface and applies the answer; false when cancelled or when
    // there is nothing to act on.
    static bool RunAlign(TDesignSurface &surface);
    static bool RunSize(TDesignSurface &surface);
    static bool RunScale(TDesignSurface &surface);
    static bool RunCreationOrder(TDesignSurface &surface);
    static bool RunTabOrder(TDesignSurface &surface);

private:
    static int exec(QDialog &dialog);
};
