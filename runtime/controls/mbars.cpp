#include "runtime/controls/mbars.h"

#include "runtime/objects/classbuilder.h"

// ---- TMScrollBar --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMScrollBar)

void TMScrollBar::declare(TMClassBuilder<TMScrollBar> &c)
{
    c.property("Kind", [](TMScrollBar &w) { return w.BarRef().orientation() == Qt::Vertical ? sbVertical : sbHorizontal; },
               [](TMScrollBar &w, TScrollBarKind v) {
                   vcl::ScrollBar &bar = w.BarRef();
                   const bool vertical = v == sbVertical;
                   if ((bar.orientation() == Qt::Vertical) != vertical) {
                       bar.setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
                       // The classic bar turns its size with it.
                       bar.resize(bar.height(), bar.width());
                   }
               })
        .property("LargeChange", [](TMScrollBar &w) { return qint16(w.BarRef().largeChange()); },
                  [](TMScrollBar &w, qint16 v) { w.BarRef().setLargeChange(v); })
        .property("Max", [](TMScrollBar &w) { return w.BarRef().max(); }, [](TMScrollBar &w, int v) { w.BarRef().setMax(v); })
        .property("Min", [](TMScrollBar &w) { return w.BarRef().min(); }, [](TMScrollBar &w, int v) { w.BarRef().setMin(v); })
        .property("PageSize", [](TMScrollBar &w) { return w.BarRef().pageSize(); },
                  [](TMScrollBar &w, int v) { w.BarRef().setPageSize(v); })
        .property("Position", [](TMScrollBar &w) { return w.BarRef().position(); },
                  [](TMScrollBar &w, int v) { w.BarRef().setPosition(v); })
        .property("SmallChange", [](TMScrollBar &w) { return qint16(w.BarRef().smallChange()); },
                  [](TMScrollBar &w, qint16 v) { w.BarRef().setSmallChange(v); })
        .event("OnChange")
        .event("OnScroll")
        .method("SetParams", [](TMScrollBar &w, const TMArgs &a) { w.BarRef().setParams(a.Int(1), a.Int(2), a.Int(3)); });
}

TMScrollBar::TMScrollBar(QObject *owner) : TMWinControl(owner)
{
    auto *bar = new vcl::ScrollBar();
    bar->resize(121, 17);
    SetControl(bar, owner);
}

void TMScrollBar::BindEvents()
{
    if (auto *bar = Wrapped<vcl::ScrollBar>()) {
        setTag(bar, Handle());
        const QPointer<TMScrollBar> self(this);
        QObject::disconnect(bar, &QAbstractSlider::valueChanged, this, nullptr);
        QObject::connect(bar, &QAbstractSlider::valueChanged, this, [this] { FireEvent(QStringLiteral("OnChange")); });
        bar->onScroll = [self](vcl::ScrollCode code, int &position) {
            if (!self || self->IsDestroying())
                return;
            position = self->FireEvent(QStringLiteral("OnScroll"), {TScrollCode(int(code)), position}).Int(3);
        };
    }
    TMWinControl::BindEvents();
}

// ---- TMTrackBar ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTrackBar)

void TMTrackBar::declare(TMClassBuilder<TMTrackBar> &c)
{
    c.property("Frequency", [](TMTrackBar &w) { return w.BarRef().frequency(); },
               [](TMTrackBar &w, int v) { w.BarRef().setFrequency(v); })
        .property("LineSize", [](TMTrackBar &w) { return w.BarRef().singleStep(); },
                  [](TMTrackBar &w, int v) { w.BarRef().setSingleStep(v); })
        .property("Max", [](TMTrackBar &w) { return w.BarRef().maximum(); }, [](TMTrackBar &w, int v) { w.BarRef().setMaximum(v); })
        .property("Min", [](TMTrackBar &w) { return w.BarRef().minimum(); }, [](TMTrackBar &w, int v) { w.BarRef().setMinimum(v); })
        .property("Orientation",
                  [](TMTrackBar &w) { return w.BarRef().orientation() == Qt::Vertical ? trVertical : trHorizontal; },
                  [](TMTrackBar &w, TTrackBarOrientation v) {
                      vcl::TrackBar &bar = w.BarRef();
                      const bool vertical = v == trVertical;
                      if ((bar.orientation() == Qt::Vertical) != vertical) {
                          bar.setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
                          bar.resize(bar.height(), bar.width());
                      }
                  })
        .property("PageSize", [](TMTrackBar &w) { return w.BarRef().pageStep(); },
                  [](TMTrackBar &w, int v) { w.BarRef().setPageStep(v); })
        .property("Position", [](TMTrackBar &w) { return w.BarRef().value(); }, [](TMTrackBar &w, int v) { w.BarRef().setValue(v); })
        .property("SelEnd", [](TMTrackBar &w) { return w.BarRef().selEnd(); }, [](TMTrackBar &w, int v) { w.BarRef().setSelEnd(v); })
        .property("SelStart", [](TMTrackBar &w) { return w.BarRef().selStart(); },
                  [](TMTrackBar &w, int v) { w.BarRef().setSelStart(v); })
        .property("SliderVisible", [](TMTrackBar &w) { return w.BarRef().sliderVisible(); },
                  [](TMTrackBar &w, bool v) { w.BarRef().setSliderVisible(v); })
        .property("ThumbLength", [](TMTrackBar &w) { return w.BarRef().thumbLength(); },
                  [](TMTrackBar &w, int v) { w.BarRef().setThumbLength(v); })
        .property("TickMarks", [](TMTrackBar &w) { return TTickMark(int(w.BarRef().tickMarks())); },
                  [](TMTrackBar &w, TTickMark v) { w.BarRef().setTickMarks(vcl::TickMark(int(v))); })
        .property("TickStyle", [](TMTrackBar &w) { return TTickStyle(int(w.BarRef().tickStyle())); },
                  [](TMTrackBar &w, TTickStyle v) { w.BarRef().setTickStyle(vcl::TickStyle(int(v))); })
        .event("OnChange")
        .method("SetTick", [](TMTrackBar &w, const TMArgs &a) { w.BarRef().setTick(a.Int(1)); });
}

TMTrackBar::TMTrackBar(QObject *owner) : TMWinControl(owner)
{
    auto *bar = new vcl::TrackBar();
    bar->resize(150, 45);
    SetControl(bar, owner);
}

void TMTrackBar::BindEvents()
{
    if (auto *bar = Wrapped<vcl::TrackBar>()) {
        setTag(bar, Handle());
        QObject::disconnect(bar, &QAbstractSlider::valueChanged, this, nullptr);
        QObject::connect(bar, &QAbstractSlider::valueChanged, this, [this] { FireEvent(QStringLiteral("OnChange")); });
    }
    TMWinControl::BindEvents();
}

// ---- TMProgressBar ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMProgressBar)

void TMProgressBar::declare(TMClassBuilder<TMProgressBar> &c)
{
    c.property("Max", [](TMProgressBar &w) { return w.BarRef().maximum(); },
               [](TMProgressBar &w, int v) { w.BarRef().setMaximum(v); })
        .property("Min", [](TMProgressBar &w) { return w.BarRef().minimum(); },
                  [](TMProgressBar &w, int v) { w.BarRef().setMinimum(v); })
        .property("Position", [](TMProgressBar &w) { return w.BarRef().value(); },
                  [](TMProgressBar &w, int v) { w.BarRef().setValue(std::clamp(v, w.BarRef().minimum(), w.BarRef().maximum())); })
        .property("Step", [](TMProgressBar &w) { return w.Step; }, [](TMProgressBar &w, int v) { w.Step = v; })
        .method("StepBy", [](TMProgressBar &w, const TMArgs &a) { w.StepBy(a.Int(1), false); })
        .method("StepIt", [](TMProgressBar &w) { w.StepBy(w.Step, true); });
}

TMProgressBar::TMProgressBar(QObject *owner) : TMWinControl(owner)
{
    auto *bar = new QProgressBar();
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->resize(150, 16);
    SetControl(bar, owner);
}

void TMProgressBar::StepBy(int delta, bool wrap)
{
    QProgressBar &bar = BarRef();
    const int span = bar.maximum() - bar.minimum();
    int position = bar.value() + delta;
    if (wrap && span > 0 && position > bar.maximum())
        position = bar.minimum() + (position - bar.maximum()) % span;
    bar.setValue(std::clamp(position, bar.minimum(), bar.maximum()));
}
