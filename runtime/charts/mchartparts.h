#pragma once
// The wrappers of a chart's parts: pens, brushes, gradient, 3D options, walls, axes with their
// titles, titles, the legend. The chart wrapper (and the series wrappers, for their pens) make them
// and attach each to its part; the server reaches them by reading the owner's property.
//
// A part wrapper follows the attach rule of the sub-wrappers: until it is attached it stands for
// a part of its own, which belongs to no chart, so a part wrapper the server creates by name reads
// and writes settings harmlessly, and its operations that need a chart report that it has none.
// Attaching frees that own part and points the wrapper (and its sub-wrappers) at the chart's.

#include "runtime/charts/chartenums.h"

#include "runtime/objects/graphics.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/strings.h"

#include "platform/chart/chartparts.h"

// The attach rule of the part wrappers: first the sub-wrappers move to the part's own parts (the
// wrapper's own part, which they point at, goes with the attach), then the wrapper itself, whose
// events are bound again. False (nothing changed) without a part.
template <typename Part, typename AttachParts>
bool attachChartPart(TMComponent &wrapper, Part *part, bool &attached, AttachParts attachParts)
{
    if (!part)
        return false;
    attachParts(part);
    if (!attachSubObject(wrapper, part, attached))
        return false;
    wrapper.BindEvents();
    return true;
}

// The setter of a sub-wrapper property (a pen, a font): another wrapper's settings are copied
// into the sub-wrapper; its own handle written back changes nothing.
template <typename W, typename Sub>
auto subWrapperSetter(Sub *(W::*get)() const)
{
    return [get](W &w, Sub *v) {
        if (v)
            (w.*get)()->Assign(v);
    };
}

class TMChartPen : public TMComponent {
    KORVEL_WRAPPER(TMChartPen, TMComponent)
public:
    explicit TMChartPen(QObject *owner);

    TChartPen &PenRef() const { return WrappedRef<TChartPen>(); }
    void Attach(TChartPen *pen);
    // Copies another chart pen wrapper's settings.
    void Assign(TMComponent *source) override;

protected:
    // For the pen kinds: their own pen starts with their defaults.
    TMChartPen(QObject *owner, TChartPen *own);

private:
    bool FAttached = false;
};

class TMChartHiddenPen : public TMChartPen {
    KORVEL_WRAPPER(TMChartHiddenPen, TMChartPen)
public:
    explicit TMChartHiddenPen(QObject *owner);
};

class TMChartAxisPen : public TMChartPen {
    KORVEL_WRAPPER(TMChartAxisPen, TMChartPen)
public:
    explicit TMChartAxisPen(QObject *owner);
};

class TMDottedGrayPen : public TMChartPen {
    KORVEL_WRAPPER(TMDottedGrayPen, TMChartPen)
public:
    explicit TMDottedGrayPen(QObject *owner);
};

class TMDarkGrayPen : public TMChartPen {
    KORVEL_WRAPPER(TMDarkGrayPen, TMChartPen)
public:
    explicit TMDarkGrayPen(QObject *owner);
};

// A brush of a chart part; attaches through chartBrushObject.
class TMChartBrush : public TMBrush {
    KORVEL_WRAPPER(TMChartBrush, TMBrush)
public:
    explicit TMChartBrush(QObject *owner) : TMBrush(owner) {}
};

class TMChartGradient : public TMComponent {
    KORVEL_WRAPPER(TMChartGradient, TMComponent)
public:
    explicit TMChartGradient(QObject *owner);
    TChartGradient &GradientRef() const { return WrappedRef<TChartGradient>(); }
    void Attach(TChartGradient *gradient);

private:
    bool FAttached = false;
};

class TMView3DOptions : public TMComponent {
    KORVEL_WRAPPER(TMView3DOptions, TMComponent)
public:
    explicit TMView3DOptions(QObject *owner);
    TView3DOptions &OptionsRef() const { return WrappedRef<TView3DOptions>(); }
    void Attach(TView3DOptions *options);

private:
    bool FAttached = false;
};

class TMChartWall : public TMComponent {
    KORVEL_WRAPPER(TMChartWall, TMComponent)
public:
    explicit TMChartWall(QObject *owner);
    TChartWall &WallRef() const { return WrappedRef<TChartWall>(); }
    void Attach(TChartWall *wall);
    TMChartBrush *Brush() const { return FBrush; }
    TMChartPen *Pen() const { return FPen; }

private:
    void attachParts(TChartWall *wall);
    bool FAttached = false;
    TMChartBrush *FBrush;
    TMChartPen *FPen;
};

class TMChartAxisTitle : public TMComponent {
    KORVEL_WRAPPER(TMChartAxisTitle, TMComponent)
public:
    explicit TMChartAxisTitle(QObject *owner);
    TChartAxisTitle &TitleRef() const { return WrappedRef<TChartAxisTitle>(); }
    void Attach(TChartAxisTitle *title);
    TMFont *Font() const { return FFont; }

private:
    bool FAttached = false;
    TMFont *FFont;
};

class TMChartAxis : public TMComponent {
    KORVEL_WRAPPER(TMChartAxis, TMComponent)
public:
    explicit TMChartAxis(QObject *owner);
    // Its link goes with it.
    ~TMChartAxis() override;

    TChartAxis &AxisRef() const { return WrappedRef<TChartAxis>(); }
    // Attaches the wrapper and its sub-wrappers and links the axis to it.
    void Attach(TChartAxis *axis);

    TMChartPen *AxisPen() const { return FAxis; }
    TMChartPen *Grid() const { return FGrid; }
    TMChartPen *MinorTicks() const { return FMinorTicks; }
    TMChartPen *Ticks() const { return FTicks; }
    TMChartPen *TicksInner() const { return FTicksInner; }
    TMFont *LabelsFont() const { return FLabelsFont; }
    TMChartAxisTitle *Title() const { return FTitle; }

private:
    void attachParts(TChartAxis *axis);
    bool FAttached = false;
    TMChartPen *FAxis;
    TMChartPen *FGrid;
    TMChartPen *FMinorTicks;
    TMChartPen *FTicks;
    TMChartPen *FTicksInner;
    TMFont *FLabelsFont;
    TMChartAxisTitle *FTitle;
};

class TMChartTitle : public TMComponent {
    KORVEL_WRAPPER(TMChartTitle, TMComponent)
public:
    explicit TMChartTitle(QObject *owner);
    TChartTitle &TitleRef() const { return WrappedRef<TChartTitle>(); }
    void Attach(TChartTitle *title);
    TMFont *Font() const { return FFont; }
    TMChartBrush *Brush() const { return FBrush; }
    TMChartPen *Frame() const { return FFrame; }
    TMStrings *Text() const { return FText; }

private:
    void attachParts(TChartTitle *title);
    bool FAttached = false;
    TMFont *FFont;
    TMChartBrush *FBrush;
    TMChartPen *FFrame;
    TMStrings *FText;
};

class TMChartLegend : public TMComponent {
    KORVEL_WRAPPER(TMChartLegend, TMComponent)
public:
    explicit TMChartLegend(QObject *owner);
    TChartLegend &LegendRef() const { return WrappedRef<TChartLegend>(); }
    void Attach(TChartLegend *legend);
    TMFont *Font() const { return FFont; }
    TMChartPen *Frame() const { return FFrame; }
    TMChartHiddenPen *DividingLines() const { return FDividingLines; }
    // The chart the legend belongs to; EVentilException when none.
    TCustomChart &ChartRef() const;

private:
    void attachParts(TChartLegend *legend);
    bool FAttached = false;
    TMFont *FFont;
    TMChartPen *FFrame;
    TMChartHiddenPen *FDividingLines;
};
