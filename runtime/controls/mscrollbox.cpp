#include "runtime/controls/mscrollbox.h"

#include "runtime/objects/classbuilder.h"

#include "platform/vcl/vcllayout.h"

#include <QChildEvent>
#include <QCoreApplication>

// ---- Scroll bars --------------------------------------------------------------------------------

ControlScrollBarObject::ControlScrollBarObject(QObject *owner, QScrollBar *bar) : QObject(owner), FBar(bar) {}

int ControlScrollBarObject::position() const
{
    return FBar ? FBar->value() : FPosition;
}

void ControlScrollBarObject::setPosition(int value)
{
    FPosition = value;
    if (FBar)
        FBar->setValue(value);
}

int ControlScrollBarObject::range() const
{
    return FBar ? FBar->maximum() + FBar->pageStep() : FRange;
}

void ControlScrollBarObject::setRange(int value)
{
    RangeScaled = true;
    FRange = value;
    if (OnChanged)
        OnChanged();
    else if (FBar)
        FBar->setRange(0, qMax(0, value - FBar->pageStep()));
}

void ControlScrollBarObject::setMargin(quint16 value)
{
    Margin = value;
    if (OnChanged)
        OnChanged();
}

bool ControlScrollBarObject::visible() const
{
    return FVisible;
}

void ControlScrollBarObject::setVisible(bool value)
{
    FVisible = value;
    if (FBar) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(FBar->parentWidget()
                                                                  ? FBar->parentWidget()->parentWidget()
                                                                  : nullptr)) {
            const Qt::ScrollBarPolicy policy = value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
            if (FBar->orientation() == Qt::Horizontal)
                area->setHorizontalScrollBarPolicy(policy);
            else
                area->setVerticalScrollBarPolicy(policy);
        }
    }
    if (OnChanged)
        OnChanged();
}

bool ControlScrollBarObject::shownNow() const
{
    return FBar ? FBar->isVisible() : false;
}

KORVEL_DEFINE_WRAPPER(TMControlScrollBar)

namespace {

// A scroll-bar property: read from the attached bar, empty without one; writes ignored then.
template <typename Get, typename Set>
void barProperty(TMClassBuilder<TMControlScrollBar> &c, const char *name, Get get, Set set)
{
    c.property(
        name,
        [get](TMControlScrollBar &w) -> QByteArray {
            ControlScrollBarObject *bar = w.Bar();
            return bar ? get(*bar) : QByteArray();
        },
        [set](TMControlScrollBar &w, const QByteArray &text) {
            if (ControlScrollBarObject *bar = w.Bar())
                set(*bar, text);
        });
}

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

} // namespace

void TMControlScrollBar::declare(TMClassBuilder<TMControlScrollBar> &c)
{
    using B = ControlScrollBarObject;
    auto none = [](B &, const QByteArray &) {};
    barProperty(c, "ButtonSize", [](B &b) { return num(b.ButtonSize); },
                [](B &b, const QByteArray &t) { b.ButtonSize = ArgToInt(t); });
    barProperty(c, "Color", [](B &b) { return num(b.Color); }, [](B &b, const QByteArray &t) { b.Color = ArgToInt(t); });
    barProperty(c, "Increment", [](B &b) { return num(b.Increment); },
                [](B &b, const QByteArray &t) { b.Increment = quint16(ArgToInt(t)); });
    barProperty(c, "Margin", [](B &b) { return num(b.Margin); },
                [](B &b, const QByteArray &t) { b.setMargin(quint16(ArgToInt(t))); });
    barProperty(c, "Position", [](B &b) { return num(b.position()); },
                [](B &b, const QByteArray &t) { b.setPosition(ArgToInt(t)); });
    barProperty(c, "Range", [](B &b) { return num(b.range()); },
                [](B &b, const QByteArray &t) { b.setRange(ArgToInt(t)); });
    barProperty(c, "ScrollBarVisible", [](B &b) { return BoolToText(b.shownNow()); }, none);
    barProperty(c, "ScrollPos", [](B &b) { return num(b.shownNow() ? b.position() : 0); }, none);
    barProperty(c, "Size", [](B &b) { return num(b.Size); }, [](B &b, const QByteArray &t) { b.Size = ArgToInt(t); });
    barProperty(c, "Smooth", [](B &b) { return BoolToText(b.Smooth); },
                [](B &b, const QByteArray &t) { b.Smooth = TextToBool(t); });
    barProperty(c, "Style", [](B &b) { return EnumToText(b.Style); },
                [](B &b, const QByteArray &t) { b.Style = TextToEnum(t, b.Style); });
    barProperty(c, "ThumbSize", [](B &b) { return num(b.ThumbSize); },
                [](B &b, const QByteArray &t) { b.ThumbSize = ArgToInt(t); });
    barProperty(c, "Tracking", [](B &b) { return BoolToText(b.Tracking); },
                [](B &b, const QByteArray &t) { b.Tracking = TextToBool(t); });
    barProperty(c, "Visible", [](B &b) { return BoolToText(b.visible()); },
                [](B &b, const QByteArray &t) { b.setVisible(TextToBool(t)); });
}

TMControlScrollBar::TMControlScrollBar(QObject *owner) : TMComponent(owner) {}

void TMControlScrollBar::Attach(ControlScrollBarObject *bar)
{
    SetWrappedObject(bar, Ownership::Adopted);
}

// ---- The client area ---------------------------------------------------------------------------

ScrollBoxClient::ScrollBoxClient(QScrollArea *box, ControlScrollBarObject *horz, ControlScrollBarObject *vert)
    : QObject(box), FBox(box), FArea(box->widget()), FHorz(horz), FVert(vert)
{
    box->installEventFilter(this);
    FArea->installEventFilter(this);
    const auto updateThis = [self = QPointer<ScrollBoxClient>(this)] {
        if (self)
            self->update();
    };
    for (ControlScrollBarObject *bar : {horz, vert})
        bar->OnChanged = updateThis;
    vcl::setBeforePlacing(FArea, updateThis);
    update();
}

ScrollBoxClient::~ScrollBoxClient()
{
    for (ControlScrollBarObject *bar : {FHorz.data(), FVert.data()}) {
        if (bar)
            bar->OnChanged = nullptr;
    }
    if (FArea)
        vcl::setBeforePlacing(FArea, {});
}

void ScrollBoxClient::setAutoScroll(bool value)
{
    FAutoScroll = value;
    update();
}

QSize ScrollBoxClient::extent() const
{
    if (!FAutoScroll)
        return QSize(FHorz ? FHorz->rangeSet() : 0, FVert ? FVert->rangeSet() : 0);
    if (!FArea)
        return QSize();
    int right = 0;
    int bottom = 0;
    for (QObject *child : FArea->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow() || control->isHidden())
            continue;
        const vcl::Align align = vcl::alignOf(control);
        if (align != vcl::Align::None && align != vcl::Align::Custom)
            continue;
        // A control counts along an axis where it keeps its place from the near edge only.
        const vcl::Anchors anchors = vcl::anchorsOf(control);
        if ((anchors & (vcl::AnchorLeft | vcl::AnchorRight)) == vcl::AnchorLeft)
            right = qMax(right, control->geometry().right() + 1);
        if ((anchors & (vcl::AnchorTop | vcl::AnchorBottom)) == vcl::AnchorTop)
            bottom = qMax(bottom, control->geometry().bottom() + 1);
    }
    if (right > 0 && FHorz)
        right += FHorz->Margin;
    if (bottom > 0 && FVert)
        bottom += FVert->Margin;
    return QSize(right, bottom);
}

ScrollBoxClient::Bars ScrollBoxClient::barsFor(const QSize &inner, const QSize &extent) const
{
    const bool horzAllowed = !FHorz || FHorz->visible();
    const bool vertAllowed = !FVert || FVert->visible();
    const int horzExtent = FBox->horizontalScrollBar()->sizeHint().height();
    const int vertExtent = FBox->verticalScrollBar()->sizeHint().width();
    Bars bars;
    bars.horz = horzAllowed && extent.width() > inner.width();
    bars.vert = vertAllowed && extent.height() > inner.height();
    // One bar takes room from the other direction, which may need its bar then.
    if (bars.horz && !bars.vert)
        bars.vert = vertAllowed && extent.height() > inner.height() - horzExtent;
    if (bars.vert && !bars.horz)
        bars.horz = horzAllowed && extent.width() > inner.width() - vertExtent;
    return bars;
}

QSize ScrollBoxClient::visibleFor(const QSize &inner, Bars bars) const
{
    return QSize(qMax(0, inner.width() - (bars.vert ? FBox->verticalScrollBar()->sizeHint().width() : 0)),
                 qMax(0, inner.height() - (bars.horz ? FBox->horizontalScrollBar()->sizeHint().height() : 0)));
}

void ScrollBoxClient::place(const QSize &visible, const QSize &extent)
{
    FVisible = visible;
    // Along a direction without its bar the area is as large as what the box shows.
    const QSize size(FBars.horz ? qMax(visible.width(), extent.width()) : visible.width(),
                     FBars.vert ? qMax(visible.height(), extent.height()) : visible.height());
    FArea->setContentsMargins(0, 0, size.width() - visible.width(), size.height() - visible.height());
    if (FArea->size() != size)
        FArea->resize(size);
}

void ScrollBoxClient::update()
{
    if (FUpdating || !FBox || !FArea || FBox->widget() != FArea)
        return;
    FUpdating = true;
    const QSize inner = FBox->maximumViewportSize();
    const QSize ext = extent();
    if (inner != FInner) {
        // The box was resized: its controls follow what it shows now, with the bars it had.
        FInner = inner;
        place(visibleFor(inner, FBars), ext);
        vcl::realign(FArea);
    }
    const Bars bars = barsFor(inner, ext);
    if (bars != FBars) {
        // A bar came or went: the anchored controls stay where they are, or go where a resize of
        // the box not yet placed (its alignment is off) takes them; the aligned ones take what
        // the box shows now.
        FBars = bars;
        const QSize visible = visibleFor(inner, bars);
        vcl::disableAlign(FArea);
        vcl::ignoreResize(FArea, visible - FVisible);
        place(visible, ext);
        vcl::enableAlign(FArea);
    } else {
        place(FVisible, ext);
    }
    // The box lays its bars out again now, not once the request reaches it.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(FBox, &request);
    FUpdating = false;
}

bool ScrollBoxClient::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == FArea) {
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
                child->installEventFilter(this);
            update();
        }
        break;
    case QEvent::ChildRemoved:
        if (watched == FArea) {
            // A control that leaves the box moves without it from now on.
            if (QObject *child = static_cast<QChildEvent *>(event)->child())
                child->removeEventFilter(this);
            update();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // The box, or a control in its client area.
        if (watched != FArea)
            update();
        break;
    default: break;
    }
    return false;
}

// ---- TMScrollBox --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMScrollBox)

void TMScrollBox::declare(TMClassBuilder<TMScrollBox> &c)
{
    c.property("BorderStyle",
               [](TMScrollBox &w) { return w.BoxRef().frameShape() == QFrame::NoFrame ? bsNone : bsSingle; },
               [](TMScrollBox &w, TBorderStyle v) {
                   w.BoxRef().setFrameShape(v == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
               })
        .property("AutoScroll", [](TMScrollBox &w) { return w.FClient && w.FClient->autoScroll(); },
                  [](TMScrollBox &w, bool v) {
                      if (w.FClient)
                          w.FClient->setAutoScroll(v);
                  })
        .property("HorzScrollBar", &TMScrollBox::HorzScrollBar,
                  [](TMScrollBox &w, TMControlScrollBar *v) { w.FHorzScrollBar = v; })
        .property("VertScrollBar", &TMScrollBox::VertScrollBar,
                  [](TMScrollBox &w, TMControlScrollBar *v) { w.FVertScrollBar = v; });
}

TMScrollBox::TMScrollBox(QObject *owner) : TMWinControl(owner)
{
    auto *box = new QScrollArea();
    // Sized by its ScrollBoxClient, not by the box.
    box->setWidget(new QWidget());
    box->setWidgetResizable(false);
    SetControl(box, owner);
    FHorzBar = new ControlScrollBarObject(box, box->horizontalScrollBar());
    FVertBar = new ControlScrollBarObject(box, box->verticalScrollBar());
    FClient = new ScrollBoxClient(box, FHorzBar, FVertBar);
    FHorzScrollBar = createWrapper<TMControlScrollBar>(this);
    FVertScrollBar = createWrapper<TMControlScrollBar>(this);
}

QWidget *TMScrollBox::ChildHost() const
{
    QScrollArea *box = Box();
    return box ? box->widget() : nullptr;
}

QSize TMScrollBox::visibleClientSize() const
{
    if (!FClient)
        return ControlRef().contentsRect().size();
    FClient->update();
    return FClient->visibleSize();
}

int TMScrollBox::ClientWidth() const
{
    return visibleClientSize().width();
}

int TMScrollBox::ClientHeight() const
{
    return visibleClientSize().height();
}

void TMScrollBox::BindEvents()
{
    TMWinControl::BindEvents();
    if (FHorzScrollBar)
        FHorzScrollBar->Attach(FHorzBar);
    if (FVertScrollBar)
        FVertScrollBar->Attach(FVertBar);
}
