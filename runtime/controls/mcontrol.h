#pragma once
// TMControl and TMWinControl: the wrapper bases of every visual control the server drives, and
// the construction contract every control wrapper follows.
//
// A concrete wrapper's constructor (see TMEdit, TMButton):
//   1. runs the base constructor with its owner (TMControl keeps the handles of the font and
//      constraints sub-wrappers, TMWinControl the brush's: they are made on first use);
//   2. creates its widget and hands it to SetControl(widget, owner): the widget is parented to the
//      owner when that is a widget (to the part of it that holds controls, childHostOf), its tag
//      names the wrapper, and it becomes the wrapped object, owned by the wrapper. A wrapper over a widget made by someone else calls AdoptControl
//      instead (wrapped object and tag only; parent and ownership untouched);
//   3. connects the widget's own signals to its forwarders.
// Then BindEvents runs (TMComponent::AfterConstruction): TMWinControl and TMControl note the widget
// their sub-wrappers attach to (attaching those made already), and both install the forwarders
// of their events on the widget.
//
// Most controls of a form never have their font, constraints or brush asked for, so these
// sub-wrappers, each a wrapper with its handle and a platform object on the widget, are made
// when first asked for. Everything about them is as if they had been made with the control:
// their handles were kept for them then, they start from the widget's font and colour as they
// were when it was bound, they die in the order they would have been made, and one made after
// its widget has gone stands for a gone object.
//
// Events go to the server only through FireEvent (bound, Wait state, see the engine); a forwarder
// reads by-reference values back from the reply and keeps nothing about the control across the
// call, since the server may change or close it meanwhile.

#include "runtime/controls/controltypes.h"
#include "runtime/controls/sizeconstraints.h"

#include "runtime/objects/graphics.h"
#include "runtime/objects/mcomponent.h"

#include <QPointer>
#include <QWidget>

class QMenu;
class TMControl;

// Where a control made on, dropped on or put into `owner` goes: the owner's ChildHost when the
// owner is a control's widget, the owner itself when it is another widget; null when it is no
// widget. Every place that parents a control to another one's widget goes through it.
QWidget *childHostOf(QObject *owner);
// The other way: the control wrapper whose controls go on `host` (the scroll box for its client
// area, a control for its own widget); null when there is none.
TMControl *controlOfHost(const QWidget *host);

class TMControl : public TMComponent {
    KORVEL_WRAPPER(TMControl, TMComponent)
public:

    // The wrapped widget; null when there is none (or it has been destroyed).
    QWidget *Control() const { return Wrapped<QWidget>(); }
    QWidget &ControlRef() const { return WrappedRef<QWidget>(); }
    // The widget the controls put on this one go into: the control itself, or the client area of
    // a control that has one of its own (the scroll box's, which scrolls).
    virtual QWidget *ChildHost() const { return Control(); }
    // The widget the sub-wrappers attach to: the one of the last binding of the events. Bound is
    // false before any binding (a sub-wrapper made then keeps an object of its own); Widget is
    // null when the widget has gone since.
    struct PartsBinding {
        QPointer<QWidget> Widget;
        bool Bound = false;
    };

    // The font and constraints sub-wrappers (made on first use).
    TMFont *Font() const;
    TMSizeConstraints *Constraints() const;

    ~TMControl() override;
    void BindEvents() override;
    void Assign(TMComponent *source) override;

    // ---- Properties ---------------------------------------------------------------------------
    TAlign Align() const;
    void SetAlign(TAlign value);
    TAnchors Anchors() const;
    void SetAnchors(TAnchors value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value);
    // Caption and Text: the control's text.
    virtual QString Text() const;
    virtual void SetText(const QString &value);
    // The size of what the control shows of its client area.
    virtual int ClientHeight() const;
    void SetClientHeight(int value);
    virtual int ClientWidth() const;
    void SetClientWidth(int value);
    int Color() const;
    void SetColor(int value);
    int Cursor() const;
    void SetCursor(int value);
    int Left() const { return ControlRef().x(); }
    void SetLeft(int value);
    int Top() const { return ControlRef().y(); }
    void SetTop(int value);
    int Width() const { return ControlRef().width(); }
    void SetWidth(int value);
    int Height() const { return ControlRef().height(); }
    void SetHeight(int value);
    bool Enabled() const { return ControlRef().isEnabled(); }
    void SetEnabled(bool value) { ControlRef().setEnabled(value); }
    bool Visible() const { return !ControlRef().isHidden(); }
    void SetVisible(bool value) { ControlRef().setVisible(value); }
    QString Hint() const { return FHint; }
    void SetHint(const QString &value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    bool ParentColor() const;
    void SetParentColor(bool value);
    void SetFontFrom(TMFont *font);
    void SetConstraintsFrom(TMSizeConstraints *constraints);
    // The wrapper of the control's popup menu (found through the menu's tag); null for none.
    TMComponent *PopupMenu() const;
    // The given wrapper's menu becomes the control's popup menu; null removes it. A wrapper that
    // does not stand for a menu is refused.
    void SetPopupMenu(TMComponent *menu);

    // Where the mouse was last pressed on the control, in screen coordinates (where a drag the
    // server begins from its mouse-down event starts).
    QPoint LastPressAt() const { return FLastPressAt; }

    TDockOrientation DockOrientation = doNoOrient;
    int DragCursor = -12;
    TDragKind DragKind = dkDrag;
    TDragMode DragMode = dmManual;
    TScalingFlags ScalingFlags;

    // Scales the control by m/d (the form it lies on shows text taller or shorter than it was
    // designed for): its place and size where its scaling flags say the server set them, its
    // font unless it takes its parent's. The flags are cleared afterwards, also when m equals d.
    // A windowed control scales its children first.
    virtual void ChangeScale(int m, int d);

    // ---- Forwarders (the widget's events, also callable by the platform's drag code) -----------
    void DoClick();
    void DoDblClick();
    void DoResize();
    void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void DoMouseMove(TShiftState shift, int x, int y);
    // Accept is false before the server sees it.
    bool DoDragOver(QObject *source, int x, int y, TDragState state);
    void DoDragDrop(QObject *source, int x, int y);
    void DoEndDrag(QObject *target, int x, int y);
    void DoStartDrag();
    void DoEndDock(QObject *target, int x, int y);
    void DoStartDock();

protected:
    // Only concrete wrappers, which make or adopt a widget, can be created.
    explicit TMControl(QObject *owner);
    // Step 2 of the construction contract (see the top of this file).
    void SetControl(QWidget *control, QObject *owner);
    void AdoptControl(QWidget *control);
    // The colour a control shows while it has none of its own and no parent to take one from.
    virtual int DefaultColor() const;
    // True for controls that report clicks themselves (buttons); others click on a left-button
    // release over the control.
    virtual bool ReportsOwnClicks() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    const PartsBinding &Parts() const { return FParts; }
    // SetColor's notice to the parts that follow the control's colour.
    virtual void ColorSet(int value) { Q_UNUSED(value); }

private:
    void applyHint();
    void popupRequested(const QPoint &pos);
    TMFont *makeFont() const;
    TMSizeConstraints *makeConstraints() const;

    mutable TMFont *FFont = nullptr;
    mutable TMSizeConstraints *FConstraints = nullptr;
    // The first of the two handles kept for the font and the constraints.
    int FPartsHandle = 0;
    PartsBinding FParts;
    // The widget's font when it was bound: a font made later starts from it.
    QFont FFontAtBinding;
    QPointer<QObject> FFilteredControl;
    // The popup menu's object: a popup menu wrapper's menu, or a plain menu.
    QPointer<QObject> FPopupMenu;
    bool FAutoSize = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    QString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FParentFont = true;
    bool FPressed = false;
    QPoint FLastPressAt;
};

class TMWinControl : public TMControl {
    KORVEL_WRAPPER(TMWinControl, TMControl)
public:

    // The brush sub-wrapper (made on first use).
    TMBrush *Brush() const;

    void BindEvents() override;
    void Assign(TMComponent *source) override;

    void SetBrushFrom(TMBrush *brush);
    int ControlCount() const;
    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const;
    void SetTabStop(bool value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

    TBevelEdges BevelEdges{beLeft, beTop, beRight, beBottom};
    TBevelCut BevelInner = bvRaised;
    TBevelKind BevelKind = bkNone;
    TBevelCut BevelOuter = bvLowered;
    int BevelWidth = 1;
    bool Ctl3D = true;
    bool ParentCtl3D = true;
    TImeMode ImeMode = imDontCare;
    QString ImeName;
    int HelpContext = 0;
    bool DockSite = false;
    bool UseDockManager = false;
    int WheelAccumulator = 0;

    // ---- Forwarders -----------------------------------------------------------------------------
    void DoEnter();
    void DoExit();
    // The key code as the server left it (0: the key is swallowed).
    int DoKeyDown(int key, TShiftState shift);
    int DoKeyUp(int key, TShiftState shift);
    // The character as the server left it (QChar(0): swallowed).
    QChar DoKeyPress(QChar key);
    // Handled as the server left it.
    bool DoMouseWheel(TShiftState shift, int delta, const QPoint &pos);
    bool DoMouseWheelDown(TShiftState shift, const QPoint &pos);
    bool DoMouseWheelUp(TShiftState shift, const QPoint &pos);
    void DoDockDrop(int x, int y);
    // Accept as the server left it (not reset first).
    bool DoDockOver(int x, int y, TDragState state, bool accept);

    void ChangeScale(int m, int d) override;
    // Scales the wrappers of the child controls by m/d (ChangeScale of each).
    void ScaleControls(int m, int d);

protected:
    explicit TMWinControl(QObject *owner);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ColorSet(int value) override;

private:
    mutable TMBrush *FBrush = nullptr;
    int FBrushHandle = 0;
    // The widget's colour when it was bound, and as SetColor changed it since: a brush made
    // later starts from it.
    int FColorAtBinding = 0;
    QPointer<QWidget> FColorWidget;
    // Until the server sets it, the place among the parent's controls, which follows creation
    // order (worked out when read, so that making a control costs the same whatever the number
    // of its siblings).
    int FTabOrder = 0;
    bool FTabOrderSet = false;
    int FBorderWidth = 0;
    bool FRedelivering = false;
};

// The font object of a control, made on first use from the widget's font; a change of it is
// applied to the widget.
FontObject *controlFont(QWidget *control);
// The same, made from `initial` when it is made now.
FontObject *controlFont(QWidget *control, const QFont &initial);
// The brush object of a control, made on first use; its colour is the control's colour.
BrushObject *controlBrush(QWidget *control);
// The same, made with `initialColor` when it is made now.
BrushObject *controlBrush(QWidget *control, int initialColor);

// Registers the control wrappers the server may create by name.
void registerControlWrappers();
