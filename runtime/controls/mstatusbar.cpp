#include "runtime/controls/mstatusbar.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "platform/vcl/vcllayout.h"

namespace mstatusbar_p {
namespace {

TMStatusPanel *panelWrapper(vcl::StatusPanel *panel)
{
    return dynamic_cast<TMStatusPanel *>(TMStatusPanel::WrapperOf(panel));
}

} // namespace
} // namespace mstatusbar_p

// ---- TMGaugeAttrs -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMGaugeAttrs)

void TMGaugeAttrs::declare(TMClassBuilder<TMGaugeAttrs> &c)
{
    c.property("Style", [](TMGaugeAttrs &w) { return TdfsGaugeStyle(int(w.GaugeRef().style())); },
               [](TMGaugeAttrs &w, TdfsGaugeStyle v) { w.GaugeRef().setStyle(vcl::GaugeAttrs::Style(int(v))); })
        .property("Position", [](TMGaugeAttrs &w) { return w.GaugeRef().position(); },
                  [](TMGaugeAttrs &w, int v) { w.GaugeRef().setPosition(v); })
        .property("Speed", [](TMGaugeAttrs &w) { return w.GaugeRef().speed(); },
                  [](TMGaugeAttrs &w, int v) { w.GaugeRef().setSpeed(v); })
        .property("Color", [](TMGaugeAttrs &w) { return w.GaugeRef().color(); },
                  [](TMGaugeAttrs &w, int v) { w.GaugeRef().setColor(v); })
        .property("TextColor", [](TMGaugeAttrs &w) { return w.GaugeRef().textColor(); },
                  [](TMGaugeAttrs &w, int v) { w.GaugeRef().setTextColor(v); });
}

TMGaugeAttrs::TMGaugeAttrs(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new vcl::GaugeAttrs(), Ownership::Owned);
}

void TMGaugeAttrs::AttachGauge(vcl::GaugeAttrs *gauge)
{
    attachSubObject(*this, gauge, FAttached);
}

void TMGaugeAttrs::Assign(TMComponent *source)
{
    if (auto *other = dynamic_cast<TMGaugeAttrs *>(source)) {
        if (other->Gauge() && other != this)
            GaugeRef().assign(*other->Gauge());
        return;
    }
    TMComponent::Assign(source);
}

// ---- TMStatusPanel ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMStatusPanel)

void TMStatusPanel::declare(TMClassBuilder<TMStatusPanel> &c)
{
    using Panel = vcl::StatusPanel;
    c.property("GaugeAttrs", &TMStatusPanel::GaugeAttrs,
               [](TMStatusPanel &w, TMGaugeAttrs *v) {
                   if (v && v != w.GaugeAttrs())
                       w.GaugeAttrs()->Assign(v);
               })
        .property("Alignment",
                  [](TMStatusPanel &w) {
                      switch (w.Panel().alignment()) {
                      case Panel::HAlign::Left: return taLeftJustify;
                      case Panel::HAlign::Right: return taRightJustify;
                      default: return taCenter;
                      }
                  },
                  [](TMStatusPanel &w, TAlignment v) {
                      w.Panel().setAlignment(v == taLeftJustify    ? Panel::HAlign::Left
                                             : v == taRightJustify ? Panel::HAlign::Right
                                                                   : Panel::HAlign::Center);
                  })
        .property("Bevel", [](TMStatusPanel &w) { return TStatusPanelBevel(int(w.Panel().bevel())); },
                  [](TMStatusPanel &w, TStatusPanelBevel v) { w.Panel().setBevel(Panel::Bevel(int(v))); })
        .property("BiDiMode", [](TMStatusPanel &w) { return w.Panel().rightToLeft() ? bdRightToLeft : bdLeftToRight; },
                  [](TMStatusPanel &w, TBiDiMode v) { w.Panel().setRightToLeft(v != bdLeftToRight); })
        .property("ParentBiDiMode", [](TMStatusPanel &w) { return w.Panel().parentBiDiMode(); },
                  [](TMStatusPanel &w, bool v) { w.Panel().setParentBiDiMode(v); })
        .property("PanelType", [](TMStatusPanel &w) { return TdfsStatusPanelType(int(w.Panel().kind())); },
                  [](TMStatusPanel &w, TdfsStatusPanelType v) { w.Panel().setKind(Panel::Kind(int(v))); })
        .property("Glyph", &TMStatusPanel::Glyph,
                  [](TMStatusPanel &w, TMBitmap *v) {
                      if (v && v != w.Glyph())
                          w.Glyph()->Assign(v);
                  })
        .property("Text", [](TMStatusPanel &w) { return w.Panel().text(); },
                  [](TMStatusPanel &w, const QString &v) { w.Panel().setText(v); })
        .property("DateFormat", [](TMStatusPanel &w) { return w.Panel().dateFormat(); },
                  [](TMStatusPanel &w, const QString &v) { w.Panel().setDateFormat(v); })
        .property("TimeFormat", [](TMStatusPanel &w) { return w.Panel().timeFormat(); },
                  [](TMStatusPanel &w, const QString &v) { w.Panel().setTimeFormat(v); })
        .property("Enabled", [](TMStatusPanel &w) { return w.Panel().enabled(); },
                  [](TMStatusPanel &w, bool v) { w.Panel().setEnabled(v); })
        .property("Width", [](TMStatusPanel &w) { return w.Panel().width(); },
                  [](TMStatusPanel &w, int v) { w.Panel().setWidth(v); })
        .property("AutoFit", [](TMStatusPanel &w) { return w.Panel().autoFit(); },
                  [](TMStatusPanel &w, bool v) { w.Panel().setAutoFit(v); })
        .property("Hint", [](TMStatusPanel &w) { return w.Panel().hint(); },
                  [](TMStatusPanel &w, const QString &v) { w.Panel().setHint(v); })
        .event("OnClick", eoUnpublished)
        .event("OnDrawPanel", eoUnpublished)
        .event("OnHintText", eoUnpublished);
}

TMStatusPanel::TMStatusPanel(TMStatusPanels *panels, vcl::StatusPanel *panel) : TMElementWrapper(panels, panel)
{
    FGauge = createWrapper<TMGaugeAttrs>(this);
    FGauge->AttachGauge(panel->gauge());
    QPointer<vcl::StatusPanel> shown(panel);
    FGlyph = makePictureWrapper(*this, panel, [shown](const QImage &image) {
        if (shown)
            shown->setGlyph(image);
    });
    borrowEventHandling();
}

vcl::StatusPanel &TMStatusPanel::Panel() const
{
    vcl::StatusPanel *panel = GetElement();
    if (!panel)
        throw EVentilException(QStringLiteral("The status panel of this wrapper no longer exists"));
    return *panel;
}

void TMStatusPanel::SetConnection(TMConnect *connection)
{
    TMElementWrapper::SetConnection(connection);
    if (FGlyph)
        FGlyph->SetConnection(connection);
}

void TMStatusPanel::SetProject(const QString &name)
{
    TMElementWrapper::SetProject(name);
    if (FGlyph)
        FGlyph->SetProject(name);
}

void TMStatusPanel::BindEvents()
{
    // The bar reports its panels' clicks, drawing and hints; the glyph follows the panel.
    if (FGlyph && FGlyph->Graphic())
        FGlyph->AttachGraphic(FGlyph->Graphic());
    TMElementWrapper::BindEvents();
}

void TMStatusPanel::Assign(TMComponent *source)
{
    if (auto *other = dynamic_cast<TMStatusPanel *>(source)) {
        if (other != this && other->GetElement())
            Panel().assign(*other->GetElement());
        return;
    }
    TMElementWrapper::Assign(source);
}

void TMStatusPanel::borrowEventHandling()
{
    if (OnEvent)
        return;
    for (QObject *up = parent(); up; up = up->parent()) {
        auto *owner = dynamic_cast<TMComponent *>(up);
        if (owner && owner->OnEvent) {
            OnEvent = owner->OnEvent;
            OnReadEvent = owner->OnReadEvent;
            OnIsEventBound = owner->OnIsEventBound;
            if (!OnDestroy)
                OnDestroy = owner->OnDestroy;
            return;
        }
    }
}

void TMStatusPanel::DoClick()
{
    borrowEventHandling();
    FireEvent(QStringLiteral("OnClick"));
}

void TMStatusPanel::DoDrawPanel(int barId, const QRect &rect)
{
    borrowEventHandling();
    FireEventAsListed(QStringLiteral("OnDrawPanel"), {barId, this, rect});
}

QString TMStatusPanel::DoHintText(int barId, const QString &hint)
{
    borrowEventHandling();
    return FireEventAsListed(QStringLiteral("OnHintText"), {barId, this, hint}).Text(3);
}

// ---- TMStatusPanels -----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMStatusPanels)

void TMStatusPanels::declare(TMClassBuilder<TMStatusPanels> &c)
{
    c.property("Count", &TMStatusPanels::Count)
        .method("Add", [](TMStatusPanels &w) { return toServer(w.InsertPanel(w.Count())); })
        .method("Insert", [](TMStatusPanels &w, const TMArgs &a) {
            const int index = a.Int(1);
            if (index < 0 || index > w.Count())
                throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(index));
            return toServer(w.InsertPanel(index));
        })
        .method("FindItemID", [](TMStatusPanels &w, const TMArgs &a) {
            return toServer(PanelOref(w.BarRef().findItemID(a.Int(1)), QStringLiteral("ID %1").arg(a.Int(1))));
        })
        .method("GetItem", [](TMStatusPanels &w, const TMArgs &a) {
            return toServer(PanelOref(w.BarRef().panel(a.Int(1)), QStringLiteral("index %1").arg(a.Int(1))));
        });
}

TMStatusPanels::TMStatusPanels(TMComponent *owner) : TMComponent(owner) {}

vcl::StatusBar &TMStatusPanels::BarRef() const
{
    if (!FBar)
        throw EVentilException(QStringLiteral("The panels belong to no status bar"));
    return *FBar;
}

void TMStatusPanels::Assign(TMComponent *source)
{
    // Only another bar's panels can be copied; anything else is ignored.
    auto *other = dynamic_cast<TMStatusPanels *>(source);
    if (other && other != this && other->Bar())
        BarRef().copyPanelsFrom(*other->Bar());
}

QString TMStatusPanels::InsertPanel(int index)
{
    vcl::StatusPanel *panel = BarRef().insert(index);
    TMStatusPanel *wrapper = createWrapper<TMStatusPanel>(this, panel);
    TMConnect *connection = Connection();
    if (!connection)
        throw EVentilException(QStringLiteral("The panels have no connection to the server"));
    return wrapper->CreateServerPeer(*connection, QStringLiteral("%TMStatusPanel"));
}

QString TMStatusPanels::PanelOref(vcl::StatusPanel *panel, const QString &what)
{
    if (!panel)
        throw EVentilException(QStringLiteral("No status panel with %1").arg(what));
    const TMStatusPanel *wrapper = mstatusbar_p::panelWrapper(panel);
    if (!wrapper)
        throw EVentilException(QStringLiteral("The status panel with %1 has no wrapper").arg(what));
    return wrapper->Oref();
}

// ---- TMStatusBar --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMStatusBar)

void TMStatusBar::declare(TMClassBuilder<TMStatusBar> &c)
{
    c.property("AutoHint", [](TMStatusBar &w) { return w.Bar().autoHint(); },
               [](TMStatusBar &w, bool v) { w.Bar().setAutoHint(v); })
        .property("SimplePanel", [](TMStatusBar &w) { return w.Bar().simplePanel(); },
                  [](TMStatusBar &w, bool v) { w.Bar().setSimplePanel(v); })
        .property("SimpleText", [](TMStatusBar &w) { return w.Bar().simpleText(); },
                  [](TMStatusBar &w, const QString &v) { w.Bar().setSimpleText(v); })
        .property("SizeGrip", [](TMStatusBar &w) { return w.Bar().sizeGrip(); },
                  [](TMStatusBar &w, bool v) { w.Bar().setSizeGrip(v); })
        .property("UseSystemFont", [](TMStatusBar &w) { return w.Bar().useSystemFont(); },
                  [](TMStatusBar &w, bool v) { w.Bar().setUseSystemFont(v); })
        // The bar keeps its own panels: writing the collection is accepted and changes nothing.
        .property("Panels", &TMStatusBar::Panels)
        .event("OnDrawPanel")
        .event("OnHint");
}

TMStatusBar::TMStatusBar(QObject *owner) : TMWinControl(owner)
{
    auto *bar = new vcl::StatusBar();
    SetControl(bar, owner);
    vcl::setAlign(bar, vcl::Align::Bottom);
    FPanels = createWrapper<TMStatusPanels>(this);
    FPanels->AttachBar(bar);
}

void TMStatusBar::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    FPanels->SetConnection(connection);
}

void TMStatusBar::SetProject(const QString &name)
{
    TMWinControl::SetProject(name);
    FPanels->SetProject(name);
}

void TMStatusBar::BindEvents()
{
    TMWinControl::BindEvents();
    vcl::StatusBar *bar = Wrapped<vcl::StatusBar>();
    if (!bar)
        return;
    FPanels->AttachBar(bar);
    QPointer<TMStatusBar> self(this);
    const int barId = bar->id();
    bar->drawPanel = [self, barId](vcl::StatusPanel *panel, QPainter &, const QRect &rect) {
        QPointer<vcl::StatusPanel> alive(panel);
        if (TMStatusPanel *wrapper = mstatusbar_p::panelWrapper(panel))
            wrapper->DoDrawPanel(barId, rect);
        if (self && alive)
            self->DoDrawPanel(panel, rect);
    };
    bar->hintText = [barId](vcl::StatusPanel *panel, QString &hint) {
        if (TMStatusPanel *wrapper = mstatusbar_p::panelWrapper(panel))
            hint = wrapper->DoHintText(barId, hint);
    };
    bar->panelClicked = [](vcl::StatusPanel *panel) {
        if (TMStatusPanel *wrapper = mstatusbar_p::panelWrapper(panel))
            wrapper->DoClick();
    };
    bar->hintShown = [self] {
        if (self)
            self->DoHint();
    };
}

void TMStatusBar::DoDrawPanel(vcl::StatusPanel *panel, const QRect &rect)
{
    FireEvent(QStringLiteral("OnDrawPanel"), {panel->id(), rect});
}

void TMStatusBar::DoHint()
{
    FireEvent(QStringLiteral("OnHint"));
}
