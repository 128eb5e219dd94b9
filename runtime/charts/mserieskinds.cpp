#include "runtime/charts/mserieskinds.h"

#include "runtime/charts/chartbridges.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "platform/chart/customchart.h"

// ---- Style converters ---------------------------------------------------------------------------

QByteArray BarStyleToText(TBarStyle value)
{
    return EnumToText(value);
}

TBarStyle TextToBarStyle(QByteArrayView text)
{
    return TextToEnum(text, TBarStyle::bsRectangle);
}

TSeriesPointerStyle TextToPointerStyle(QByteArrayView text)
{
    return TextToEnum(text, TSeriesPointerStyle::psCircle);
}

QByteArray LegendStyleToText(TLegendStyle value)
{
    return EnumToText(value);
}

TSeriesPointerStyle ResolvePointerStyle(bool sendsEvents, const QByteArray &answer, chart::SeriesKind kind)
{
    if (!sendsEvents)
        return TSeriesPointerStyle::psCircle;
    if (!answer.isEmpty())
        return TextToPointerStyle(answer);
    switch (kind) {
    case chart::SeriesKind::Bubble:
        return TSeriesPointerStyle::psCircle;
    case chart::SeriesKind::Gantt:
        return TSeriesPointerStyle::psRectangle;
    case chart::SeriesKind::Point:
    case chart::SeriesKind::Arrow:
        return TSeriesPointerStyle::psTriangle;
    default:
        return TSeriesPointerStyle::psCircle;
    }
}

// ---- TMSeriesPointer ----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMSeriesPointer)

void TMSeriesPointer::declare(TMClassBuilder<TMSeriesPointer> &c)
{
    using P = TMSeriesPointer;
    c.property("Brush", &P::Brush, subWrapperSetter(&P::Brush))
        .property("Draw3D", [](P &w) { return w.PointerRef().Draw3D(); },
                  [](P &w, bool v) { w.PointerRef().SetDraw3D(v); })
        .property("HorizSize", [](P &w) { return w.PointerRef().HorizSize(); },
                  [](P &w, int v) { w.PointerRef().SetHorizSize(v); })
        .property("InflateMargins", [](P &w) { return w.PointerRef().InflateMargins(); },
                  [](P &w, bool v) { w.PointerRef().SetInflateMargins(v); })
        .property("Pen", &P::Pen, subWrapperSetter(&P::Pen))
        .property("Style", [](P &w) { return asEnum<TSeriesPointerStyle>(w.PointerRef().Style()); },
                  [](P &w, TSeriesPointerStyle v) { w.PointerRef().SetStyle(asEnum<chart::PointerStyle>(v)); })
        .property("VertSize", [](P &w) { return w.PointerRef().VertSize(); },
                  [](P &w, int v) { w.PointerRef().SetVertSize(v); })
        .property("Visible", [](P &w) { return w.PointerRef().Visible(); },
                  [](P &w, bool v) { w.PointerRef().SetVisible(v); })
        .method("ChangeHorizSize", [](P &w, const TMArgs &a) { w.PointerRef().SetHorizSize(a.Int(1)); })
        .method("ChangeStyle", [](P &w, const TMArgs &a) {
            w.PointerRef().SetStyle(asEnum<chart::PointerStyle>(TextToPointerStyle(a.Bytes(1))));
        })
        .method("ChangeVertSize", [](P &w, const TMArgs &a) { w.PointerRef().SetVertSize(a.Int(1)); });
}

TMSeriesPointer::TMSeriesPointer(QObject *owner) : TMComponent(owner)
{
    auto *own = new TSeriesPointer();
    SetWrappedObject(own, Ownership::Owned);
    FBrush = createWrapper<TMChartBrush>(this);
    FPen = createWrapper<TMChartPen>(this);
    attachParts(own);
}

void TMSeriesPointer::attachParts(TSeriesPointer *pointer)
{
    FBrush->AttachBrush(chartBrushObject(pointer->Brush()));
    FPen->Attach(pointer->Pen());
}

void TMSeriesPointer::Attach(TSeriesPointer *pointer)
{
    attachChartPart(*this, pointer, FAttached, [this](TSeriesPointer *p) { attachParts(p); });
}

// ---- TMPieOtherSlice ----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPieOtherSlice)

void TMPieOtherSlice::declare(TMClassBuilder<TMPieOtherSlice> &c)
{
    using O = TMPieOtherSlice;
    c.property("Style", [](O &w) { return asEnum<TPieOtherStyle>(w.SliceRef().Style()); },
               [](O &w, TPieOtherStyle v) { w.SliceRef().SetStyle(asEnum<chart::PieOtherStyle>(v)); })
        .property("Text", [](O &w) { return w.SliceRef().Text(); },
                  [](O &w, const QString &v) { w.SliceRef().SetText(v); })
        .property("Value", [](O &w) { return w.SliceRef().Value(); },
                  [](O &w, double v) { w.SliceRef().SetValue(v); });
}

TMPieOtherSlice::TMPieOtherSlice(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new TPieOtherSlice(), Ownership::Owned);
}

void TMPieOtherSlice::Attach(TPieOtherSlice *slice)
{
    attachChartPart(*this, slice, FAttached, [](TPieOtherSlice *) {});
}

// ---- TMCustomSeries -----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMCustomSeries)

void TMCustomSeries::declare(TMClassBuilder<TMCustomSeries> &c)
{
    using C = TMCustomSeries;
    c.property("HorizAxis", [](C &w) { return asEnum<THorizAxis>(w.CustomSeriesRef().HorizAxis()); },
               [](C &w, THorizAxis v) { w.CustomSeriesRef().SetHorizAxis(asEnum<chart::HorizAxis>(v)); })
        .property("Pointer", &C::Pointer)
        .property("InvertedStairs", [](C &w) { return w.CustomSeriesRef().InvertedStairs(); },
                  [](C &w, bool v) { w.CustomSeriesRef().SetInvertedStairs(v); })
        .property("Stairs", [](C &w) { return w.CustomSeriesRef().Stairs(); },
                  [](C &w, bool v) { w.CustomSeriesRef().SetStairs(v); })
        .property("LinePen", &C::LinePen, subWrapperSetter(&C::LinePen))
        .property("DrawArea", [](C &w) { return w.CustomSeriesRef().DrawArea(); },
                  [](C &w, bool v) { w.CustomSeriesRef().SetDrawArea(v); })
        .property("AreaBrush", [](C &w) { return asEnum<TBrushStyle>(w.CustomSeriesRef().AreaBrush()); },
                  [](C &w, TBrushStyle v) { w.CustomSeriesRef().SetAreaBrush(asEnum<chart::BrushStyle>(v)); })
        .property("LineBrush", [](C &w) { return asEnum<TBrushStyle>(w.CustomSeriesRef().LineBrush()); },
                  [](C &w, TBrushStyle v) { w.CustomSeriesRef().SetLineBrush(asEnum<chart::BrushStyle>(v)); })
        .property("AreaColor", [](C &w) { return int(w.CustomSeriesRef().AreaColor()); },
                  [](C &w, int v) { w.CustomSeriesRef().SetAreaColor(v); })
        .property("AreaLinesPen", &C::AreaLinesPen, subWrapperSetter(&C::AreaLinesPen))
        .event("OnClickPointer")
        .event("OnGetPointerStyle");
}

TMCustomSeries::TMCustomSeries(QObject *owner) : TMChartSeries(owner)
{
    FPointer = createWrapper<TMSeriesPointer>(this);
    FAreaLinesPen = createWrapper<TMChartPen>(this);
    FLinePen = createWrapper<TMChartPen>(this);
}

TCustomSeries &TMCustomSeries::CustomSeriesRef() const
{
    auto *series = qobject_cast<TCustomSeries *>(ChartSeries());
    if (!series)
        throw EVentilException(QStringLiteral("The series is gone"));
    return *series;
}

void TMCustomSeries::BindEvents()
{
    TMChartSeries::BindEvents();
    TCustomSeries &series = CustomSeriesRef();
    QObject::connect(&series, &TCustomSeries::getPointerStyle, this,
                     [this](int index, chart::PointerStyle &style) { style = DoGetPointerStyle(index); });
    QObject::connect(&series, &TCustomSeries::clickPointer, this,
                     [this](int index, int x, int y) { DoClickPointer(index, x, y); });
    FPointer->Attach(series.Pointer());
    FAreaLinesPen->Attach(series.AreaLinesPen());
    FLinePen->Attach(series.LinePen());
}

chart::PointerStyle TMCustomSeries::DoGetPointerStyle(int index)
{
    const chart::SeriesKind kind = CustomSeriesRef().kind();
    if (!OnEvent)
        return asEnum<chart::PointerStyle>(ResolvePointerStyle(false, QByteArray(), kind));
    const TMEventReply reply = FireReadEvent(QStringLiteral("OnGetPointerStyle"), {index});
    return asEnum<chart::PointerStyle>(ResolvePointerStyle(true, reply.Result(), kind));
}

void TMCustomSeries::DoClickPointer(int index, int x, int y)
{
    FireEvent(QStringLiteral("OnClickPointer"), {index, x, y});
}

// ---- Line, area, point --------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMLineSeries)
void TMLineSeries::declare(TMClassBuilder<TMLineSeries> &) {}

TMLineSeries::TMLineSeries(QObject *owner) : TMCustomSeries(owner)
{
    takeSeries(new TLineSeries(), Ownership::Owned);
}

KORVEL_DEFINE_WRAPPER(TMAreaSeries)

void TMAreaSeries::declare(TMClassBuilder<TMAreaSeries> &c)
{
    c.property("MultiArea", [](TMAreaSeries &w) { return asEnum<TMultiArea>(w.AreaRef().MultiArea()); },
               [](TMAreaSeries &w, TMultiArea v) { w.AreaRef().SetMultiArea(asEnum<chart::MultiArea>(v)); })
        .method("GetOriginPos", [](TMAreaSeries &w, const TMArgs &a) { return w.AreaRef().GetOriginPos(a.Int(1)); });
}

TMAreaSeries::TMAreaSeries(QObject *owner) : TMCustomSeries(owner)
{
    takeSeries(new TAreaSeries(), Ownership::Owned);
}

KORVEL_DEFINE_WRAPPER(TMPointSeries)
void TMPointSeries::declare(TMClassBuilder<TMPointSeries> &) {}

TMPointSeries::TMPointSeries(QObject *owner) : TMCustomSeries(owner)
{
    takeSeries(new TPointSeries(), Ownership::Owned);
}

TMPointSeries::TMPointSeries(QObject *owner, NoSeries) : TMCustomSeries(owner) {}

// ---- Arrow, Gantt, bubble -----------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMArrowSeries)

void TMArrowSeries::declare(TMClassBuilder<TMArrowSeries> &c)
{
    using A = TMArrowSeries;
    c.property("ArrowHeight", [](A &w) { return w.ArrowRef().ArrowHeight(); },
               [](A &w, int v) { w.ArrowRef().SetArrowHeight(v); })
        .property("ArrowWidth", [](A &w) { return w.ArrowRef().ArrowWidth(); },
                  [](A &w, int v) { w.ArrowRef().SetArrowWidth(v); })
        .property("EndXValues", &A::EndXValues)
        .property("EndYValues", &A::EndYValues)
        .property("StartXValues", &A::StartXValues)
        .property("StartYValues", &A::StartYValues)
        .method("AddArrow", [](A &w, const TMArgs &a) {
            return w.ArrowRef().AddArrow(a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Text(5), ColorArg(a, 6));
        });
}

TMArrowSeries::TMArrowSeries(QObject *owner) : TMPointSeries(owner, NoSeries())
{
    FEndX = createWrapper<TMChartValueList>(this);
    FEndY = createWrapper<TMChartValueList>(this);
    FStartX = createWrapper<TMChartValueList>(this);
    FStartY = createWrapper<TMChartValueList>(this);
    takeSeries(new TArrowSeries(), Ownership::Owned);
}

void TMArrowSeries::BindEvents()
{
    TMPointSeries::BindEvents();
    TArrowSeries &series = ArrowRef();
    FEndX->Attach(series.EndXValues());
    FEndY->Attach(series.EndYValues());
    FStartX->Attach(series.StartXValues());
    FStartY->Attach(series.StartYValues());
}

KORVEL_DEFINE_WRAPPER(TMGanttSeries)

void TMGanttSeries::declare(TMClassBuilder<TMGanttSeries> &c)
{
    using G = TMGanttSeries;
    c.property("ConnectingPen", &G::ConnectingPen, subWrapperSetter(&G::ConnectingPen))
        .property("StartValues", &G::StartValues)
        .property("EndValues", &G::EndValues)
        .property("NextTask", &G::NextTask)
        .method("AddGantt", [](G &w, const TMArgs &a) {
            return w.GanttRef().AddGantt(a.Float(1), a.Float(2), a.Float(3), a.Text(4));
        });
}

TMGanttSeries::TMGanttSeries(QObject *owner) : TMPointSeries(owner, NoSeries())
{
    FConnectingPen = createWrapper<TMChartPen>(this);
    FStart = createWrapper<TMChartValueList>(this);
    FEnd = createWrapper<TMChartValueList>(this);
    FNext = createWrapper<TMChartValueList>(this);
    takeSeries(new TGanttSeries(), Ownership::Owned);
}

void TMGanttSeries::BindEvents()
{
    TMPointSeries::BindEvents();
    TGanttSeries &series = GanttRef();
    FConnectingPen->Attach(series.ConnectingPen());
    FStart->Attach(series.StartValues());
    FEnd->Attach(series.EndValues());
    FNext->Attach(series.NextTask());
}

KORVEL_DEFINE_WRAPPER(TMBubbleSeries)

void TMBubbleSeries::declare(TMClassBuilder<TMBubbleSeries> &c)
{
    using B = TMBubbleSeries;
    c.property("RadiusValues", &B::RadiusValues)
        .property("Squared", [](B &w) { return w.BubbleRef().Squared(); },
                  [](B &w, bool v) { w.BubbleRef().SetSquared(v); })
        .method("AddBubble", [](B &w, const TMArgs &a) {
            return w.BubbleRef().AddBubble(a.Float(1), a.Float(2), a.Float(3), a.Text(4), ColorArg(a, 5));
        });
}

TMBubbleSeries::TMBubbleSeries(QObject *owner) : TMPointSeries(owner, NoSeries())
{
    FRadius = createWrapper<TMChartValueList>(this);
    takeSeries(new TBubbleSeries(), Ownership::Owned);
}

void TMBubbleSeries::BindEvents()
{
    TMPointSeries::BindEvents();
    FRadius->Attach(BubbleRef().RadiusValues());
}

// ---- Bars ---------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMCustomBarSeries)

void TMCustomBarSeries::declare(TMClassBuilder<TMCustomBarSeries> &c)
{
    using B = TMCustomBarSeries;
    c.property("AutoMarkPosition", [](B &w) { return w.BarRef().AutoMarkPosition(); },
               [](B &w, bool v) { w.BarRef().SetAutoMarkPosition(v); })
        .property("BarBrush", &B::BarBrush, subWrapperSetter(&B::BarBrush))
        .property("BarPen", &B::BarPen, subWrapperSetter(&B::BarPen))
        .property("BarStyle", [](B &w) { return asEnum<TBarStyle>(w.BarRef().BarStyle()); },
                  [](B &w, TBarStyle v) { w.BarRef().SetBarStyle(asEnum<chart::BarStyle>(v)); })
        .property("BarWidthPercent", [](B &w) { return w.BarRef().BarWidthPercent(); },
                  [](B &w, int v) { w.BarRef().SetBarWidthPercent(v); })
        .property("Dark3D", [](B &w) { return w.BarRef().Dark3D(); }, [](B &w, bool v) { w.BarRef().SetDark3D(v); })
        .property("MultiBar", [](B &w) { return asEnum<TMultiBar>(w.BarRef().MultiBar()); },
                  [](B &w, TMultiBar v) { w.BarRef().SetMultiBar(asEnum<chart::MultiBar>(v)); })
        .property("OffsetPercent", [](B &w) { return w.BarRef().OffsetPercent(); },
                  [](B &w, int v) { w.BarRef().SetOffsetPercent(v); })
        .property("SideMargins", [](B &w) { return w.BarRef().SideMargins(); },
                  [](B &w, bool v) { w.BarRef().SetSideMargins(v); })
        .property("UseYOrigin", [](B &w) { return w.BarRef().UseYOrigin(); },
                  [](B &w, bool v) { w.BarRef().SetUseYOrigin(v); })
        .property("YOrigin", [](B &w) { return w.BarRef().YOrigin(); }, [](B &w, double v) { w.BarRef().SetYOrigin(v); })
        .event("OnGetBarStyle")
        .method("ApplyBarOffset", [](B &w, const TMArgs &a) { return w.BarRef().ApplyBarOffset(a.Int(1)); });
}

TMCustomBarSeries::TMCustomBarSeries(QObject *owner) : TMChartSeries(owner)
{
    FBarBrush = createWrapper<TMChartBrush>(this);
    FBarPen = createWrapper<TMChartPen>(this);
}

TCustomBarSeries &TMCustomBarSeries::BarRef() const
{
    auto *series = qobject_cast<TCustomBarSeries *>(ChartSeries());
    if (!series)
        throw EVentilException(QStringLiteral("The series is gone"));
    return *series;
}

void TMCustomBarSeries::BindEvents()
{
    TMChartSeries::BindEvents();
    TCustomBarSeries &series = BarRef();
    QObject::connect(&series, &TCustomBarSeries::getBarStyle, this,
                     [this](int index, chart::BarStyle &style) { style = DoGetBarStyle(index, style); });
    FBarBrush->AttachBrush(chartBrushObject(series.BarBrush()));
    FBarPen->Attach(series.BarPen());
}

chart::BarStyle TMCustomBarSeries::DoGetBarStyle(int index, chart::BarStyle style)
{
    const TMEventReply reply =
        FireEvent(QStringLiteral("OnGetBarStyle"), {index, BarStyleToText(asEnum<TBarStyle>(style))});
    return asEnum<chart::BarStyle>(TextToBarStyle(reply.Bytes(3)));
}

namespace mserieskinds_p {
namespace {

template <typename W>
void declareBarKind(TMClassBuilder<W> &c, const char *sizeName)
{
    c.property(sizeName, [](W &w) { return w.BarRef().CustomBarSize(); },
               [](W &w, int v) { w.BarRef().SetCustomBarSize(v); })
        .method("AddBar", [](W &w, const TMArgs &a) {
            return w.BarRef().AddBar(a.Float(1), a.Text(2), ColorArg(a, 3));
        })
        .method("GetOriginPos", [](W &w, const TMArgs &a) { return w.BarRef().GetOriginPos(a.Int(1)); });
}

} // namespace
} // namespace mserieskinds_p

KORVEL_DEFINE_WRAPPER(TMBarSeries)

void TMBarSeries::declare(TMClassBuilder<TMBarSeries> &c)
{
    mserieskinds_p::declareBarKind(c, "CustomBarWidth");
}

TMBarSeries::TMBarSeries(QObject *owner) : TMCustomBarSeries(owner)
{
    // The bars belong to the wrapper's owner (the chart) and stay there when the wrapper goes.
    takeSeries(new TBarSeries(owner), owner ? Ownership::Adopted : Ownership::Owned);
}

KORVEL_DEFINE_WRAPPER(TMHorizBarSeries)

void TMHorizBarSeries::declare(TMClassBuilder<TMHorizBarSeries> &c)
{
    mserieskinds_p::declareBarKind(c, "CustomBarHeight");
}

TMHorizBarSeries::TMHorizBarSeries(QObject *owner) : TMCustomBarSeries(owner)
{
    takeSeries(new THorizBarSeries(), Ownership::Owned);
}

// ---- Pie ----------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPieSeries)

void TMPieSeries::declare(TMClassBuilder<TMPieSeries> &c)
{
    using P = TMPieSeries;
    auto ignored = [](P &, int) {};
#define KORVEL_PIE_INT(Name)                                                                       \
    property(#Name, [](P &w) { return w.PieRef().Name(); }, [](P &w, int v) { w.PieRef().Set##Name(v); })
#define KORVEL_PIE_BOOL(Name)                                                                      \
    property(#Name, [](P &w) { return w.PieRef().Name(); }, [](P &w, bool v) { w.PieRef().Set##Name(v); })
    c.property("OtherSlice", &P::OtherSlice)
        .property("PiePen", &P::PiePen, subWrapperSetter(&P::PiePen))
        .property("PieValues", &P::PieValues)
        .KORVEL_PIE_BOOL(Circled)
        .KORVEL_PIE_BOOL(Dark3D)
        .KORVEL_PIE_BOOL(UsePatterns)
        .KORVEL_PIE_INT(CustomXRadius)
        .KORVEL_PIE_INT(CustomYRadius)
        .KORVEL_PIE_INT(RotationAngle)
        .KORVEL_PIE_INT(ExplodeBiggest)
        .property("CircleBackColor", [](P &w) { return int(w.PieRef().CircleBackColor()); },
                  [](P &w, int v) { w.PieRef().SetCircleBackColor(v); })
        // Where the last layout put the circle: written by the layout, not by the server.
        .property("CircleXCenter", [](P &w) { return w.PieRef().CircleXCenter(); }, ignored)
        .property("CircleYCenter", [](P &w) { return w.PieRef().CircleYCenter(); }, ignored)
        .property("CircleWidth", [](P &w) { return w.PieRef().CircleWidth(); }, ignored)
        .property("CircleHeight", [](P &w) { return w.PieRef().CircleHeight(); }, ignored)
        .property("XRadius", [](P &w) { return w.PieRef().XRadius(); }, ignored)
        .property("YRadius", [](P &w) { return w.PieRef().YRadius(); }, ignored)
        .method("Rotate", [](P &w, const TMArgs &a) { w.PieRef().Rotate(a.Int(1)); })
        .method("GetExplodedSlice", [](P &w, const TMArgs &a) { return w.PieRef().GetExplodedSlice(a.Int(1)); })
        .method("SetExplodedSlice", [](P &w, const TMArgs &a) { w.PieRef().SetExplodedSlice(a.Int(1), a.Int(2)); });
#undef KORVEL_PIE_INT
#undef KORVEL_PIE_BOOL
}

TMPieSeries::TMPieSeries(QObject *owner) : TMChartSeries(owner)
{
    FOtherSlice = createWrapper<TMPieOtherSlice>(this);
    FPiePen = createWrapper<TMChartPen>(this);
    FPieValues = createWrapper<TMChartValueList>(this);
    // On a chart the pie belongs to the chart and stays there when the wrapper goes.
    if (auto *chart = qobject_cast<TCustomChart *>(owner))
        takeSeries(new TPieSeries(chart), Ownership::Adopted);
    else
        takeSeries(new TPieSeries(), Ownership::Owned);
}

void TMPieSeries::BindEvents()
{
    TMChartSeries::BindEvents();
    TPieSeries &series = PieRef();
    FPiePen->Attach(series.PiePen());
    FPieValues->Attach(series.PieValues());
    FOtherSlice->Attach(series.OtherSlice());
}

// ---- Shape --------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartShape)

void TMChartShape::declare(TMClassBuilder<TMChartShape> &c)
{
    using S = TMChartShape;
#define KORVEL_SHAPE_DOUBLE(Name)                                                                  \
    property(#Name, [](S &w) { return w.ShapeRef().Name(); }, [](S &w, double v) { w.ShapeRef().Set##Name(v); })
    c.property("Brush", &S::Brush, subWrapperSetter(&S::Brush))
        .property("Font", &S::Font, subWrapperSetter(&S::Font))
        .property("Text", &S::Text, [](S &w, TMStrings *v) {
            // Another string list's lines are copied; its own handle written back changes nothing.
            if (v && v != w.Text() && v->Strings())
                w.Text()->List().assign(*v->Strings());
        })
        .property("Pen", &S::Pen, subWrapperSetter(&S::Pen))
        .property("Alignment", [](S &w) { return asEnum<TAlignment>(w.ShapeRef().Alignment()); },
                  [](S &w, TAlignment v) { w.ShapeRef().SetAlignment(asEnum<chart::Alignment>(v)); })
        .property("RoundRectangle", [](S &w) { return w.ShapeRef().RoundRectangle(); },
                  [](S &w, bool v) { w.ShapeRef().SetRoundRectangle(v); })
        .property("Transparent", [](S &w) { return w.ShapeRef().Transparent(); },
                  [](S &w, bool v) { w.ShapeRef().SetTransparent(v); })
        .property("Style", [](S &w) { return asEnum<TChartShapeStyle>(w.ShapeRef().ShapeStyle()); },
                  [](S &w, TChartShapeStyle v) { w.ShapeRef().SetShapeStyle(asEnum<chart::ShapeStyle>(v)); })
        .property("XYStyle", [](S &w) { return asEnum<TChartShapeXYStyle>(w.ShapeRef().XYStyle()); },
                  [](S &w, TChartShapeXYStyle v) { w.ShapeRef().SetXYStyle(asEnum<chart::ShapeXYStyle>(v)); })
        .KORVEL_SHAPE_DOUBLE(X0)
        .KORVEL_SHAPE_DOUBLE(X1)
        .KORVEL_SHAPE_DOUBLE(Y0)
        .KORVEL_SHAPE_DOUBLE(Y1)
        .property("Bounds", [](S &w) { return RectToList(w.ShapeRef().Bounds()); },
                  [](S &w, const QByteArray &v) { w.ShapeRef().SetBounds(ListToRect(v)); });
#undef KORVEL_SHAPE_DOUBLE
}

TMChartShape::TMChartShape(QObject *owner) : TMChartSeries(owner)
{
    FBrush = createWrapper<TMChartBrush>(this);
    FFont = createWrapper<TMFont>(this);
    FText = createWrapper<TMStrings>(this);
    FPen = createWrapper<TMChartPen>(this);
    takeSeries(new TChartShape(), Ownership::Owned);
}

void TMChartShape::BindEvents()
{
    TMChartSeries::BindEvents();
    TChartShape &shape = ShapeRef();
    FBrush->AttachBrush(chartBrushObject(shape.Brush()));
    FFont->AttachFont(chartFontObject(shape.Font()));
    QPointer<TChartShape> lines(&shape);
    FText->AttachStrings(chartLinesObject(
        &shape, [lines] { return lines ? lines->Text() : QStringList(); },
        [lines](const QStringList &text) {
            if (lines)
                lines->SetText(text);
        }));
    FPen->Attach(shape.Pen());
}

// ---- Fast line ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFastLineSeries)

void TMFastLineSeries::declare(TMClassBuilder<TMFastLineSeries> &c)
{
    c.property("LinePen", &TMFastLineSeries::LinePen, subWrapperSetter(&TMFastLineSeries::LinePen));
}

TMFastLineSeries::TMFastLineSeries(QObject *owner) : TMChartSeries(owner)
{
    FLinePen = createWrapper<TMChartPen>(this);
    takeSeries(new TFastLineSeries(), Ownership::Owned);
}

void TMFastLineSeries::BindEvents()
{
    TMChartSeries::BindEvents();
    FLinePen->Attach(static_cast<TFastLineSeries &>(ChartSeriesRef()).LinePen());
}
