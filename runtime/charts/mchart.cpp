#include "runtime/charts/mchart.h"

#include "runtime/charts/chartbridges.h"
#include "runtime/charts/chartlinks.h"
#include "runtime/charts/mchartseries.h"
#include "runtime/charts/mserieskinds.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/printerobject.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

namespace mchart_p {
namespace {

// An A4 page at the canvas's 96 units per inch, for the print rectangle without a printer.
const QRect defaultPage(0, 0, 794, 1123);

} // namespace
} // namespace mchart_p

KORVEL_DEFINE_WRAPPER(TMChart)

void TMChart::declare(TMClassBuilder<TMChart> &c)
{
    using W = TMChart;
#define KORVEL_CHART_BOOL(Name, Setting)                                                           \
    property(Name, [](W &w) { return w.ChartRef().Setting(); }, [](W &w, bool v) { w.ChartRef().Set##Setting(v); })
#define KORVEL_CHART_INT(Name, Setting)                                                            \
    property(Name, [](W &w) { return int(w.ChartRef().Setting()); }, [](W &w, int v) { w.ChartRef().Set##Setting(v); })
    c.property("BackWall", &W::BackWall)
        .property("BottomWall", &W::BottomWall)
        .property("LeftWall", &W::LeftWall)
        .property("DepthAxis", &W::DepthAxis)
        .property("BottomAxis", &W::BottomAxis)
        .property("LeftAxis", &W::LeftAxis)
        .property("TopAxis", &W::TopAxis)
        .property("RightAxis", &W::RightAxis)
        .property("BackImage", &W::BackImage)
        .property("Foot", &W::Foot)
        .property("Frame", &W::Frame)
        .property("Gradient", &W::Gradient)
        .property("Title", &W::Title)
        .property("Legend", &W::Legend)
        .property("View3DOptions", &W::View3DOptions)
        .property("AllowPanning", [](W &w) { return asEnum<TPanningMode>(w.ChartRef().AllowPanning()); },
                  [](W &w, TPanningMode v) { w.ChartRef().SetAllowPanning(asEnum<chart::PanningMode>(v)); })
        .KORVEL_CHART_BOOL("AllowZoom", AllowZoom)
        .KORVEL_CHART_BOOL("AnimatedZoom", AnimatedZoom)
        .KORVEL_CHART_INT("AnimatedZoomSteps", AnimatedZoomSteps)
        .KORVEL_CHART_BOOL("BackImageInside", BackImageInside)
        .property("BackImageMode", [](W &w) { return asEnum<TTeeBackImageMode>(w.ChartRef().BackImageMode()); },
                  [](W &w, TTeeBackImageMode v) { w.ChartRef().SetBackImageMode(asEnum<chart::BackImageMode>(v)); })
        .KORVEL_CHART_INT("MarginBottom", MarginBottom)
        .KORVEL_CHART_INT("MarginLeft", MarginLeft)
        .KORVEL_CHART_INT("MarginRight", MarginRight)
        .KORVEL_CHART_INT("MarginTop", MarginTop)
        .property("BorderStyle", [](W &w) { return asEnum<TBorderStyle>(w.ChartRef().BorderStyle()); },
                  [](W &w, TBorderStyle v) { w.ChartRef().SetBorderStyle(asEnum<chart::BorderStyle>(v)); })
        .KORVEL_CHART_BOOL("AxisVisible", AxisVisible)
        .KORVEL_CHART_INT("BackColor", BackColor)
        .KORVEL_CHART_INT("Chart3DPercent", Chart3DPercent)
        .KORVEL_CHART_BOOL("ClipPoints", ClipPoints)
        .KORVEL_CHART_INT("MaxPointsPerPage", MaxPointsPerPage)
        .KORVEL_CHART_BOOL("Monochrome", Monochrome)
        .KORVEL_CHART_INT("Page", Page)
        .KORVEL_CHART_BOOL("ScaleLastPage", ScaleLastPage)
        .KORVEL_CHART_BOOL("View3D", View3D)
        .KORVEL_CHART_BOOL("View3dWalls", View3DWalls)
        .event("OnAfterDraw")
        .event("OnAllowScroll")
        .event("OnClickAxis")
        .event("OnClickBackground")
        .event("OnClickLegend")
        .event("OnClickSeries")
        .event("OnGetAxisLabel")
        .event("OnGetLegendPos")
        .event("OnGetLegendRect")
        .event("OnGetLegendText")
        .event("OnGetNextAxisLabel")
        .event("OnPageChange")
        .event("OnScroll")
        .event("OnUndoZoom")
        .event("OnZoom")
        .method("ActiveSeriesLegend", [](W &w, const TMArgs &a) {
            return SeriesOref(w.ChartRef().ActiveSeriesLegend(a.Int(1)));
        })
        .method("AddSeries", [](W &w, const TMArgs &a) { w.ChartRef().AddSeries(&seriesArg(a, 1)); })
        // The point and the part found come back as the result: $LIST(point, clicked part).
        .method("CalcClickedPart", [](W &w, const TMArgs &a) {
            const QPoint point = a.Point(1);
            const ChartClickedPart part = w.ChartRef().CalcClickedPart(point, ListToClickedPart(a.Bytes(2)));
            return TCacheList::Build({PointToList(point), ClickedPartToList(part)});
        })
        .method("ChartPrintRect", [](W &w) { return RectToList(w.ChartRef().ChartPrintRect(printerPage())); })
        .method("ChartXCenter", [](W &w) {
            w.ChartRef().ensureLayout();
            return w.ChartRef().ChartXCenter();
        })
        .method("ChartYCenter", [](W &w) {
            w.ChartRef().ensureLayout();
            return w.ChartRef().ChartYCenter();
        })
        .method("CheckDataSource", [](W &, const TMArgs &a) { seriesArg(a, 1); })
        .method("CopyToClipboardBitmap", [](W &w) { w.ChartRef().CopyToClipboardBitmap(); })
        .method("CopyToClipboardMetafile", [](W &w, const TMArgs &a) { w.ChartRef().CopyToClipboardMetafile(a.Bool(1)); })
        .method("ExchangeSeries", [](W &w, const TMArgs &a) { w.ChartRef().ExchangeSeries(a.Int(1), a.Int(2)); })
        .method("IsFreeSeriesColor", [](W &w, const TMArgs &a) {
            return w.ChartRef().IsFreeSeriesColor(a.Int(1), a.Bool(2));
        })
        .method("IsScreenHighColor", [](W &w) { return w.ChartRef().IsScreenHighColor(); })
        .method("NextPage", [](W &w) { w.ChartRef().NextPage(); })
        .method("NumPages", [](W &w) { return w.ChartRef().NumPages(); })
        .method("PreviousPage", [](W &w) { w.ChartRef().PreviousPage(); })
        .method("Print", [](W &w) { w.printInto(w.ChartRef().ChartPrintRect(printerPage()), true); })
        .method("PrintPartial", [](W &w, const TMArgs &a) { w.printInto(a.Rect(1), false); })
        .method("PrintRect", [](W &w, const TMArgs &a) { w.printInto(a.Rect(1), true); })
        .method("RemoveAllSeries", [](W &w) { w.ChartRef().RemoveAllSeries(); })
        .method("RemoveSeries", [](W &w, const TMArgs &a) { w.ChartRef().RemoveSeries(&seriesArg(a, 1)); })
        .method("SeriesCount", [](W &w) { return w.ChartRef().SeriesCount(); })
        .method("SeriesDown", [](W &w, const TMArgs &a) { w.ChartRef().SeriesDown(&seriesArg(a, 1)); })
        .method("SeriesUp", [](W &w, const TMArgs &a) { w.ChartRef().SeriesUp(&seriesArg(a, 1)); })
        .method("GetSeries", [](W &w, const TMArgs &a) { return SeriesOref(w.ChartRef().Series(a.Int(1))); })
        .method("UndoZoom", [](W &w) { w.ChartRef().UndoZoom(); })
        .method("ZoomPercent", [](W &w, const TMArgs &a) { w.ChartRef().ZoomPercent(a.Float(1)); })
        .method("ZoomRect", [](W &w, const TMArgs &a) { w.ChartRef().ZoomRect(a.Rect(1)); });
#undef KORVEL_CHART_BOOL
#undef KORVEL_CHART_INT
}

TMChart::TMChart(QObject *owner) : TMWinControl(owner)
{
    SetControl(new MChart(), owner);
    FBottomAxis = createWrapper<TMChartAxis>(this);
    FLeftAxis = createWrapper<TMChartAxis>(this);
    FTopAxis = createWrapper<TMChartAxis>(this);
    FRightAxis = createWrapper<TMChartAxis>(this);
    FBackImage = createWrapper<TMBitmap>(this);
    FFoot = createWrapper<TMChartTitle>(this);
    FFrame = createWrapper<TMChartPen>(this);
    FGradient = createWrapper<TMChartGradient>(this);
    FTitle = createWrapper<TMChartTitle>(this);
    FLegend = createWrapper<TMChartLegend>(this);
    FView3DOptions = createWrapper<TMView3DOptions>(this);
    FBackWall = createWrapper<TMChartWall>(this);
    FBottomWall = createWrapper<TMChartWall>(this);
    FLeftWall = createWrapper<TMChartWall>(this);
    FDepthAxis = createWrapper<TMChartAxis>(this);
}

void TMChart::BindEvents()
{
    TMWinControl::BindEvents();
    MChart *chart = Chart();
    if (!chart)
        return;
    FBackWall->Attach(chart->BackWall());
    FBottomWall->Attach(chart->BottomWall());
    FLeftWall->Attach(chart->LeftWall());
    FBottomAxis->Attach(chart->BottomAxis());
    FLeftAxis->Attach(chart->LeftAxis());
    FTopAxis->Attach(chart->TopAxis());
    FRightAxis->Attach(chart->RightAxis());
    FDepthAxis->Attach(chart->DepthAxis());
    FBackImage->AttachGraphic(chartBackImage(chart));
    FFoot->Attach(chart->Foot());
    FFrame->Attach(chart->Frame());
    FGradient->Attach(chart->Gradient());
    FTitle->Attach(chart->Title());
    FLegend->Attach(chart->Legend());
    FView3DOptions->Attach(chart->View3DOptions());
    chart->viewport()->installEventFilter(this);

    // The chart's events, hooked once: a rebinding replaces this wrapper's own connections only.
    QObject::disconnect(chart, nullptr, this, nullptr);
    QObject::connect(chart, &TCustomChart::afterDraw, this, [this] { DoAfterDraw(); });
    QObject::connect(chart, &TCustomChart::getAxisLabel, this,
                     [this](TChartAxis *axis, TChartSeries *series, int index, QString &text) {
                         text = DoGetAxisLabel(axis, series, index, text);
                     });
    QObject::connect(chart, &TCustomChart::getLegendText, this,
                     [this](chart::LegendStyle style, int index, QString &text) {
                         text = DoGetLegendText(style, index, text);
                     });
    QObject::connect(chart, &TCustomChart::getNextAxisLabel, this,
                     [this](TChartAxis *axis, int index, double &value, bool &stop) {
                         DoGetNextAxisLabel(axis, index, value, stop);
                     });
    QObject::connect(chart, &TCustomChart::pageChange, this, [this] { FireEvent(QStringLiteral("OnPageChange")); });
    QObject::connect(chart, &TCustomChart::allowScroll, this,
                     [this](TChartAxis *axis, double &minimum, double &maximum, bool &allow) {
                         DoAllowScroll(axis, minimum, maximum, allow);
                     });
    QObject::connect(chart, &TCustomChart::clickAxis, this,
                     [this](TChartAxis *axis, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                            const QPoint &pos) { DoClickAxis(axis, button, modifiers, pos); });
    QObject::connect(chart, &TCustomChart::clickBackground, this,
                     [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos) {
                         DoClickBackground(button, modifiers, pos);
                     });
    QObject::connect(chart, &TCustomChart::clickLegend, this,
                     [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos) {
                         DoClickLegend(button, modifiers, pos);
                     });
    QObject::connect(chart, &TCustomChart::clickSeries, this,
                     [this](TChartSeries *series, int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                            const QPoint &pos) { DoClickSeries(series, index, button, modifiers, pos); });
    QObject::connect(chart, &TCustomChart::getLegendPos, this,
                     [this](int index, int &x, int &y, int &xColor) { DoGetLegendPos(index, x, y, xColor); });
    QObject::connect(chart, &TCustomChart::getLegendRect, this, [this](QRect &rect) { DoGetLegendRect(rect); });
    QObject::connect(chart, &TCustomChart::scroll, this, [this] { FireEvent(QStringLiteral("OnScroll")); });
    QObject::connect(chart, &TCustomChart::undoZoom, this, [this] { FireEvent(QStringLiteral("OnUndoZoom")); });
    QObject::connect(chart, &TCustomChart::zoom, this, [this] { FireEvent(QStringLiteral("OnZoom")); });
}

bool TMChart::eventFilter(QObject *watched, QEvent *event)
{
    MChart *chart = Chart();
    if (chart && watched == chart->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return TMWinControl::eventFilter(chart, event);
        default:
            return false;
        }
    }
    return TMWinControl::eventFilter(watched, event);
}

// ---- Forwarders ---------------------------------------------------------------------------------

void TMChart::DoAfterDraw()
{
    FireEvent(QStringLiteral("OnAfterDraw"));
}

QString TMChart::DoGetAxisLabel(TChartAxis *axis, TChartSeries *series, int valueIndex, const QString &text)
{
    return FireEventAsListed(QStringLiteral("OnGetAxisLabel"), {LinkedOref(axis), SeriesOref(series), valueIndex, text})
        .Text(4);
}

QString TMChart::DoGetLegendText(chart::LegendStyle style, int index, const QString &text)
{
    return FireEvent(QStringLiteral("OnGetLegendText"), {asEnum<TLegendStyle>(style), index, text}).Text(4);
}

void TMChart::DoGetNextAxisLabel(TChartAxis *axis, int labelIndex, double &value, bool &stop)
{
    const TMEventReply reply =
        FireEventAsListed(QStringLiteral("OnGetNextAxisLabel"), {LinkedOref(axis), labelIndex, value, stop});
    value = reply.Float(3);
    stop = reply.Bool(4);
}

void TMChart::DoAllowScroll(TChartAxis *axis, double &minimum, double &maximum, bool &allow)
{
    const TMEventReply reply =
        FireEventAsListed(QStringLiteral("OnAllowScroll"), {LinkedOref(axis), minimum, maximum, allow});
    minimum = reply.Float(2);
    maximum = reply.Float(3);
    allow = reply.Bool(4);
}

void TMChart::DoClickAxis(TChartAxis *axis, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    FireEvent(QStringLiteral("OnClickAxis"), {LinkedOref(axis), chartMouseButton(button),
                                               chartShiftState(button, modifiers), pos.x(), pos.y()});
}

void TMChart::DoClickBackground(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    FireEvent(QStringLiteral("OnClickBackground"),
              {chartMouseButton(button), chartShiftState(button, modifiers), pos.x(), pos.y()});
}

void TMChart::DoClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    FireEvent(QStringLiteral("OnClickLegend"),
              {chartMouseButton(button), chartShiftState(button, modifiers), pos.x(), pos.y()});
}

void TMChart::DoClickSeries(TChartSeries *series, int valueIndex, Qt::MouseButton button,
                            Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    FireEvent(QStringLiteral("OnClickSeries"), {SeriesOref(series), valueIndex, chartMouseButton(button),
                                                 chartShiftState(button, modifiers), pos.x(), pos.y()});
}

void TMChart::DoGetLegendPos(int index, int &x, int &y, int &xColor)
{
    const TMEventReply reply = FireEvent(QStringLiteral("OnGetLegendPos"), {index, x, y, xColor});
    x = reply.Int(3);
    y = reply.Int(4);
    xColor = reply.Int(5);
}

void TMChart::DoGetLegendRect(QRect &rect)
{
    rect = FireEvent(QStringLiteral("OnGetLegendRect"), {rect}).Rect(2);
}

// ---- Text forms ---------------------------------------------------------------------------------

QByteArray TMChart::ClickedPartToList(const ChartClickedPart &part)
{
    return TCacheList::Build({EnumToText(asEnum<TChartClickedPart>(part.part)), part.pointIndex,
                              SeriesOref(part.series.data()), LinkedOref(part.axis.data())});
}

ChartClickedPart TMChart::ListToClickedPart(const QByteArray &list)
{
    ChartClickedPart part;
    const TCacheList elements(list);
    part.part = asEnum<chart::ClickedPart>(TextToEnum(elements.GetPiece(1), TChartClickedPart::cpNone));
    part.pointIndex = ArgToInt(elements.GetPiece(2));
    if (auto *series = dynamic_cast<TMChartSeries *>(HandleRegistry::find(ArgToInt(elements.GetPiece(3)))))
        part.series = series->ChartSeries();
    if (auto *axis = dynamic_cast<TMChartAxis *>(HandleRegistry::find(ArgToInt(elements.GetPiece(4)))))
        part.axis = &axis->AxisRef();
    return part;
}

TChartSeries &TMChart::seriesArg(const TMArgs &args, int element)
{
    auto *wrapper = args.WrapperAs<TMChartSeries>(element);
    TChartSeries *series = wrapper ? wrapper->ChartSeries() : nullptr;
    if (!series)
        throw EVentilException(QStringLiteral("Handle %1 names no series").arg(args.Text(element)));
    return *series;
}

// ---- Printing -----------------------------------------------------------------------------------

QRect TMChart::printerPage()
{
    PrinterObject *printer = PrinterObject::instance();
    if (!printer || printer->PageWidth() <= 0 || printer->PageHeight() <= 0)
        return mchart_p::defaultPage;
    return QRect(0, 0, printer->PageWidth(), printer->PageHeight());
}

void TMChart::printInto(const QRect &target, bool ownJob)
{
    PrinterObject *printer = PrinterObject::instance();
    if (!printer)
        throw EVentilException(QStringLiteral("There is no printer"));
    MChart &chart = ChartRef();
    // A part of a page the server's own job is printing: the job must be running already.
    if (!ownJob && !printer->Printing())
        throw EVentilException(QStringLiteral("Printer is not currently printing"));
    // The canvas takes pictures: the chart goes onto it as one, drawn at four times its size.
    constexpr int scale = 4;
    QImage image(chart.size() * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        chart.printTo(painter, chart.rect());
    }
    GraphicObject picture(GraphicKind::Bitmap);
    picture.setImage(image);
    if (ownJob)
        printer->BeginDoc();
    try {
        printer->canvas()->StretchDraw(target, picture);
    } catch (...) {
        if (ownJob)
            printer->Abort();
        throw;
    }
    if (ownJob)
        printer->EndDoc();
}

// ---- Registration -------------------------------------------------------------------------------

void registerChartWrappers()
{
    RegisterClasses<TMChartLegend, TMChartPen, TMChartHiddenPen, TMChartAxisPen, TMDottedGrayPen, TMDarkGrayPen,
                    TMChartTitle, TMChartAxisTitle, TMChartGradient, TMChartWall, TMChartAxis, TMSeriesMarks,
                    TMChartValueList, TMChartSeries, TMSeriesPointer, TMCustomSeries, TMLineSeries, TMAreaSeries,
                    TMPointSeries, TMCustomBarSeries, TMBarSeries, TMHorizBarSeries, TMPieSeries,
                    TMChartShape, TMFastLineSeries, TMArrowSeries, TMGanttSeries, TMBubbleSeries, TMView3DOptions,
                    TMChart>();
}
