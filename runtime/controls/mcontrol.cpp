/*
 * Gives the server's control objects their common behaviour over Qt widgets: properties, methods
 * and events are declared by name, the accessors read and write the wrapped widget, and an event
 * filter turns Qt events into named server events. A widget is set first, through SetControl or
 * AdoptControl, and BindEvents then hooks it and notes its font and colour. Font, constraints and
 * brush parts are made on first use from what was noted. Setters of place, size and font mark
 * ScalingFlags, which ChangeScale uses up. TMWinControl adds focus, keys, wheel, brush and child
 * controls, and hands the events it does not consume to TMControl.
 */
#include "runtime/controls/mcontrol.h"

#include "runtime/controls/dragdrop.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/ventilexception.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vclinput.h"
#include "platform/vcl/vcllayout.h"

#include "core/cachelist.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVariant>
#include <QWheelEvent>

// Align and SetAlign cast between the two enums by number, so a member added ahead of alCustom on
// one side only has to stop the build here.
static_assert(int(alCustom) == int(vcl::Align::Custom), "alignment members follow the layout's order");
// Anchors and SetAnchors pass the raw bits through without a mapping, which holds only while both
// sets number their sides alike.
static_assert(TAnchors{akLeft}.bits() == vcl::AnchorLeft && TAnchors{akBottom}.bits() == vcl::AnchorBottom,
              "anchor bits follow the layout's order");
static_assert(TShiftState{ssDouble}.bits() == vcl::ShiftBitDouble, "shift bits follow the input order");

namespace {

// Takes the bits over as they are, relying on the assertion on ssDouble above. Key events pass
// Qt::NoButton, since they carry no mouse buttons.
TShiftState shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool dbl = false)
{
    return TShiftState::fromBits(vcl::shiftStateBits(modifiers, buttons, dbl));
}

// A button other than right or middle, such as a side button, comes out as mbLeft.
TMouseButton mouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

// Looks among the direct children only and returns the first match, or null. Font and brush
// objects are made as children of their widget, so Qt deletes them with it, and a later request
// finds the same object instead of making a second one.
template <typename Object>
Object *childObject(QWidget *control)
{
    for (QObject *child : control->children()) {
        if (auto *object = dynamic_cast<Object *>(child))
            return object;
    }
    return nullptr;
}

} // namespace

FontObject *controlFont(QWidget *control)
{
    return control ? controlFont(control, control->font()) : nullptr;
}

// Returns the widget's one font object, making it from `initial` when there is none yet; with an
// object already there, `initial` is ignored. A null control gives null.
FontObject *controlFont(QWidget *control, const QFont &initial)
{
    if (!control)
        return nullptr;
    if (auto *font = childObject<FontObject>(control))
        return font;
    auto *font = new FontObject(control);
    font->SetName(initial.family());
    // Qt answers -1 for a font sized in pixels; the font object then keeps the size it was created
    // with.
    if (initial.pointSize() > 0)
        font->SetSize(initial.pointSize());
    // The handler may be called when the widget is already being torn down, so it holds a guarded
    // pointer and does nothing once the widget is gone.
    QPointer<QWidget> widget(control);
    // Set only after the name and size are filled in: the starting values must not be written back
    // to the widget, nor mark its font as one the server set.
    font->OnChange = [widget](FontObject *sender) {
        if (!widget)
            return;
        // A font the server set scales with the form it lies on.
        if (auto *wrapper = dynamic_cast<TMControl *>(wrapperOfObject(widget)))
            wrapper->ScalingFlags.include(sfFont);
        widget->setFont(sender->toQFont());
        QPalette palette = widget->palette();
        const QColor text = colorFromTColor(sender->Color());
        // An invalid or fully transparent colour leaves the palette alone, so the text keeps the
        // colour it had.
        if (text.isValid() && text.alpha() > 0) {
            // Labels, edits and buttons draw their text with different palette roles, so the
            // colour goes to all three.
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(role, text);
            widget->setPalette(palette);
        }
    };
    return font;
}

BrushObject *controlBrush(QWidget *control)
{
    return control ? controlBrush(control, vcl::controlColor(control)) : nullptr;
}

// Works as controlFont does: one brush object for each widget, `initialColor` counting only when
// the object is made here, and null for a null control.
BrushObject *controlBrush(QWidget *control, int initialColor)
{
    if (!control)
        return nullptr;
    if (auto *brush = childObject<BrushObject>(control))
        return brush;
    auto *brush = new BrushObject(control);
    brush->SetColor(initialColor);
    QPointer<QWidget> widget(control);
    // Assigned after the starting colour, so that making a brush does not colour the widget. The
    // comparison ends the round trip with TMControl::SetColor, which colours the widget first and
    // then the brush.
    brush->OnChange = [widget](BrushObject *sender) {
        if (widget && vcl::controlColor(widget) != sender->Color())
            vcl::setControlColor(widget, sender->Color());
    };
    return brush;
}

// ---- TMControl ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMControl)

void TMControl::declare(TMClassBuilder<TMControl> &c)
{
    // Binds the names the server uses to the accessors. "Caption" and "Text" are two names for the
    // same value, so setting one changes what the other reads.
    c.property("Align", &TMControl::Align, &TMControl::SetAlign)
        .property("Anchors", &TMControl::Anchors, &TMControl::SetAnchors)
        .property("AutoSize", &TMControl::AutoSize, &TMControl::SetAutoSize)
        .property("BiDiMode", &TMControl::BiDiMode, &TMControl::SetBiDiMode)
        .property("ParentBiDiMode", &TMControl::ParentBiDiMode, &TMControl::SetParentBiDiMode)
        .property("Caption", &TMControl::Text, &TMControl::SetText)
        .property("ClientHeight", &TMControl::ClientHeight, &TMControl::SetClientHeight)
        .property("ClientWidth", &TMControl::ClientWidth, &TMControl::SetClientWidth)
        .property("Color", &TMControl::Color, &TMControl::SetColor)
        .property("Constraints", &TMControl::Constraints, &TMControl::SetConstraintsFrom)
        .property("Cursor", &TMControl::Cursor, &TMControl::SetCursor)
        .property("DockOrientation", [](TMControl &w) { return w.DockOrientation; },
                  [](TMControl &w, TDockOrientation v) { w.DockOrientation = v; })
        .property("DragCursor", [](TMControl &w) { return w.DragCursor; },
                  [](TMControl &w, int v) { w.DragCursor = qint16(v); })
        .property("DragKind", [](TMControl &w) { return w.DragKind; },
                  [](TMControl &w, TDragKind v) { w.DragKind = v; })
        .property("DragMode", [](TMControl &w) { return w.DragMode; },
                  [](TMControl &w, TDragMode v) { w.DragMode = v; })
        .property("Enabled", &TMControl::Enabled, &TMControl::SetEnabled)
        .property("Font", &TMControl::Font, &TMControl::SetFontFrom)
        .property("Height", &TMControl::Height, &TMControl::SetHeight)
        .property("Hint", &TMControl::Hint, &TMControl::SetHint)
        .property("Left", &TMControl::Left, &TMControl::SetLeft)
        .property("ParentFont", &TMControl::ParentFont, &TMControl::SetParentFont)
        .property("ParentColor", &TMControl::ParentColor, &TMControl::SetParentColor)
        .property("ParentShowHint", &TMControl::ParentShowHint, &TMControl::SetParentShowHint)
        .property("PopupMenu", &TMControl::PopupMenu, &TMControl::SetPopupMenu)
        .property("ScalingFlags", [](TMControl &w) { return w.ScalingFlags; },
                  [](TMControl &w, TScalingFlags v) { w.ScalingFlags = v; })
        .property("ShowHint", &TMControl::ShowHint, &TMControl::SetShowHint)
        .property("Text", &TMControl::Text, &TMControl::SetText)
        .property("Top", &TMControl::Top, &TMControl::SetTop)
        .property("Visible", &TMControl::Visible, &TMControl::SetVisible)
        .property("Width", &TMControl::Width, &TMControl::SetWidth)
        .event("OnCanResize")
        .event("OnConstrainedResize")
        .event("OnClick")
        .event("OnDblClick")
        .event("OnDragDrop")
        .event("OnDragOver")
        .event("OnEndDock")
        .event("OnEndDrag")
        .event("OnMouseDown")
        .event("OnMouseMove")
        .event("OnMouseUp")
        .event("OnResize")
        .event("OnStartDock")
        .event("OnStartDrag")
        .method("ManualDock", [](TMControl &) {})
        .method("Update", [](TMControl &w) { w.ControlRef().update(); })
        .method("Invalidate", [](TMControl &w) { w.ControlRef().update(); })
        .method("Repaint", [](TMControl &w) { w.ControlRef().repaint(); })
        .method("Refresh", [](TMControl &w) { w.ControlRef().repaint(); })
        .method("EndDrag", [](TMControl &w, const TMArgs &a) {
            // One drag control serves all controls. A control can end only the drag it is the
            // source of; a call on another one does nothing.
            TDragControl &drag = TDragControl::instance();
            if (drag.Source() == &w)
                drag.EndDrag(a.Bool(1));
        })
        .method("BeginDrag", [](TMControl &w, const TMArgs &a) {
            // A drag begun by a call may come before any press was seen here. The point is then
            // null, that is 0,0, and the cursor's place stands in for the press.
            if (w.FLastPressAt.isNull())
                w.FLastPressAt = QCursor::pos();
            TDragControl::instance().BeginDrag(&w, a.Bool(1));
        })
        .method("BringToFront", [](TMControl &w) { w.ControlRef().raise(); })
        .method("SendToBack", [](TMControl &w) { w.ControlRef().lower(); })
        .method("ClientToScreen", [](TMControl &w, const TMArgs &a) {
            // The point travels as a list with x in piece 1 and y in piece 2. Both are overwritten
            // with the converted values and the same list is the method's result.
            TCacheList point(a.Bytes(1));
            const QPoint screen = w.ControlRef().mapToGlobal(QPoint(point.GetPieceInt(1), point.GetPieceInt(2)));
            point.SetPieceInt(1, screen.x());
            point.SetPieceInt(2, screen.y());
            return point.Data();
        })
        .method("ScreenToClient", [](TMControl &w, const TMArgs &a) {
            TCacheList point(a.Bytes(1));
            const QPoint client = w.ControlRef().mapFromGlobal(QPoint(point.GetPieceInt(1), point.GetPieceInt(2)));
            point.SetPieceInt(1, client.x());
            point.SetPieceInt(2, client.y());
            return point.Data();
        });
}

// Reserves the numbers of the font and the constraints at once, though the parts are made on first
// use. Their numbers therefore do not depend on when, or in which order, they are first asked for.
TMControl::TMControl(QObject *owner) : TMComponent(owner), FPartsHandle(HandleRegistry::reserve(2)) {}

TMFont *TMControl::Font() const
{
    return FFont ? FFont : makeFont();
}

TMSizeConstraints *TMControl::Constraints() const
{
    return FConstraints ? FConstraints : makeConstraints();
}

namespace {

// The object a part made on first use attaches to: the widget's own, made now when `widget` is
// there; a stand-in that is gone at once when the widget has gone since it was bound (a part made
// then stands for a gone object, as one attached before would); none before any binding.
template <typename Object, typename Make>
struct PartObject {
    PartObject(const TMControl::PartsBinding &parts, Make make)
    {
        if (QWidget *widget = parts.Widget.data())
            object = make(widget);
        else if (parts.Bound)
            object = standIn = new Object;
    }
    ~PartObject() { delete standIn; }
    PartObject(const PartObject &) = delete;
    PartObject &operator=(const PartObject &) = delete;

    Object *object = nullptr;
    Object *standIn = nullptr;
};

// A part made on first use, with the number kept for it, attached to the widget's own object.
template <typename Part, typename Object, typename Make>
Part *makePart(TMControl *control, const TMControl::PartsBinding &parts, int handle, Make make)
{
    const PartObject<Object, Make> object(parts, make);
    return new Part(control, TMComponent::ReservedHandle{handle}, object.object);
}

} // namespace

// Starts from the font noted at binding, not the widget's present one. If the widget had 9 points
// when bound and 12 now, a font first asked for now starts at 9, just as one made at binding
// would, unless the widget already has a font object. Const getters lead here, hence the
// const_cast.
TMFont *TMControl::makeFont() const
{
    FFont = makePart<TMFont, FontObject>(const_cast<TMControl *>(this), FParts, FPartsHandle,
                                         [this](QWidget *w) { return controlFont(w, FFontAtBinding); });
    return FFont;
}

TMSizeConstraints *TMControl::makeConstraints() const
{
    // Takes the second of the two reserved numbers; the font has the first.
    FConstraints = makePart<TMSizeConstraints, SizeConstraintsObject>(
        const_cast<TMControl *>(this), FParts, FPartsHandle + 1, [](QWidget *w) { return controlConstraints(w); });
    return FConstraints;
}

TMControl::~TMControl()
{
    // The drag control outlives the single controls and may hold this one as its source, so it is
    // told before the wrapper goes.
    TDragControl::Forget(this);
}

// Finds the widget that children of `owner` are to be put in: the wrapper's child host if it has
// one, else the owner itself. An owner that is no widget gives null, and SetControl then leaves
// the control's parent as it is.
QWidget *childHostOf(QObject *owner)
{
    auto *parent = qobject_cast<QWidget *>(owner);
    if (auto *wrapper = parent ? dynamic_cast<TMControl *>(wrapperOfObject(parent)) : nullptr) {
        if (QWidget *host = wrapper->ChildHost())
            return host;
    }
    return parent;
}

// The reverse of childHostOf: climbs from the host to the wrapper that names exactly this widget
// as its child host. Wrappers on the way with another host are passed over. The climb ends after
// the window itself was tested, so it does not run on into the form that owns a dialog.
TMControl *controlOfHost(const QWidget *host)
{
    // A client area lies a few widgets inside its control (a scroll box's is in its viewport).
    for (const QWidget *w = host; w; w = w->parentWidget()) {
        if (auto *wrapper = dynamic_cast<TMControl *>(wrapperOfObject(w)); wrapper && wrapper->ChildHost() == host)
            return wrapper;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Puts the widget into its owner's child host and then takes it over as owned. AdoptControl
// differs in both points: it neither moves nor shows the widget, and registers it as adopted.
void TMControl::SetControl(QWidget *control, QObject *owner)
{
    if (QWidget *parent = childHostOf(owner)) {
        control->setParent(parent);
        // Controls are visible unless the server hides them. A child put on a parent that is not
        // shown yet is shown with it (Qt leaves it unhidden); only a child on a shown parent, or
        // one hidden before, needs the show now. Showing early would size and polish every
        // control of a form while it is still being built.
        if (control->isHidden())
            control->show();
    }
    SetWrappedObject(control, Ownership::Owned);
}

void TMControl::AdoptControl(QWidget *control)
{
    SetWrappedObject(control, Ownership::Adopted);
}

// The colour that Color falls back on; a derived control overrides it when its natural background
// is another one.
int TMControl::DefaultColor() const
{
    return vcl::clBtnFace;
}

// Buttons report a click by their own signal, connected in BindEvents, which also covers the
// keyboard. The event filter asks here so that a mouse click on a button does not fire "OnClick"
// twice.
bool TMControl::ReportsOwnClicks() const
{
    return qobject_cast<QAbstractButton *>(Control()) != nullptr;
}

// May be called again at any time, for the same widget or a new one: each step either checks what
// is already in place or removes it before adding it anew.
void TMControl::BindEvents()
{
    if (QWidget *control = Control()) {
        // The font is noted once for each widget. A repeated call with the same widget must not
        // replace it with one that was changed since.
        if (!FParts.Bound || FParts.Widget != control) {
            FParts.Widget = control;
            FParts.Bound = true;
            FFontAtBinding = control->font();
        }
        // Only parts that already exist are attached here; the others find the widget through
        // FParts when they are made.
        if (FFont)
            FFont->AttachFont(controlFont(control));
        if (FConstraints)
            FConstraints->AttachConstraints(controlConstraints(control));
        // Hooking replaces what was hooked before: one filter per control, once.
        if (FFilteredControl != control) {
            // After a change of widget the former one must stop reporting to this wrapper.
            if (FFilteredControl)
                FFilteredControl->removeEventFilter(this);
            control->installEventFilter(this);
            FFilteredControl = control;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            // Drops whatever connections lead from this signal to the wrapper, since a lambda
            // cannot be named for removal. Without it each further call would add one more
            // "OnClick" to every click.
            QObject::disconnect(button, &QAbstractButton::clicked, this, nullptr);
            QObject::connect(button, &QAbstractButton::clicked, this, [this] { DoClick(); });
        }
    }
    TMComponent::BindEvents();
}

// Between controls only the font is copied at this level; a source that is no control goes to the
// base class.
void TMControl::Assign(TMComponent *source)
{
    if (auto *control = dynamic_cast<TMControl *>(source)) {
        Font()->Assign(control->Font());
        return;
    }
    TMComponent::Assign(source);
}

TAlign TMControl::Align() const
{
    return TAlign(int(vcl::alignOf(&ControlRef())));
}

void TMControl::SetAlign(TAlign value)
{
    vcl::setAlign(&ControlRef(), vcl::Align(int(value)));
}

TAnchors TMControl::Anchors() const
{
    return TAnchors::fromBits(vcl::anchorsOf(&ControlRef()));
}

// Suspending the parent's alignment is skipped while the control is loading, and when there is no
// parent.
void TMControl::SetAnchors(TAnchors value)
{
    QWidget &control = ControlRef();
    QWidget *parent = control.parentWidget();
    // The parent realigns once, after the new anchors are in place.
    const bool suspend = parent && !IsControlLoading(&control);
    if (suspend)
        vcl::disableAlign(parent);
    vcl::setAnchors(&control, value.bits());
    if (suspend)
        vcl::enableAlign(parent);
}

void TMControl::SetAutoSize(bool value)
{
    FAutoSize = value;
    // The size is fitted at the moment the setting is turned on; turning it off keeps the present
    // size.
    if (value)
        ControlRef().adjustSize();
}

void TMControl::SetBiDiMode(TBiDiMode value)
{
    FBiDiMode = value;
    // A mode of its own ends the following of the parent. SetParentBiDiMode(true) starts it again
    // by unsetting the widget's direction, which Qt then takes from the parent.
    FParentBiDiMode = false;
    ControlRef().setLayoutDirection(value == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
}

void TMControl::SetParentBiDiMode(bool value)
{
    FParentBiDiMode = value;
    if (value)
        ControlRef().unsetLayoutDirection();
}

// Looks in the order button text, "text" property, window title. SetText must keep the same order,
// or a value written would not be the value read back.
QString TMControl::Text() const
{
    const QWidget &control = ControlRef();
    // Buttons are most controls of a form: their text is read without a look-up by name.
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return button->text();
    // An invalid variant means that the widget has no such property; an empty text is still valid
    // and is returned as it is.
    const QVariant text = control.property("text");
    return text.isValid() ? text.toString() : control.windowTitle();
}

void TMControl::SetText(const QString &value)
{
    QWidget &control = ControlRef();
    if (auto *button = qobject_cast<QAbstractButton *>(&control)) {
        button->setText(value);
        return;
    }
    if (control.property("text").isValid())
        control.setProperty("text", value);
    else
        control.setWindowTitle(value);
}

int TMControl::ClientHeight() const
{
    return ControlRef().contentsRect().height();
}

void TMControl::SetClientHeight(int value)
{
    // Hidden while it changes, so the form does not show the intermediate size; any failure
    // leaves the control as it was.
    try {
        QWidget &control = ControlRef();
        // This is the widget's own hidden flag, not whether it can be seen. A child of a form not
        // yet shown counts as not hidden and gets that state back afterwards.
        const bool wasHidden = control.isHidden();
        control.hide();
        // Grows the whole control by the difference between the wanted and the present client
        // height. With a border width of 10 and a height of 100 the client height is 80; a value
        // of 90 gives 100 + 90 - 80 = 110. The result is held at 0 or more.
        vcl::setBounds(&control, QRect(control.x(), control.y(), control.width(),
                                       qMax(0, control.height() + value - ClientHeight())));
        control.setVisible(!wasHidden);
    } catch (...) {
    }
}

int TMControl::ClientWidth() const
{
    return ControlRef().contentsRect().width();
}

void TMControl::SetClientWidth(int value)
{
    QWidget &control = ControlRef();
    // Same sum as for the height: the margins stay as they are and the outer width takes up the
    // difference.
    vcl::setBounds(&control, QRect(control.x(), control.y(), qMax(0, control.width() + value - ClientWidth()),
                                   control.height()));
}

int TMControl::Color() const
{
    return vcl::controlColor(&ControlRef(), DefaultColor());
}

void TMControl::SetColor(int value)
{
    QWidget &control = ControlRef();
    // The widget is coloured before the brush, so that the brush's change handler finds the colour
    // already in place and stops. Only an existing brush is updated; none is made just for this.
    vcl::setControlColor(&control, value);
    if (BrushObject *brush = childObject<BrushObject>(&control))
        brush->SetColor(value);
    // Lets TMWinControl note the colour for a brush that is made later.
    ColorSet(value);
}

bool TMControl::ParentColor() const
{
    return vcl::parentColor(&ControlRef());
}

void TMControl::SetParentColor(bool value)
{
    vcl::setParentColor(&ControlRef(), value);
}

int TMControl::Cursor() const
{
    return vcl::controlCursor(&ControlRef());
}

void TMControl::SetCursor(int value)
{
    vcl::setControlCursor(&ControlRef(), qint16(value));
}

// Each setter of the place and size marks what was set, so that scaling a loaded form scales the
// values the server gave and leaves the others as the control chose them.
void TMControl::SetLeft(int value)
{
    // The other three values are read back from the widget, so each of these setters changes one
    // value and marks only that one.
    QWidget &c = ControlRef();
    vcl::setBounds(&c, QRect(value, c.y(), c.width(), c.height()));
    ScalingFlags.include(sfLeft);
}

void TMControl::SetTop(int value)
{
    QWidget &c = ControlRef();
    vcl::setBounds(&c, QRect(c.x(), value, c.width(), c.height()));
    ScalingFlags.include(sfTop);
}

void TMControl::SetWidth(int value)
{
    QWidget &c = ControlRef();
    // A negative width counts as 0.
    vcl::setBounds(&c, QRect(c.x(), c.y(), qMax(0, value), c.height()));
    ScalingFlags.include(sfWidth);
}

void TMControl::SetHeight(int value)
{
    QWidget &c = ControlRef();
    vcl::setBounds(&c, QRect(c.x(), c.y(), c.width(), qMax(0, value)));
    ScalingFlags.include(sfHeight);
}

// Scales by m/d what the setters marked and leaves the rest. Equal or zero factors change nothing,
// but the marks are cleared all the same. The bounds are set directly, not through SetLeft and its
// like, which would mark them again.
void TMControl::ChangeScale(int m, int d)
{
    QWidget *control = Control();
    if (control && m != d && d != 0) {
        const QRect r = control->geometry();
        const int x = ScalingFlags.contains(sfLeft) ? vcl::mulDiv(r.x(), m, d) : r.x();
        const int y = ScalingFlags.contains(sfTop) ? vcl::mulDiv(r.y(), m, d) : r.y();
        // The far edge scales with the near one, so neighbours that touched keep touching.
        int w = r.width();
        // With left 5 and width 5 at 3/2, the far edge goes from 10 to 15, exactly where a
        // neighbour at left 10 lands; the width is what remains from the rounded 7.5. If the left
        // was not marked it stays, and the width is scaled by itself.
        if (ScalingFlags.contains(sfWidth))
            w = ScalingFlags.contains(sfLeft) ? vcl::mulDiv(r.x() + r.width(), m, d) - x : vcl::mulDiv(w, m, d);
        int h = r.height();
        if (ScalingFlags.contains(sfHeight))
            h = ScalingFlags.contains(sfTop) ? vcl::mulDiv(r.y() + r.height(), m, d) - y : vcl::mulDiv(h, m, d);
        vcl::setBounds(control, QRect(x, y, qMax(0, w), qMax(0, h)));
        // A font taken from the parent is left out, since the parent's scaling would then count
        // twice. The mark is tested first, so that no font part is made only to find nothing to
        // scale.
        if (FontObject *font = !FParentFont && ScalingFlags.contains(sfFont) ? Font()->Font() : nullptr)
            font->SetHeight(vcl::mulDiv(font->Height(), m, d));
    }
    // Comes last, because a change of the font marks sfFont again through its change handler.
    // Cleared marks keep a second call from scaling the same values twice.
    ScalingFlags = TScalingFlags();
}

void TMControl::SetHint(const QString &value)
{
    FHint = value;
    applyHint();
}

void TMControl::SetShowHint(bool value)
{
    FShowHint = value;
    // Setting it explicitly ends the following of the parent's setting.
    FParentShowHint = false;
    applyHint();
}

void TMControl::SetParentShowHint(bool value)
{
    FParentShowHint = value;
    applyHint();
}

void TMControl::applyHint()
{
    // With the parent's setting the hint shows as the platform's tooltips always do. A hint
    // "short|long" shows its short part; the long one is the application's to show elsewhere.
    const bool show = FParentShowHint || FShowHint;
    // "Save|Save the file" has its bar at 4, so the tooltip is "Save"; a hint without a bar is
    // shown whole. An empty tooltip is how Qt shows none.
    const qsizetype bar = FHint.indexOf(QLatin1Char('|'));
    ControlRef().setToolTip(show ? (bar < 0 ? FHint : FHint.left(bar)) : QString());
}

void TMControl::SetParentFont(bool value)
{
    FParentFont = value;
    // A default QFont carries no settings of its own, so the widget takes its font from the parent
    // again.
    if (value)
        ControlRef().setFont(QFont());
}

void TMControl::SetFontFrom(TMFont *font)
{
    if (!font)
        return;
    // The values are copied into this control's own font part; the one passed in is not kept. A
    // null font is ignored and leaves ParentFont unchanged.
    Font()->Assign(font);
    FParentFont = false;
}

void TMControl::SetConstraintsFrom(TMSizeConstraints *constraints)
{
    if (constraints)
        Constraints()->Assign(constraints);
}

TMComponent *TMControl::PopupMenu() const
{
    return FPopupMenu ? wrapperOfObject(FPopupMenu.data()) : nullptr;
}

void TMControl::SetPopupMenu(TMComponent *menu)
{
    QWidget &control = ControlRef();
    // Without a menu the widget gets its own context menu handling back. The signal may stay
    // connected, as popupRequested checks for a menu first.
    if (!menu) {
        FPopupMenu.clear();
        control.setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    // A popup menu wrapper holds the menu object that builds its QMenu; a plain QMenu serves too.
    QObject *object = menu->Wrapped<PopupMenuObject>();
    if (!object)
        object = menu->Wrapped<QMenu>();
    // Thrown before anything is changed, so the control keeps the menu it had.
    if (!object)
        throw EVentilException(QStringLiteral("Property PopupMenu cannot hold a %1").arg(menu->ClassName()));
    FPopupMenu = object;
    control.setContextMenuPolicy(Qt::CustomContextMenu);
    // Without this, setting a second menu would leave two connections, and one request would open
    // the menu twice.
    QObject::disconnect(&control, &QWidget::customContextMenuRequested, this, nullptr);
    QObject::connect(&control, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint &pos) { popupRequested(pos); });
}

void TMControl::popupRequested(const QPoint &pos)
{
    if (!FPopupMenu || !Control())
        return;
    // The signal gives the place in the control's own coordinates, while a popup is placed on the
    // screen.
    const QPoint global = Control()->mapToGlobal(pos);
    if (auto *popup = dynamic_cast<PopupMenuObject *>(FPopupMenu.data()))
        popup->Popup(global.x(), global.y());
    else if (auto *plain = qobject_cast<QMenu *>(FPopupMenu.data()))
        plain->popup(global);
}

// ---- TMControl forwarders -----------------------------------------------------------------------

void TMControl::DoClick()
{
    FireEvent(QStringLiteral("OnClick"));
}

void TMControl::DoDblClick()
{
    FireEvent(QStringLiteral("OnDblClick"));
}

void TMControl::DoResize()
{
    FireEvent(QStringLiteral("OnResize"));
}

void TMControl::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(QStringLiteral("OnMouseDown"), {button, shift, x, y});
}

void TMControl::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(QStringLiteral("OnMouseUp"), {button, shift, x, y});
}

void TMControl::DoMouseMove(TShiftState shift, int x, int y)
{
    FireEvent(QStringLiteral("OnMouseMove"), {shift, x, y});
}

// Asks the server whether the drop is accepted. The listed values sit one position later in the
// answer, so the fifth, sent as false, is read at 6; a handler that leaves it alone refuses the
// drop.
bool TMControl::DoDragOver(QObject *source, int x, int y, TDragState state)
{
    return FireEvent(QStringLiteral("OnDragOver"), {source, x, y, state, false}).Bool(6);
}

void TMControl::DoDragDrop(QObject *source, int x, int y)
{
    FireEvent(QStringLiteral("OnDragDrop"), {source, x, y});
}

void TMControl::DoEndDrag(QObject *target, int x, int y)
{
    FireEvent(QStringLiteral("OnEndDrag"), {target, x, y});
}

void TMControl::DoStartDrag()
{
    FireEvent(QStringLiteral("OnStartDrag"));
}

void TMControl::DoEndDock(QObject *target, int x, int y)
{
    FireEvent(QStringLiteral("OnEndDock"), {target, x, y});
}

void TMControl::DoStartDock()
{
    FireEvent(QStringLiteral("OnStartDock"));
}

// Turns the widget's events into forwarder calls. Returning true keeps the event from the widget,
// which happens for the press of an automatic drag and for drag and drop; otherwise the widget
// goes on to handle the event itself.
bool TMControl::eventFilter(QObject *watched, QEvent *event)
{
    // Only the wrapped widget is watched: compared as an object, without the widget cast, since a
    // form's filter sees every child added to it while the form is built.
    if (watched != WrappedObject())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        FLastPressAt = e->globalPosition().toPoint();
        // An automatic drag starts with the press, in place of the control's own handling.
        if (DragMode == dmAutomatic && e->button() == Qt::LeftButton) {
            // The press went to the drag, so a release that still arrives must not count as a
            // click.
            FPressed = false;
            TDragControl::instance().BeginDrag(this, true);
            return true;
        }
        // A press of another button clears the mark: left down, right down, left up gives no
        // click.
        FPressed = e->button() == Qt::LeftButton;
        const QPoint p = e->position().toPoint();
        DoMouseDown(mouseButtonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint p = e->position().toPoint();
        // Worked out before "OnMouseUp" is fired, since the server's method may change or free the
        // control. A release outside the control is no click.
        const bool click = FPressed && e->button() == Qt::LeftButton && Control()->rect().contains(p);
        FPressed = false;
        // The server's method may delete this wrapper; its members may be touched afterwards only
        // if the pointer still holds.
        QPointer<TMControl> self(this);
        DoMouseUp(mouseButtonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if (self && click && !ReportsOwnClicks())
            DoClick();
        break;
    }
    case QEvent::MouseButtonDblClick:
        // Qt sends this event in place of the second press. FPressed stays false, so the release
        // that follows fires "OnMouseUp" but no second "OnClick".
        DoDblClick();
        break;
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint p = e->position().toPoint();
        DoMouseMove(shiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        break;
    }
    case QEvent::Resize:
        DoResize();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter event derives from the drag move event, so one cast serves both.
        auto *e = static_cast<QDragMoveEvent *>(event);
        const QPoint p = e->position().toPoint();
        const bool accept = DoDragOver(e->source(), p.x(), p.y(),
                                       event->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove);
        // The server's answer decides alone: the event ends here and the widget's own drag
        // handling is not asked.
        e->setAccepted(accept);
        return true;
    }
    case QEvent::DragLeave:
        // A leave event carries neither source nor place, hence null and 0,0; there is nothing
        // left to accept, so the answer is dropped.
        DoDragOver(nullptr, 0, 0, dsDragLeave);
        break;
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const QPoint p = e->position().toPoint();
        DoDragDrop(e->source(), p.x(), p.y());
        e->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return false;
}

// ---- TMWinControl -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMWinControl)

void TMWinControl::declare(TMClassBuilder<TMWinControl> &c)
{
    // Many of these properties only keep their value in the wrapper and do not touch the widget.
    // "ControlCount" has no setter and can only be read.
    c.property("BevelEdges", [](TMWinControl &w) { return w.BevelEdges; },
               [](TMWinControl &w, TBevelEdges v) { w.BevelEdges = v; })
        .property("BevelInner", [](TMWinControl &w) { return w.BevelInner; },
                  [](TMWinControl &w, TBevelCut v) { w.BevelInner = v; })
        .property("BevelKind", [](TMWinControl &w) { return w.BevelKind; },
                  [](TMWinControl &w, TBevelKind v) { w.BevelKind = v; })
        .property("BevelOuter", [](TMWinControl &w) { return w.BevelOuter; },
                  [](TMWinControl &w, TBevelCut v) { w.BevelOuter = v; })
        .property("BevelWidth", [](TMWinControl &w) { return w.BevelWidth; },
                  [](TMWinControl &w, int v) { w.BevelWidth = qMax(1, v); })
        .property("BorderWidth", &TMWinControl::BorderWidth, &TMWinControl::SetBorderWidth)
        .property("Brush", &TMWinControl::Brush, &TMWinControl::SetBrushFrom)
        .property("ControlCount", &TMWinControl::ControlCount)
        .property("Ctl3D", [](TMWinControl &w) { return w.Ctl3D; }, [](TMWinControl &w, bool v) { w.Ctl3D = v; })
        .property("ImeMode", [](TMWinControl &w) { return w.ImeMode; },
                  [](TMWinControl &w, TImeMode v) { w.ImeMode = v; })
        .property("ImeName", [](TMWinControl &w) { return w.ImeName; },
                  [](TMWinControl &w, const QString &v) { w.ImeName = v; })
        .property("HelpContext", [](TMWinControl &w) { return w.HelpContext; },
                  [](TMWinControl &w, int v) { w.HelpContext = v; })
        .property("ParentCtl3D", [](TMWinControl &w) { return w.ParentCtl3D; },
                  [](TMWinControl &w, bool v) { w.ParentCtl3D = v; })
        .property("TabOrder", &TMWinControl::TabOrder, &TMWinControl::SetTabOrder)
        .property("TabStop", &TMWinControl::TabStop, &TMWinControl::SetTabStop)
        .property("DockSite", [](TMWinControl &w) { return w.DockSite; },
                  [](TMWinControl &w, bool v) { w.DockSite = v; })
        .property("UseDockManager", [](TMWinControl &w) { return w.UseDockManager; },
                  [](TMWinControl &w, bool v) { w.UseDockManager = v; })
        .property("WheelAccumulator", [](TMWinControl &w) { return w.WheelAccumulator; },
                  [](TMWinControl &w, int v) { w.WheelAccumulator = v; })
        .event("OnDockDrop", eoUnpublished)
        .event("OnDockOver", eoUnpublished)
        .event("OnEnter", eoUnpublished)
        .event("OnExit", eoUnpublished)
        .event("OnKeyDown", eoUnpublished)
        .event("OnKeyPress", eoUnpublished)
        .event("OnKeyUp", eoUnpublished)
        .event("OnMouseWheel", eoUnpublished)
        .event("OnMouseWheelDown", eoUnpublished)
        .event("OnMouseWheelUp", eoUnpublished)
        .method("SetFocus", [](TMWinControl &w) { w.ControlRef().setFocus(); })
        .method("CanFocus", [](TMWinControl &w) {
            // One hidden or disabled widget on the way up to the top is enough to refuse the
            // focus, whatever the control's own state.
            for (const QWidget *c = &w.ControlRef(); c; c = c->parentWidget()) {
                if (c->isHidden() || !c->isEnabled())
                    return false;
            }
            return w.ControlRef().focusPolicy() != Qt::NoFocus;
        })
        .method("Focused", [](TMWinControl &w) { return w.ControlRef().hasFocus(); })
        .method("SetBounds", [](TMWinControl &w, const TMArgs &a) {
            // Sets all four values in one step. Unlike SetLeft and its like it marks nothing in
            // ScalingFlags, so it does not by itself make ChangeScale scale them.
            vcl::setBounds(&w.ControlRef(), QRect(a.Int(1), a.Int(2), qMax(0, a.Int(3)), qMax(0, a.Int(4))));
        });
}

// Reserves the brush's number ahead of its use, as TMControl does for its two parts.
TMWinControl::TMWinControl(QObject *owner) : TMControl(owner), FBrushHandle(HandleRegistry::reserve(1)) {}

TMBrush *TMWinControl::Brush() const
{
    if (FBrush)
        return FBrush;
    FBrush = makePart<TMBrush, BrushObject>(const_cast<TMWinControl *>(this), Parts(), FBrushHandle, [this](QWidget *w) {
        // A new brush starts with the colour noted for this widget, and with the widget's present
        // colour if none was noted for it.
        return controlBrush(w, w == FColorWidget ? FColorAtBinding : vcl::controlColor(w));
    });
    return FBrush;
}

void TMWinControl::ColorSet(int value)
{
    // Keeps the noted colour current while there is no brush. Once there is one, SetColor updates
    // it directly.
    if (!FBrush && FColorWidget && FColorWidget == Control())
        FColorAtBinding = value;
}

int TMWinControl::TabOrder() const
{
    // Needs a flag of its own, as 0 is a valid order and cannot stand for "not set".
    if (FTabOrderSet)
        return FTabOrder;
    // Tab order follows creation order among the owner's controls until the server sets it:
    // the controls made before this one come first, and children keep the order they came in.
    const QWidget *control = Control();
    const QWidget *parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return 0;
    int order = 0;
    for (const QObject *child : parent->children()) {
        if (child == control)
            break;
        // Only widgets count, not the parent's other children such as its font object. A control
        // with two widgets and a font object before it gets 2.
        order += child->isWidgetType() ? 1 : 0;
    }
    return order;
}

void TMWinControl::BindEvents()
{
    if (QWidget *control = Control()) {
        if (FBrush) {
            FBrush->AttachBrush(controlBrush(control));
        } else if (FColorWidget != control) {
            // Noted only when the widget changes, so that a repeated call does not overwrite what
            // ColorSet has put there.
            FColorWidget = control;
            FColorAtBinding = vcl::controlColor(control);
        }
    }
    TMControl::BindEvents();
}

void TMWinControl::Assign(TMComponent *source)
{
    // Copies the brush here and leaves the font to the base class. Asking for both brushes makes
    // them if they do not exist yet.
    if (auto *windowed = dynamic_cast<TMWinControl *>(source))
        Brush()->Assign(windowed->Brush());
    TMControl::Assign(source);
}

void TMWinControl::SetBrushFrom(TMBrush *brush)
{
    if (brush)
        Brush()->Assign(brush);
}

int TMWinControl::ControlCount() const
{
    int count = 0;
    QWidget *host = ChildHost();
    if (!host)
        return 0;
    for (QObject *child : host->children()) {
        // Dialogs and popups may be children of the host too, but they are windows of their own
        // and are not counted.
        auto *widget = qobject_cast<QWidget *>(child);
        count += widget && !widget->isWindow() ? 1 : 0;
    }
    return count;
}

void TMWinControl::SetTabOrder(int value)
{
    FTabOrder = qint16(value);
    FTabOrderSet = true;
}

bool TMWinControl::TabStop() const
{
    return (ControlRef().focusPolicy() & Qt::TabFocus) != 0;
}

void TMWinControl::SetTabStop(bool value)
{
    QWidget &c = ControlRef();
    // Only the tab bit changes: Qt::StrongFocus, 11, becomes 10 without it, so a click still gives
    // the focus.
    const int policy = value ? (c.focusPolicy() | Qt::TabFocus) : (c.focusPolicy() & ~Qt::TabFocus);
    c.setFocusPolicy(Qt::FocusPolicy(policy));
}

void TMWinControl::SetBorderWidth(int value)
{
    FBorderWidth = qMax(0, value);
    // The margins are taken off the contents rectangle, which ClientWidth and ClientHeight read: a
    // border of 5 makes each of them 10 smaller.
    ControlRef().setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
}

void TMWinControl::ChangeScale(int m, int d)
{
    // Guarded, because scaling fires resize events and a server method may delete the host
    // meanwhile. Alignment is off from here until everything has its new place, or each child
    // would be moved once by the scale and again by the layout.
    QPointer<QWidget> host = ChildHost();
    if (host)
        vcl::disableAlign(host);
    // The children go first, then the control itself, whose own ChangeScale clears its marks.
    ScaleControls(m, d);
    TMControl::ChangeScale(m, d);
    if (host) {
        // The anchored controls are where the scale puts them already: what the host grew by
        // must not move them again.
        vcl::keepAnchoredPlaces(host);
        vcl::enableAlign(host);
    }
}

void TMWinControl::ScaleControls(int m, int d)
{
    QWidget *host = ChildHost();
    if (!host)
        return;
    // The children are gathered before the first one is scaled, since a server method run by a
    // resize may add or delete some while the host's list is being walked.
    QList<QPointer<TMControl>> children;
    for (QObject *child : host->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        // A widget in the host may answer with this very wrapper; scaling it would lead back here
        // without end.
        if (auto *wrapper = dynamic_cast<TMControl *>(wrapperOfObject(widget)); wrapper && wrapper != this)
            children.append(wrapper);
    }
    for (const QPointer<TMControl> &child : children) {
        if (child)
            child->ChangeScale(m, d);
    }
}

void TMWinControl::DoEnter()
{
    FireEvent(QStringLiteral("OnEnter"));
}

void TMWinControl::DoExit()
{
    FireEvent(QStringLiteral("OnExit"));
}

// Returns the key as the server's method left it, at position 2 of the answer, one after its place
// in the list. The event filter takes 0 as "cleared".
int TMWinControl::DoKeyDown(int key, TShiftState shift)
{
    return FireEvent(QStringLiteral("OnKeyDown"), {key, shift}).Int(2);
}

int TMWinControl::DoKeyUp(int key, TShiftState shift)
{
    return FireEvent(QStringLiteral("OnKeyUp"), {key, shift}).Int(2);
}

// Returns the character the server's method left; a null one tells the event filter to drop the
// key press.
QChar TMWinControl::DoKeyPress(QChar key)
{
    return FireEvent(QStringLiteral("OnKeyPress"), {key}).Char(2);
}

// The last value sent is the "handled" answer, false unless the server's method changes it. The
// filter tries the two directional events only while it is false.
bool TMWinControl::DoMouseWheel(TShiftState shift, int delta, const QPoint &pos)
{
    return FireEvent(QStringLiteral("OnMouseWheel"), {shift, delta, pos, false}).Bool(5);
}

bool TMWinControl::DoMouseWheelDown(TShiftState shift, const QPoint &pos)
{
    return FireEvent(QStringLiteral("OnMouseWheelDown"), {shift, pos, false}).Bool(4);
}

bool TMWinControl::DoMouseWheelUp(TShiftState shift, const QPoint &pos)
{
    return FireEvent(QStringLiteral("OnMouseWheelUp"), {shift, pos, false}).Bool(4);
}

void TMWinControl::DoDockDrop(int x, int y)
{
    FireEvent(QStringLiteral("OnDockDrop"), {x, y});
}

// The caller's `accept` goes out as the starting answer, where DoDragOver starts from false.
bool TMWinControl::DoDockOver(int x, int y, TDragState state, bool accept)
{
    return FireEvent(QStringLiteral("OnDockOver"), {x, y, state, accept}).Bool(5);
}

bool TMWinControl::eventFilter(QObject *watched, QEvent *event)
{
    // A replaced key press is sent to the same widget and so comes through this filter again. The
    // flag passes it straight on; otherwise it would fire "OnKeyDown" and "OnKeyPress" a second
    // time.
    if (watched != WrappedObject() || FRedelivering)
        return TMControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        DoEnter();
        break;
    case QEvent::FocusOut:
        DoExit();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(event);
        const int key = vcl::qtKeyToVirtualKey(e->key());
        const TShiftState shift = shiftOf(e->modifiers(), Qt::NoButton);
        const bool press = event->type() == QEvent::KeyPress;
        // Each server method called below may delete this wrapper. If it did, the event ends at
        // once, without another look at a member.
        QPointer<TMWinControl> self(this);
        // A key that maps to 0 also comes back as 0. That is not the server clearing it, so only a
        // key that was nonzero before can be cleared.
        const int left = press ? DoKeyDown(key, shift) : DoKeyUp(key, shift);
        // The server's method cleared the key: the control never sees it.
        if (!self || (key != 0 && left == 0))
            return true;
        // Releases and keys without text, such as the arrows, have no "OnKeyPress" and go on to
        // the base class.
        if (!press || e->text().isEmpty())
            break;
        // Only the first character is put to the server, even if the event carries more.
        const QChar typed = e->text().at(0);
        const QChar answered = DoKeyPress(typed);
        if (!self || answered.isNull())
            return true;
        // If 'a' is answered with 'A', the original press is dropped and a new one with the text
        // "A" is sent in its place.
        if (answered != typed) {
            // The server replaced the character: the control gets that one instead.
            QKeyEvent replaced(QEvent::KeyPress, 0, e->modifiers(), QString(answered));
            FRedelivering = true;
            QCoreApplication::sendEvent(watched, &replaced);
            FRedelivering = false;
            return true;
        }
        break;
    }
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        const TShiftState shift = shiftOf(e->modifiers(), e->buttons());
        const QPoint pos = e->position().toPoint();
        const int delta = e->angleDelta().y();
        QPointer<TMWinControl> self(this);
        bool handled = DoMouseWheel(shift, delta, pos);
        // A negative delta is a turn towards the user and counts as down. A purely sideways turn
        // has delta 0 and fires "OnMouseWheel" only.
        if (self && !handled && delta != 0)
            handled = delta < 0 ? DoMouseWheelDown(shift, pos) : DoMouseWheelUp(shift, pos);
        // A wheel event the server handled does not reach the widget, which therefore does not
        // scroll as well.
        if (handled)
            return true;
        break;
    }
    default:
        break;
    }
    // Mouse, resize and drag events, and those the cases above let through, get their handling in
    // the base class, whose answer decides whether the widget sees them.
    return TMControl::eventFilter(watched, event);
}
