#include "runtime/controls/mstdcontrols.h"

#include "runtime/controls/subwrappers.h"
#include "runtime/controls/widgetstrings.h"

#include "runtime/objects/classbuilder.h"

#include "platform/vcl/vclcolors.h"

namespace mstdcontrols_p {
namespace {

// A caption left of the box is the box's right-to-left layout.
TLeftRight alignmentOf(const QWidget &box)
{
    return box.layoutDirection() == Qt::RightToLeft ? TLeftRight::taLeftJustify : TLeftRight::taRightJustify;
}

void setAlignmentOf(QWidget &box, TLeftRight value)
{
    box.setLayoutDirection(value == TLeftRight::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

vcl::BevelCut cutOf(TBevelCut cut)
{
    switch (cut) {
    case bvLowered: return vcl::BevelCut::Lowered;
    case bvRaised: return vcl::BevelCut::Raised;
    case bvSpace: return vcl::BevelCut::Space;
    default: return vcl::BevelCut::None;
    }
}

TBevelCut cutOf(vcl::BevelCut cut)
{
    switch (cut) {
    case vcl::BevelCut::Lowered: return bvLowered;
    case vcl::BevelCut::Raised: return bvRaised;
    case vcl::BevelCut::Space: return bvSpace;
    default: return bvNone;
    }
}

} // namespace
} // namespace mstdcontrols_p

// ---- TMCheckBox ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMCheckBox)

void TMCheckBox::declare(TMClassBuilder<TMCheckBox> &c)
{
    c.property("Alignment", &TMCheckBox::Alignment, &TMCheckBox::SetAlignment)
        .property("AllowGrayed", &TMCheckBox::AllowGrayed, &TMCheckBox::SetAllowGrayed)
        .property("Checked", [](TMCheckBox &w) { return w.Box().checkState() == Qt::Checked; },
                  [](TMCheckBox &w, bool v) { w.SetState(v ? cbChecked : cbUnchecked); })
        .property("State", &TMCheckBox::State, &TMCheckBox::SetState);
}

TMCheckBox::TMCheckBox(QObject *owner) : TMWinControl(owner)
{
    auto *box = new QCheckBox();
    box->resize(97, 17);
    SetControl(box, owner);
    hook(box);
}

TMCheckBox::TMCheckBox(QObject *owner, QCheckBox *box) : TMWinControl(owner)
{
    AdoptControl(box);
    parentToOwner(box, owner);
    FAllowGrayed = box->isTristate();
    hook(box);
}

void TMCheckBox::hook(QCheckBox *box)
{
    // Once the user clicks a box out of its grayed state, it is two-state again.
    QObject::connect(box, &QCheckBox::stateChanged, this, [this, box](int state) {
        if (state != Qt::PartiallyChecked)
            box->setTristate(FAllowGrayed);
    });
}

void TMCheckBox::BindEvents()
{
    if (QCheckBox *box = Wrapped<QCheckBox>())
        setTag(box, Handle());
    TMWinControl::BindEvents();
}

TLeftRight TMCheckBox::Alignment() const
{
    return mstdcontrols_p::alignmentOf(Box());
}

void TMCheckBox::SetAlignment(TLeftRight value)
{
    mstdcontrols_p::setAlignmentOf(Box(), value);
}

void TMCheckBox::SetAllowGrayed(bool value)
{
    FAllowGrayed = value;
    Box().setTristate(value);
}

TCheckBoxState TMCheckBox::State() const
{
    switch (Box().checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TMCheckBox::SetState(TCheckBoxState value)
{
    QCheckBox &box = Box();
    // Code may gray a box that the user cannot gray: it is three-state while it shows grayed.
    box.setTristate(FAllowGrayed || value == cbGrayed);
    box.setCheckState(value == cbChecked ? Qt::Checked : value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

// ---- TMRadioButton ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMRadioButton)

void TMRadioButton::declare(TMClassBuilder<TMRadioButton> &c)
{
    c.property("Alignment", &TMRadioButton::Alignment, &TMRadioButton::SetAlignment)
        .property("Checked", [](TMRadioButton &w) { return w.Button().isChecked(); },
                  [](TMRadioButton &w, bool v) { w.Button().setChecked(v); });
}

TMRadioButton::TMRadioButton(QObject *owner) : TMWinControl(owner)
{
    auto *button = new QRadioButton();
    button->resize(113, 17);
    SetControl(button, owner);
}

TLeftRight TMRadioButton::Alignment() const
{
    return mstdcontrols_p::alignmentOf(Button());
}

void TMRadioButton::SetAlignment(TLeftRight value)
{
    mstdcontrols_p::setAlignmentOf(Button(), value);
}

// ---- TMGroupBox ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMGroupBox)

void TMGroupBox::declare(TMClassBuilder<TMGroupBox> &) {}

TMGroupBox::TMGroupBox(QObject *owner) : TMWinControl(owner)
{
    auto *group = new QGroupBox();
    group->resize(185, 105);
    SetControl(group, owner);
}

void TMGroupBox::BindEvents()
{
    if (QGroupBox *group = Wrapped<QGroupBox>())
        setTag(group, Handle());
    TMWinControl::BindEvents();
}

QString TMGroupBox::Text() const
{
    return WrappedRef<QGroupBox>().title();
}

void TMGroupBox::SetText(const QString &value)
{
    WrappedRef<QGroupBox>().setTitle(value);
}

// ---- TMPanel ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPanel)

void TMPanel::declare(TMClassBuilder<TMPanel> &c)
{
    using mstdcontrols_p::cutOf;
    c.property("BorderStyle", [](TMPanel &w) { return w.PanelRef().singleBorder() ? bsSingle : bsNone; },
               [](TMPanel &w, TBorderStyle v) { w.PanelRef().setSingleBorder(v == bsSingle); })
        .property("Alignment",
                  [](TMPanel &w) {
                      switch (w.PanelRef().alignment()) {
                      case vcl::Panel::HAlign::Left: return taLeftJustify;
                      case vcl::Panel::HAlign::Right: return taRightJustify;
                      default: return taCenter;
                      }
                  },
                  [](TMPanel &w, TAlignment v) {
                      w.PanelRef().setAlignment(v == taLeftJustify    ? vcl::Panel::HAlign::Left
                                                : v == taRightJustify ? vcl::Panel::HAlign::Right
                                                                      : vcl::Panel::HAlign::Center);
                  })
        .property("FullRepaint", [](TMPanel &w) { return w.FullRepaint; }, [](TMPanel &w, bool v) { w.FullRepaint = v; })
        .property("Locked", [](TMPanel &w) { return w.Locked; }, [](TMPanel &w, bool v) { w.Locked = v; })
        // The panel's own bevels and border stand in for the windowed control's.
        .property("BevelInner", [](TMPanel &w) { return cutOf(w.PanelRef().bevelInner()); },
                  [](TMPanel &w, TBevelCut v) { w.PanelRef().setBevelInner(cutOf(v)); })
        .property("BevelOuter", [](TMPanel &w) { return cutOf(w.PanelRef().bevelOuter()); },
                  [](TMPanel &w, TBevelCut v) { w.PanelRef().setBevelOuter(cutOf(v)); })
        .property("BevelWidth", [](TMPanel &w) { return w.PanelRef().bevelWidth(); },
                  [](TMPanel &w, int v) { w.PanelRef().setBevelWidth(v); })
        .property("BorderWidth", [](TMPanel &w) { return w.PanelRef().borderWidth(); },
                  [](TMPanel &w, int v) { w.PanelRef().setBorderWidth(v); });
}

TMPanel::TMPanel(QObject *owner) : TMWinControl(owner)
{
    auto *panel = new vcl::Panel();
    panel->resize(185, 41);
    SetControl(panel, owner);
}

// ---- TMRadioGroup -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMRadioGroup)

void TMRadioGroup::declare(TMClassBuilder<TMRadioGroup> &c)
{
    c.property("Columns", [](TMRadioGroup &w) { return w.Group().columns(); },
               [](TMRadioGroup &w, int v) { w.Group().setColumns(v); })
        .property("ItemIndex", [](TMRadioGroup &w) { return w.Group().itemIndex(); },
                  [](TMRadioGroup &w, int v) { w.Group().setItemIndex(v); })
        .property("Items", &TMRadioGroup::Items,
                  [](TMRadioGroup &w, TMStrings *v) { copyStringsFrom(*w.Items(), v); });
}

TMRadioGroup::TMRadioGroup(QObject *owner) : TMWinControl(owner)
{
    auto *group = new vcl::RadioGroup();
    SetControl(group, owner);
    setUp(group);
}

TMRadioGroup::TMRadioGroup(QObject *owner, vcl::RadioGroup *group) : TMWinControl(owner)
{
    AdoptControl(group);
    parentToOwner(group, owner);
    setUp(group);
}

void TMRadioGroup::setUp(vcl::RadioGroup *group)
{
    QPointer<vcl::RadioGroup> target(group);
    auto *list = new NotifyingStrings(group, [target](const QStringList &items) {
        if (target)
            target->setItems(items);
    });
    list->setText(group->items().join(QLatin1Char('\n')));
    FItems = createWrapper<TMStrings>(this);
    FItems->AttachStrings(list);
    // A new choice is the group's click.
    QObject::connect(group, &vcl::RadioGroup::itemClicked, this, [this] { DoClick(); });
}

QString TMRadioGroup::Text() const
{
    return Group().title();
}

void TMRadioGroup::SetText(const QString &value)
{
    Group().setTitle(value);
}

// ---- TMTimer ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTimer)

void TMTimer::declare(TMClassBuilder<TMTimer> &c)
{
    c.property("Enabled", &TMTimer::Enabled, &TMTimer::SetEnabled)
        .property("Interval", &TMTimer::Interval, &TMTimer::SetInterval)
        .event("OnTimer", eoUnpublished);
}

TMTimer::TMTimer(QObject *owner) : TMComponent(owner)
{
    auto *timer = new QTimer();
    SetWrappedObject(timer, Ownership::Owned);
    restart();
}

void TMTimer::BindEvents()
{
    if (QTimer *timer = Wrapped<QTimer>()) {
        setTag(timer, Handle());
        QObject::disconnect(timer, &QTimer::timeout, this, nullptr);
        QObject::connect(timer, &QTimer::timeout, this, [this] { FireEvent(QStringLiteral("OnTimer")); });
    }
    TMComponent::BindEvents();
}

void TMTimer::SetEnabled(bool value)
{
    FEnabled = value;
    restart();
}

void TMTimer::SetInterval(int value)
{
    FInterval = qMax(0, value);
    restart();
}

void TMTimer::restart()
{
    QTimer &timer = Timer();
    // An interval of 0 is no timer at all, not one that fires as often as it can.
    if (FEnabled && FInterval > 0)
        timer.start(FInterval);
    else
        timer.stop();
}

// ---- TMLabel ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMLabel)

void TMLabel::declare(TMClassBuilder<TMLabel> &c)
{
    c.property("Alignment",
               [](TMLabel &w) {
                   switch (w.Label().alignment()) {
                   case TNewLabel::HAlign::Left: return taLeftJustify;
                   case TNewLabel::HAlign::Right: return taRightJustify;
                   default: return taCenter;
                   }
               },
               [](TMLabel &w, TAlignment v) {
                   w.Label().setAlignment(v == taLeftJustify    ? TNewLabel::HAlign::Left
                                          : v == taRightJustify ? TNewLabel::HAlign::Right
                                                                : TNewLabel::HAlign::Center);
               })
        .property("AutoSize", [](TMLabel &w) { return w.Label().autoSize(); },
                  [](TMLabel &w, bool v) { w.Label().setAutoSize(v); })
        .property("Color", &TMLabel::Color, &TMLabel::SetLabelColor)
        .property("FocusControl", &TMLabel::FocusControl, &TMLabel::SetFocusControl)
        .property("Layout",
                  [](TMLabel &w) {
                      switch (w.Label().layout()) {
                      case TNewLabel::Layout::Center: return tlCenter;
                      case TNewLabel::Layout::Bottom: return tlBottom;
                      default: return tlTop;
                      }
                  },
                  [](TMLabel &w, TTextLayout v) {
                      w.Label().setLayout(v == tlCenter   ? TNewLabel::Layout::Center
                                          : v == tlBottom ? TNewLabel::Layout::Bottom
                                                          : TNewLabel::Layout::Top);
                  })
        .property("ShowAccelChar", [](TMLabel &w) { return w.Label().showAccelChar(); },
                  [](TMLabel &w, bool v) { w.Label().setShowAccelChar(v); })
        .property("Transparent", [](TMLabel &w) { return w.Label().transparent(); },
                  [](TMLabel &w, bool v) { w.Label().setTransparent(v); })
        .property("WordWrap", [](TMLabel &w) { return w.Label().wordWrap(); },
                  [](TMLabel &w, bool v) { w.Label().setWordWrap(v); });
}

TMLabel::TMLabel(QObject *owner) : TMControl(owner)
{
    SetControl(new TNewLabel(), owner);
}

TMLabel::TMLabel(QObject *owner, TNewLabel *label) : TMControl(owner)
{
    AdoptControl(label);
}

void TMLabel::SetLabelColor(int value)
{
    SetColor(value);
    // The label paints its colour itself, and not at all when transparent.
    Label().setAutoFillBackground(false);
}

TMWinControl *TMLabel::FocusControl() const
{
    return dynamic_cast<TMWinControl *>(wrapperOfObject(Label().focusControl()));
}

void TMLabel::SetFocusControl(TMWinControl *control)
{
    Label().setFocusControl(control ? control->Control() : nullptr);
}

// ---- TMBevel ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMBevel)

void TMBevel::declare(TMClassBuilder<TMBevel> &c)
{
    c.property("Shape", [](TMBevel &w) { return TBevelShape(int(w.BevelRef().shape())); },
               [](TMBevel &w, TBevelShape v) { w.BevelRef().setShape(vcl::Bevel::Shape(int(v))); })
        .property("Style", [](TMBevel &w) { return w.BevelRef().raised() ? bsRaised : bsLowered; },
                  [](TMBevel &w, TBevelStyle v) { w.BevelRef().setRaised(v == bsRaised); });
}

TMBevel::TMBevel(QObject *owner) : TMControl(owner)
{
    SetControl(new vcl::Bevel(), owner);
}
