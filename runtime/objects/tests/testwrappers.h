#pragma once
// Small example wrappers over plain Qt widgets, declared the way the real wrappers are: they give
// the framework's tests every property kind, inherited and redeclared rows, events with
// by-reference values and silent-while-updating events, methods that return, fail and fire.

#include "runtime/objects/mcomponent.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

KORVEL_SET(TTestFontStyles, TTestFontStyle, tfsBold, tfsItalic, tfsUnderline)

// A sub-object wrapper with values of its own (no platform object).
class TMTestFont : public TMComponent {
    KORVEL_WRAPPER(TMTestFont, TMComponent)
public:
    explicit TMTestFont(QObject *owner) : TMComponent(owner) {}

    QString FontName() const { return FName; }
    void SetFontName(const QString &value) { FName = value; }
    int Size() const { return FSize; }
    void SetSize(int value) { FSize = value; }
    TTestFontStyles Style() const { return FStyle; }
    void SetStyle(TTestFontStyles value) { FStyle = value; }

    void Assign(TMComponent *source) override;

private:
    QString FName = QStringLiteral("Sans");
    int FSize = 8;
    TTestFontStyles FStyle;
};

// The control base: a QWidget, owned by the wrapper, parented to a widget owner.
class TMTestControl : public TMComponent {
    KORVEL_WRAPPER(TMTestControl, TMComponent)
public:
    explicit TMTestControl(QObject *owner);

    QWidget *Control() const { return Wrapped<QWidget>(); }
    int Left() const { return WrappedRef<QWidget>().x(); }
    void SetLeft(int value);
    int Width() const { return WrappedRef<QWidget>().width(); }
    void SetWidth(int value);
    bool Enabled() const { return WrappedRef<QWidget>().isEnabled(); }
    void SetEnabled(bool value) { WrappedRef<QWidget>().setEnabled(value); }
    QString Hint() const { return WrappedRef<QWidget>().toolTip(); }
    void SetHint(const QString &value) { WrappedRef<QWidget>().setToolTip(value); }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value) { FAlign = value; }
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value) { FAnchors = value; }
    TMTestFont *Font() const { return FFont; }
    void SetFont(TMTestFont *value);

    void BindEvents() override;
    int bindCount() const { return FBindCount; }

private:
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    TMTestFont *FFont = nullptr;
    int FBindCount = 0;
};

// A push button with a property of every remaining kind and methods that exercise the dispatcher.
class TMTestButton : public TMTestControl {
    KORVEL_WRAPPER(TMTestButton, TMTestControl)
public:
    explicit TMTestButton(QObject *owner);

    QPushButton *Button() const { return Wrapped<QPushButton>(); }
    QString Caption() const { return WrappedRef<QPushButton>().text(); }
    void SetCaption(const QString &value) { WrappedRef<QPushButton>().setText(value); }
    bool Default() const { return WrappedRef<QPushButton>().isDefault(); }
    void SetDefault(bool value) { WrappedRef<QPushButton>().setDefault(value); }

    QChar Accelerator = QLatin1Char('&');
    qint64 Counter = 0;
    double Scale = 1.5;
    TShiftState Shift;
    TMouseButton Button_ = mbLeft;
    QPointer<TMTestControl> Partner;
    bool Updating = false;
    int clicks = 0;

    bool IsUpdating() const override { return Updating; }
    void Assign(TMComponent *source) override;
    // Sends "OnCheck" (Enabled, X, Y) and returns Enabled as the server left it.
    bool checkEvent(bool enabled, int x, int y);
};

// Registers the example classes (and so their ancestors).
void registerTestWrappers();
