#pragma once
// The status bar wrappers: the bar (TMStatusBar), its panel collection (TMStatusPanels), each
// panel (TMStatusPanel) and a panel's gauge settings (TMGaugeAttrs).
//
// Panels are made on the client ("Add", "Insert"), each with a server peer of its own at once.
// A panel wrapper has no wrapped object: when it goes while it still has its server reference it
// tells the server itself (the server's own close clears the reference first), and its panel
// stays in the bar. Until the server binds a panel's events through the engine, the panel takes
// the event handling of its collection (or of its bar): an event the server binds later reaches
// it from then on, and nothing the user does to a new panel is lost to a missing binding.
//
// The bar and the panel name each other in draw and hint events by numbers that stay the same for
// the object's life: the bar's own number and the panel's collection ID, never an address or a
// handle.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/subwrappers.h"

#include "runtime/objects/elementwrapper.h"

#include "platform/vcl/statusbar.h"

#include <QPointer>

class TMGaugeAttrs : public TMComponent {
    KORVEL_WRAPPER(TMGaugeAttrs, TMComponent)
public:
    // Starts with gauge settings of its own, until it is attached to a panel's.
    explicit TMGaugeAttrs(QObject *owner);

    vcl::GaugeAttrs *Gauge() const { return Wrapped<vcl::GaugeAttrs>(); }
    vcl::GaugeAttrs &GaugeRef() const { return WrappedRef<vcl::GaugeAttrs>(); }
    // The attach rule: the first attach frees the own settings, later ones re-point.
    void AttachGauge(vcl::GaugeAttrs *gauge);
    bool IsAttached() const { return FAttached; }
    void Assign(TMComponent *source) override;

private:
    bool FAttached = false;
};

struct StatusPanelTraits {
    // The panel belongs to its bar: a wrapper never frees it.
    static void free(vcl::StatusPanel *) {}
    static constexpr bool hasDeletionEvent = false;
};

class TMStatusPanels;

class TMStatusPanel : public TMElementWrapper<vcl::StatusPanel, StatusPanelTraits> {
    KORVEL_WRAPPER(TMStatusPanel, TMElementWrapper<vcl::StatusPanel, StatusPanelTraits>)
public:
    // Made by the panel collection only ("Add", "Insert").
    TMStatusPanel(TMStatusPanels *panels, vcl::StatusPanel *panel);

    vcl::StatusPanel &Panel() const;
    TMGaugeAttrs *GaugeAttrs() const { return FGauge; }
    TMBitmap *Glyph() const { return FGlyph; }
    void SetConnection(TMConnect *connection) override;
    void SetProject(const QString &name) override;
    void BindEvents() override;
    void Assign(TMComponent *source) override;

    // ---- Forwarders (from the bar) ------------------------------------------------------------
    void DoClick();
    void DoDrawPanel(int barId, const QRect &rect);
    // The hint as the server leaves it.
    QString DoHintText(int barId, const QString &hint);

private:
    // Without bindings of its own the panel uses its collection's (or bar's) event handling.
    void borrowEventHandling();

    TMGaugeAttrs *FGauge = nullptr;
    TMBitmap *FGlyph = nullptr;
};

class TMStatusPanels : public TMComponent {
    KORVEL_WRAPPER(TMStatusPanels, TMComponent)
public:
    // Made by its bar: a bare collection cannot be created by name.
    explicit TMStatusPanels(TMComponent *owner);

    vcl::StatusBar *Bar() const { return FBar.data(); }
    vcl::StatusBar &BarRef() const;
    void AttachBar(vcl::StatusBar *bar) { FBar = bar; }
    int Count() const { return FBar ? FBar->count() : 0; }
    // From another bar's panels; any other source is ignored.
    void Assign(TMComponent *source) override;

    // A new panel at `index` (the end when outside) with its wrapper and server peer; the peer's
    // reference. A server error leaves the panel and its wrapper without a reference, and raises.
    QString InsertPanel(int index);
    // The reference of the panel's wrapper; raises for a panel without one.
    static QString PanelOref(vcl::StatusPanel *panel, const QString &what);

private:
    QPointer<vcl::StatusBar> FBar;
};

class TMStatusBar : public TMWinControl {
    KORVEL_WRAPPER(TMStatusBar, TMWinControl)
public:
    explicit TMStatusBar(QObject *owner);

    vcl::StatusBar &Bar() const { return WrappedRef<vcl::StatusBar>(); }
    TMStatusPanels *Panels() const { return FPanels; }
    void SetConnection(TMConnect *connection) override;
    void SetProject(const QString &name) override;
    void BindEvents() override;

    // ---- Forwarders ---------------------------------------------------------------------------
    void DoDrawPanel(vcl::StatusPanel *panel, const QRect &rect);
    void DoHint();

private:
    TMStatusPanels *FPanels = nullptr;
};
