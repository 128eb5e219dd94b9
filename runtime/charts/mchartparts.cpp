#include "runtime/charts/mchartparts.h"

#include "runtime/charts/chartbridges.h"
#include "runtime/charts/chartlinks.h"
#include "runtime/charts/mchartseries.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "platform/chart/customchart.h"

// ---- TMChartPen and its kinds -------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartPen)

void TMChartPen::declare(TMClassBuilder<TMChartPen> &c)
{
    c.property("Color", [](TMChartPen &w) { return int(w.PenRef().Color()); },
               [](TMChartPen &w, int v) { w.PenRef().SetColor(v); })
        .property("Mode", [](TMChartPen &w) { return asEnum<TPenMode>(w.PenRef().Mode()); },
                  [](TMChartPen &w, TPenMode v) { w.PenRef().SetMode(asEnum<chart::PenMode>(v)); })
        .property("Style", [](TMChartPen &w) { return asEnum<TPenStyle>(w.PenRef().Style()); },
                  [](TMChartPen &w, TPenStyle v) { w.PenRef().SetStyle(asEnum<chart::PenStyle>(v)); })
        .property("Visible", [](TMChartPen &w) { return w.PenRef().Visible(); },
                  [](TMChartPen &w, bool v) { w.PenRef().SetVisible(v); })
        .property("Width", [](TMChartPen &w) { return w.PenRef().Width(); },
                  [](TMChartPen &w, int v) { w.PenRef().SetWidth(v); });
}

TMChartPen::TMChartPen(QObject *owner) : TMChartPen(owner, new TChartPen()) {}

TMChartPen::TMChartPen(QObject *owner, TChartPen *own) : TMComponent(owner)
{
    SetWrappedObject(own, Ownership::Owned);
}

void TMChartPen::Attach(TChartPen *pen)
{
    attachChartPart(*this, pen, FAttached, [](TChartPen *) {});
}

void TMChartPen::Assign(TMComponent *source)
{
    auto *other = dynamic_cast<TMChartPen *>(source);
    if (!other) {
        TMComponent::Assign(source);
        return;
    }
    const TChartPen &from = other->PenRef();
    TChartPen &to = PenRef();
    to.SetColor(from.Color());
    to.SetMode(from.Mode());
    to.SetStyle(from.Style());
    to.SetVisible(from.Visible());
    to.SetWidth(from.Width());
}

KORVEL_DEFINE_WRAPPER(TMChartHiddenPen)
void TMChartHiddenPen::declare(TMClassBuilder<TMChartHiddenPen> &) {}
TMChartHiddenPen::TMChartHiddenPen(QObject *owner) : TMChartPen(owner, new TChartHiddenPen()) {}

KORVEL_DEFINE_WRAPPER(TMChartAxisPen)
void TMChartAxisPen::declare(TMClassBuilder<TMChartAxisPen> &) {}
TMChartAxisPen::TMChartAxisPen(QObject *owner) : TMChartPen(owner, new TChartAxisPen()) {}

KORVEL_DEFINE_WRAPPER(TMDottedGrayPen)
void TMDottedGrayPen::declare(TMClassBuilder<TMDottedGrayPen> &) {}
TMDottedGrayPen::TMDottedGrayPen(QObject *owner) : TMChartPen(owner, new TDottedGrayPen()) {}

KORVEL_DEFINE_WRAPPER(TMDarkGrayPen)
void TMDarkGrayPen::declare(TMClassBuilder<TMDarkGrayPen> &) {}
TMDarkGrayPen::TMDarkGrayPen(QObject *owner) : TMChartPen(owner, new TDarkGrayPen()) {}

KORVEL_DEFINE_WRAPPER(TMChartBrush)
void TMChartBrush::declare(TMClassBuilder<TMChartBrush> &) {}

// ---- Gradient and 3D options --------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartGradient)

void TMChartGradient::declare(TMClassBuilder<TMChartGradient> &c)
{
    c.property("Direction", [](TMChartGradient &w) { return asEnum<TGradientDirection>(w.GradientRef().Direction()); },
               [](TMChartGradient &w, TGradientDirection v) {
                   w.GradientRef().SetDirection(asEnum<chart::GradientDirection>(v));
               })
        .property("EndColor", [](TMChartGradient &w) { return int(w.GradientRef().EndColor()); },
                  [](TMChartGradient &w, int v) { w.GradientRef().SetEndColor(v); })
        .property("StartColor", [](TMChartGradient &w) { return int(w.GradientRef().StartColor()); },
                  [](TMChartGradient &w, int v) { w.GradientRef().SetStartColor(v); })
        .property("Visible", [](TMChartGradient &w) { return w.GradientRef().Visible(); },
                  [](TMChartGradient &w, bool v) { w.GradientRef().SetVisible(v); });
}

TMChartGradient::TMChartGradient(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new TChartGradient(), Ownership::Owned);
}

void TMChartGradient::Attach(TChartGradient *gradient)
{
    attachChartPart(*this, gradient, FAttached, [](TChartGradient *) {});
}

KORVEL_DEFINE_WRAPPER(TMView3DOptions)

void TMView3DOptions::declare(TMClassBuilder<TMView3DOptions> &c)
{
    c.property("Elevation", [](TMView3DOptions &w) { return w.OptionsRef().Elevation(); },
               [](TMView3DOptions &w, int v) { w.OptionsRef().SetElevation(v); })
        .property("HorizOffset", [](TMView3DOptions &w) { return w.OptionsRef().HorizOffset(); },
                  [](TMView3DOptions &w, int v) { w.OptionsRef().SetHorizOffset(v); })
        .property("Rotation", [](TMView3DOptions &w) { return w.OptionsRef().Rotation(); },
                  [](TMView3DOptions &w, int v) { w.OptionsRef().SetRotation(v); })
        .property("Tilt", [](TMView3DOptions &w) { return w.OptionsRef().Tilt(); },
                  [](TMView3DOptions &w, int v) { w.OptionsRef().SetTilt(v); })
        .property("VertOffset", [](TMView3DOptions &w) { return w.OptionsRef().VertOffset(); },
                  [](TMView3DOptions &w, int v) { w.OptionsRef().SetVertOffset(v); })
        .property("Zoom", [](TMView3DOptions &w) { return w.OptionsRef().Zoom(); },
                  [](TMView3DOptions &w, int v) { w.OptionsRef().SetZoom(v); })
        .property("Orthogonal", [](TMView3DOptions &w) { return w.OptionsRef().Orthogonal(); },
                  [](TMView3DOptions &w, bool v) { w.OptionsRef().SetOrthogonal(v); });
}

TMView3DOptions::TMView3DOptions(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new TView3DOptions(), Ownership::Owned);
}

void TMView3DOptions::Attach(TView3DOptions *options)
{
    attachChartPart(*this, options, FAttached, [](TView3DOptions *) {});
}

// ---- Wall ---------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartWall)

void TMChartWall::declare(TMClassBuilder<TMChartWall> &c)
{
    c.property("Brush", [](TMChartWall &w) { return static_cast<TMBrush *>(w.Brush()); },
               [](TMChartWall &w, TMBrush *v) {
                   // Published as a plain brush: any brush wrapper's settings are taken.
                   if (v)
                       w.Brush()->Assign(v);
               })
        .property("Color", [](TMChartWall &w) { return int(w.WallRef().Color()); },
                  [](TMChartWall &w, int v) { w.WallRef().SetColor(v); })
        .property("Pen", &TMChartWall::Pen, subWrapperSetter(&TMChartWall::Pen))
        .property("Size", [](TMChartWall &w) { return w.WallRef().Size(); },
                  [](TMChartWall &w, int v) { w.WallRef().SetSize(v); });
}

TMChartWall::TMChartWall(QObject *owner) : TMComponent(owner)
{
    auto *own = new TChartWall();
    SetWrappedObject(own, Ownership::Owned);
    FBrush = createWrapper<TMChartBrush>(this);
    FPen = createWrapper<TMChartPen>(this);
    attachParts(own);
}

void TMChartWall::attachParts(TChartWall *wall)
{
    FBrush->AttachBrush(chartBrushObject(wall->Brush()));
    FPen->Attach(wall->Pen());
}

void TMChartWall::Attach(TChartWall *wall)
{
    attachChartPart(*this, wall, FAttached, [this](TChartWall *p) { attachParts(p); });
}

// ---- Axis title and axis ------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartAxisTitle)

void TMChartAxisTitle::declare(TMClassBuilder<TMChartAxisTitle> &c)
{
    c.property("Font", &TMChartAxisTitle::Font, subWrapperSetter(&TMChartAxisTitle::Font))
        .property("Angle", [](TMChartAxisTitle &w) { return w.TitleRef().Angle(); },
                  [](TMChartAxisTitle &w, int v) { w.TitleRef().SetAngle(v); })
        .property("Caption", [](TMChartAxisTitle &w) { return w.TitleRef().Caption(); },
                  [](TMChartAxisTitle &w, const QString &v) { w.TitleRef().SetCaption(v); });
}

TMChartAxisTitle::TMChartAxisTitle(QObject *owner) : TMComponent(owner)
{
    auto *own = new TChartAxisTitle();
    SetWrappedObject(own, Ownership::Owned);
    FFont = createWrapper<TMFont>(this);
    FFont->AttachFont(chartFontObject(own->Font()));
}

void TMChartAxisTitle::Attach(TChartAxisTitle *title)
{
    attachChartPart(*this, title, FAttached, [this](TChartAxisTitle *t) { FFont->AttachFont(chartFontObject(t->Font())); });
}

KORVEL_DEFINE_WRAPPER(TMChartAxis)

void TMChartAxis::declare(TMClassBuilder<TMChartAxis> &c)
{
    using A = TMChartAxis;
#define KORVEL_AXIS_BOOL(Name)                                                                     \
    property(#Name, [](A &w) { return w.AxisRef().Name(); }, [](A &w, bool v) { w.AxisRef().Set##Name(v); })
#define KORVEL_AXIS_INT(Name)                                                                      \
    property(#Name, [](A &w) { return w.AxisRef().Name(); }, [](A &w, int v) { w.AxisRef().Set##Name(v); })
    c.KORVEL_AXIS_BOOL(Automatic)
        .KORVEL_AXIS_BOOL(AutomaticMaximum)
        .KORVEL_AXIS_BOOL(AutomaticMinimum)
        .property("Axis", &A::AxisPen, subWrapperSetter(&A::AxisPen))
        .property("Grid", &A::Grid, subWrapperSetter(&A::Grid))
        .property("MinorTicks", &A::MinorTicks, subWrapperSetter(&A::MinorTicks))
        .property("Ticks", &A::Ticks, subWrapperSetter(&A::Ticks))
        .property("TicksInner", &A::TicksInner, subWrapperSetter(&A::TicksInner))
        .property("AxisValuesFormat", [](A &w) { return w.AxisRef().AxisValuesFormat(); },
                  [](A &w, const QString &v) { w.AxisRef().SetAxisValuesFormat(v); })
        .property("DateTimeFormat", [](A &w) { return w.AxisRef().DateTimeFormat(); },
                  [](A &w, const QString &v) { w.AxisRef().SetDateTimeFormat(v); })
        .property("Increment", [](A &w) { return w.AxisRef().Increment(); },
                  [](A &w, double v) { w.AxisRef().SetIncrement(v); })
        .KORVEL_AXIS_BOOL(Inverted)
        .KORVEL_AXIS_BOOL(Labels)
        .KORVEL_AXIS_BOOL(LabelsOnAxis)
        .KORVEL_AXIS_BOOL(Logarithmic)
        .KORVEL_AXIS_BOOL(Visible)
        .KORVEL_AXIS_BOOL(ExactDateTime)
        .KORVEL_AXIS_BOOL(TickOnLabelsOnly)
        .KORVEL_AXIS_BOOL(RoundFirstLabel)
        .KORVEL_AXIS_INT(LabelsAngle)
        .KORVEL_AXIS_INT(LabelsSeparation)
        .KORVEL_AXIS_INT(LabelsSize)
        .KORVEL_AXIS_INT(MinorTickCount)
        .KORVEL_AXIS_INT(MinorTickLength)
        .KORVEL_AXIS_INT(TickInnerLength)
        .KORVEL_AXIS_INT(TickLength)
        .KORVEL_AXIS_INT(TitleSize)
        .property("LabelsFont", &A::LabelsFont, subWrapperSetter(&A::LabelsFont))
        .property("LabelStyle", [](A &w) { return asEnum<TAxisLabelStyle>(w.AxisRef().LabelStyle()); },
                  [](A &w, TAxisLabelStyle v) { w.AxisRef().SetLabelStyle(asEnum<chart::AxisLabelStyle>(v)); })
        .property("Maximum", [](A &w) { return w.AxisRef().Maximum(); },
                  [](A &w, double v) { w.AxisRef().SetMaximum(v); })
        .property("Minimum", [](A &w) { return w.AxisRef().Minimum(); },
                  [](A &w, double v) { w.AxisRef().SetMinimum(v); })
        .property("Title", &A::Title)
        .method("AdjustMaxMin", [](A &w) { w.AxisRef().AdjustMaxMin(); })
        .method("CalcLabelStyle", [](A &w) { return asEnum<TAxisLabelStyle>(w.AxisRef().CalcLabelStyle()); })
        .method("CalcPosPoint", [](A &w, const TMArgs &a) { return w.AxisRef().CalcPosPoint(a.Int(1)); })
        // The computed rectangle is the result, so the server can read it.
        .method("CalcRect", [](A &w, const TMArgs &a) { return RectToList(w.AxisRef().CalcRect(a.Rect(1))); })
        .method("CalcXYIncrement", [](A &w, const TMArgs &a) { return w.AxisRef().CalcXYIncrement(a.Int(1)); })
        .method("CalcXPosValue", [](A &w, const TMArgs &a) { return w.AxisRef().CalcXPosValue(a.Float(1)); })
        .method("CalcYPosValue", [](A &w, const TMArgs &a) { return w.AxisRef().CalcYPosValue(a.Float(1)); })
        .method("Clicked", [](A &w, const TMArgs &a) { return w.AxisRef().Clicked(a.Int(1), a.Int(2)); })
        .method("Horizontal", [](A &w) { return w.AxisRef().Horizontal(); })
        .method("IsDateTime", [](A &w) { return w.AxisRef().IsDateTime(); })
        .method("LabelHeight", [](A &w, const TMArgs &a) { return w.AxisRef().LabelHeight(a.Float(1)); })
        .method("LabelValue", [](A &w, const TMArgs &a) { return w.AxisRef().LabelValue(a.Float(1)); })
        .method("LabelWidth", [](A &w, const TMArgs &a) { return w.AxisRef().LabelWidth(a.Float(1)); })
        .method("MaxLabelsWidth", [](A &w) { return w.AxisRef().MaxLabelsWidth(); })
        .method("OtherSide", [](A &w) { return w.AxisRef().OtherSide(); })
        .method("Scroll", [](A &w, const TMArgs &a) { w.AxisRef().Scroll(a.Float(1), a.Bool(2)); })
        .method("SetMinMax", [](A &w, const TMArgs &a) { w.AxisRef().SetMinMax(a.Float(1), a.Float(2)); });
#undef KORVEL_AXIS_BOOL
#undef KORVEL_AXIS_INT
}

TMChartAxis::TMChartAxis(QObject *owner) : TMComponent(owner)
{
    auto *own = new TChartAxis();
    SetWrappedObject(own, Ownership::Owned);
    FLabelsFont = createWrapper<TMFont>(this);
    FAxis = createWrapper<TMChartAxisPen>(this);
    FGrid = createWrapper<TMDottedGrayPen>(this);
    FMinorTicks = createWrapper<TMDarkGrayPen>(this);
    FTicks = createWrapper<TMDarkGrayPen>(this);
    FTicksInner = createWrapper<TMDarkGrayPen>(this);
    FTitle = createWrapper<TMChartAxisTitle>(this);
    attachParts(own);
}

TMChartAxis::~TMChartAxis()
{
    RemoveChartLinks(this);
}

void TMChartAxis::attachParts(TChartAxis *axis)
{
    FLabelsFont->AttachFont(chartFontObject(axis->LabelsFont()));
    FAxis->Attach(axis->Axis());
    FGrid->Attach(axis->Grid());
    FMinorTicks->Attach(axis->MinorTicks());
    FTicks->Attach(axis->Ticks());
    FTicksInner->Attach(axis->TicksInner());
    FTitle->Attach(axis->Title());
}

void TMChartAxis::Attach(TChartAxis *axis)
{
    if (attachChartPart(*this, axis, FAttached, [this](TChartAxis *a) { attachParts(a); }))
        AddChartLink(axis, this);
}

// ---- Title --------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartTitle)

void TMChartTitle::declare(TMClassBuilder<TMChartTitle> &c)
{
    using T = TMChartTitle;
    c.property("Font", &T::Font, subWrapperSetter(&T::Font))
        .property("TitleRect", [](T &w) { return RectToList(w.TitleRef().TitleRect()); },
                  [](T &w, const QByteArray &v) { w.TitleRef().SetTitleRect(ListToRect(v)); })
        .property("AdjustFrame", [](T &w) { return w.TitleRef().AdjustFrame(); },
                  [](T &w, bool v) { w.TitleRef().SetAdjustFrame(v); })
        .property("Alignment", [](T &w) { return asEnum<TAlignment>(w.TitleRef().Alignment()); },
                  [](T &w, TAlignment v) { w.TitleRef().SetAlignment(asEnum<chart::Alignment>(v)); })
        .property("Brush", &T::Brush, subWrapperSetter(&T::Brush))
        .property("Frame", &T::Frame, subWrapperSetter(&T::Frame))
        .property("Text", &T::Text, [](T &w, TMStrings *v) {
            // Another string list's lines are copied; its own handle written back changes nothing.
            if (v && v != w.Text() && v->Strings())
                w.Text()->List().assign(*v->Strings());
        })
        .property("Visible", [](T &w) { return w.TitleRef().Visible(); },
                  [](T &w, bool v) { w.TitleRef().SetVisible(v); })
        .method("Clicked", [](T &w, const TMArgs &a) { return w.TitleRef().Clicked(a.Int(1), a.Int(2)); });
}

TMChartTitle::TMChartTitle(QObject *owner) : TMComponent(owner)
{
    auto *own = new TChartTitle();
    SetWrappedObject(own, Ownership::Owned);
    FFont = createWrapper<TMFont>(this);
    FBrush = createWrapper<TMChartBrush>(this);
    FFrame = createWrapper<TMChartPen>(this);
    FText = createWrapper<TMStrings>(this);
    attachParts(own);
}

void TMChartTitle::attachParts(TChartTitle *title)
{
    FFont->AttachFont(chartFontObject(title->Font()));
    FBrush->AttachBrush(chartBrushObject(title->Brush()));
    FFrame->Attach(title->Frame());
    QPointer<TChartTitle> lines(title);
    FText->AttachStrings(chartLinesObject(
        title, [lines] { return lines ? lines->Text() : QStringList(); },
        [lines](const QStringList &text) {
            if (lines)
                lines->SetText(text);
        }));
}

void TMChartTitle::Attach(TChartTitle *title)
{
    attachChartPart(*this, title, FAttached, [this](TChartTitle *p) { attachParts(p); });
}

// ---- Legend -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartLegend)

void TMChartLegend::declare(TMClassBuilder<TMChartLegend> &c)
{
    using L = TMChartLegend;
#define KORVEL_LEGEND_INT(Name)                                                                    \
    property(#Name, [](L &w) { return int(w.LegendRef().Name()); }, [](L &w, int v) { w.LegendRef().Set##Name(v); })
#define KORVEL_LEGEND_BOOL(Name)                                                                   \
    property(#Name, [](L &w) { return w.LegendRef().Name(); }, [](L &w, bool v) { w.LegendRef().Set##Name(v); })
    c.property("Alignment", [](L &w) { return asEnum<TLegendAlignment>(w.LegendRef().Alignment()); },
               [](L &w, TLegendAlignment v) { w.LegendRef().SetAlignment(asEnum<chart::LegendAlignment>(v)); })
        .KORVEL_LEGEND_INT(Color)
        .KORVEL_LEGEND_INT(ShadowColor)
        .KORVEL_LEGEND_INT(ColorWidth)
        .KORVEL_LEGEND_INT(FirstValue)
        .KORVEL_LEGEND_INT(HorizMargin)
        .KORVEL_LEGEND_INT(VertMargin)
        .KORVEL_LEGEND_INT(ShadowSize)
        .KORVEL_LEGEND_INT(TopPos)
        .property("Font", &L::Font, subWrapperSetter(&L::Font))
        .property("Frame", &L::Frame, subWrapperSetter(&L::Frame))
        .property("DividingLines", &L::DividingLines, subWrapperSetter(&L::DividingLines))
        .KORVEL_LEGEND_BOOL(Inverted)
        .KORVEL_LEGEND_BOOL(ResizeChart)
        .KORVEL_LEGEND_BOOL(Visible)
        .property("LegendStyle", [](L &w) { return asEnum<TLegendStyle>(w.LegendRef().LegendStyle()); },
                  [](L &w, TLegendStyle v) { w.LegendRef().SetLegendStyle(asEnum<chart::LegendStyle>(v)); })
        .property("TextStyle", [](L &w) { return asEnum<TLegendTextStyle>(w.LegendRef().TextStyle()); },
                  [](L &w, TLegendTextStyle v) { w.LegendRef().SetTextStyle(asEnum<chart::LegendTextStyle>(v)); })
        .property("RectLegend", [](L &w) { return RectToList(w.LegendRef().RectLegend()); },
                  [](L &w, const QByteArray &v) { w.LegendRef().SetRectLegend(ListToRect(v)); })
        .method("FormattedLegend", [](L &w, const TMArgs &a) { return w.ChartRef().FormattedLegend(a.Int(1)); })
        .method("FormattedValue", [](L &w, const TMArgs &a) {
            auto *series = a.WrapperAs<TMChartSeries>(1);
            if (!series)
                throw EVentilException(QStringLiteral("Handle %1 names no series").arg(a.Text(1)));
            return w.ChartRef().FormattedValue(&series->ChartSeriesRef(), a.Int(2));
        })
        .method("GetColorRect", [](L &w, const TMArgs &a) {
            return RectToList(w.ChartRef().GetColorRect(a.Int(1), a.Int(2), a.Int(3)));
        })
        .method("MaxLegendWidth", [](L &w, const TMArgs &a) { return w.ChartRef().MaxLegendWidth(a.Int(1)); });
#undef KORVEL_LEGEND_INT
#undef KORVEL_LEGEND_BOOL
}

TMChartLegend::TMChartLegend(QObject *owner) : TMComponent(owner)
{
    auto *own = new TChartLegend();
    SetWrappedObject(own, Ownership::Owned);
    FFont = createWrapper<TMFont>(this);
    FFrame = createWrapper<TMChartPen>(this);
    FDividingLines = createWrapper<TMChartHiddenPen>(this);
    attachParts(own);
}

void TMChartLegend::attachParts(TChartLegend *legend)
{
    FFont->AttachFont(chartFontObject(legend->Font()));
    FFrame->Attach(legend->Frame());
    FDividingLines->Attach(legend->DividingLines());
}

void TMChartLegend::Attach(TChartLegend *legend)
{
    attachChartPart(*this, legend, FAttached, [this](TChartLegend *p) { attachParts(p); });
}

TCustomChart &TMChartLegend::ChartRef() const
{
    auto *chart = qobject_cast<TCustomChart *>(LegendRef().parent());
    if (!chart)
        throw EVentilException(QStringLiteral("The legend belongs to no chart"));
    return *chart;
}
