#include "platform/chart/chartclasses.h"

#include "platform/chart/mchart.h"

namespace chartclasses_p {
namespace {

QList<ChartClassInfo> &registry()
{
    static QList<ChartClassInfo> classes;
    return classes;
}

template <typename T>
ChartClassInfo makeClass(const char *name)
{
    return ChartClassInfo{QString::fromLatin1(name), [] { return static_cast<QObject *>(new T()); }};
}

ChartClassInfo baseClass(const char *name)
{
    return ChartClassInfo{QString::fromLatin1(name), nullptr};
}

} // namespace
} // namespace chartclasses_p

void registerChartClasses()
{
    using namespace chartclasses_p;
    QList<ChartClassInfo> &classes = registry();
    if (!classes.isEmpty())
        return;
    classes = {makeClass<TChartLegend>("TChartLegend"),
               makeClass<TChartPen>("TChartPen"),
               makeClass<TChartHiddenPen>("TChartHiddenPen"),
               makeClass<TChartAxisPen>("TChartAxisPen"),
               makeClass<TDottedGrayPen>("TDottedGrayPen"),
               makeClass<TDarkGrayPen>("TDarkGrayPen"),
               makeClass<TChartTitle>("TChartTitle"),
               makeClass<TChartAxisTitle>("TChartAxisTitle"),
               makeClass<TChartGradient>("TChartGradient"),
               makeClass<TChartWall>("TChartWall"),
               makeClass<TChartAxis>("TChartAxis"),
               makeClass<TSeriesMarks>("TSeriesMarks"),
               makeClass<TChartValueList>("TChartValueList"),
               baseClass("TChartSeries"),
               makeClass<TSeriesPointer>("TSeriesPointer"),
               baseClass("TCustomSeries"),
               makeClass<TLineSeries>("TLineSeries"),
               makeClass<TAreaSeries>("TAreaSeries"),
               makeClass<TPointSeries>("TPointSeries"),
               baseClass("TCustomBarSeries"),
               makeClass<TBarSeries>("TBarSeries"),
               makeClass<THorizBarSeries>("THorizBarSeries"),
               makeClass<TPieSeries>("TPieSeries"),
               makeClass<TChartShape>("TChartShape"),
               makeClass<TFastLineSeries>("TFastLineSeries"),
               makeClass<TArrowSeries>("TArrowSeries"),
               makeClass<TGanttSeries>("TGanttSeries"),
               makeClass<TBubbleSeries>("TBubbleSeries"),
               makeClass<TView3DOptions>("TView3DOptions"),
               makeClass<TChart>("TChart")};
}

const ChartClassInfo *findChartClass(QStringView name)
{
    for (const ChartClassInfo &info : chartclasses_p::registry()) {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

const QList<ChartClassInfo> &registeredChartClasses()
{
    return chartclasses_p::registry();
}
