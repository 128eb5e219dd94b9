#pragma once
// The dialogs behind the inspector's ellipsis buttons: the string list editor and the collection
// editor (a component's columns, panels ...: items added, deleted and moved, the chosen item's
// properties edited in an inspector of its own). Both run through TDesignDialogs::Exec, so a test
// can answer them.

#include "ide/designer/propertyeditors.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class TObjectInspector;

class TStringsEditorDialog : public QDialog {
    Q_OBJECT
public:
    TStringsEditorDialog(const QString &title, const QStringList &lines, QWidget *parent = nullptr);
    QStringList Lines() const;
    QPlainTextEdit *Memo() const { return FMemo; }

private:
    void updateCount();
    QPlainTextEdit *FMemo = nullptr;
    QLabel *FCount = nullptr;
};

class TCollectionEditor : public QDialog {
    Q_OBJECT
public:
    TCollectionEditor(IDesignEditHost &host, const QString &component, const QString &collection, QWidget *parent = nullptr);

    QListWidget *List() const { return FList; }
    TObjectInspector *Inspector() const { return FInspector; }
    int ItemCount() const;
    int CurrentItem() const;
    void SetCurrentItem(int index);
    // Each is one undo step of the design.
    void AddItem();
    void DeleteItem();
    void MoveItem(int delta);

private:
    void reload();
    void showItem();

    IDesignEditHost &FHost;
    QString FComponent;
    QString FCollection;
    QListWidget *FList = nullptr;
    TObjectInspector *FInspector = nullptr;
    bool FFilling = false;
};

// Opens the string list editor; true with the edited lines on OK.
bool RunStringsEditor(QWidget *parent, const QString &title, QStringList &lines);
// Opens the collection editor of a component's collection property.
void RunCollectionEditor(IDesignEditHost &host, const QString &component, const QString &collection);
