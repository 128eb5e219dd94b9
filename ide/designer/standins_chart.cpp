// The chart's stand-in: the engine's own chart control, holding one series of each series block
// of the design, of the block's kind and filled with sample values. The values live only in the
// stand-in; the design text keeps the series' settings, and the played form gets its points from
// the server. A series added in the series list editor shows at once: the surface builds its
// views anew after every change of the design.

#include "ide/designer/designereditors.h"
#include "ide/designer/standins.h"

#include "platform/chart/chartclasses.h"
#include "platform/chart/mchart.h"
#include "platform/vcl/vclcolors.h"

namespace standinschart_p {
namespace {

bool inheritsSeries(const QString &className)
{
    const TDesignClass *cls = TDesignRegistry::instance().FindClass(className);
    return cls && cls->InheritsFrom(u"TChartSeries");
}

// A series of the block's class; a class the chart cannot make (a base such as TCustomSeries)
// draws as the nearest kind it is or inherits from.
TChartSeries *makeSeries(const QString &className)
{
    registerChartClasses();
    const ChartClassInfo *info = findChartClass(className);
    if (!info || !info->create)
        info = findChartClass(QString::fromLatin1(ChartSeriesKinds().at(ChartSeriesImage(className)).ClassName));
    return info && info->create ? qobject_cast<TChartSeries *>(info->create()) : nullptr;
}

void applyChart(QWidget *view, const TStandInContext &c)
{
    auto *chart = static_cast<MChart *>(view);
    const QStringList title = c.Strings(QStringLiteral("Title.Text"));
    chart->Title()->SetText(title.isEmpty() ? QStringList{QStringLiteral("TChart")} : title);
    chart->Legend()->SetVisible(c.Bool(QStringLiteral("Legend.Visible"), true));
    chart->SetView3D(c.Bool(QStringLiteral("View3D"), true));

    while (chart->SeriesCount() > 0) {
        TChartSeries *old = chart->Series(chart->SeriesCount() - 1);
        chart->RemoveSeries(old);
        delete old;
    }
    QList<const FormObject *> ancestors = c.Ancestors();
    ancestors.append(&c.Block());
    for (const FormObject &block : c.Block().children) {
        if (!inheritsSeries(block.className))
            continue;
        TChartSeries *series = makeSeries(block.className);
        if (!series)
            continue;
        const TStandInContext s(block, ancestors);
        series->setParent(chart);
        series->setObjectName(block.name);
        series->SetTitle(s.Text(QStringLiteral("Title")));
        series->SetActive(s.Bool(QStringLiteral("Active"), true));
        series->SetShowInLegend(s.Bool(QStringLiteral("ShowInLegend"), true));
        if (block.findProperty(QStringLiteral("SeriesColor")))
            series->SetSeriesColor(vcl::QColorToColor(s.Color(QStringLiteral("SeriesColor"))));
        chart->AddSeries(series);
        // A shape's two points are its corners, which it has from the start.
        if (series->kind() != chart::SeriesKind::Shape)
            series->FillSampleValues(DesignSampleCount);
    }
}

} // namespace
} // namespace standinschart_p

void standins::registerChartStandIn(TStandInTable &table)
{
    namespace p = standinschart_p;
    table.Register(QStringLiteral("CChart"), {[](QWidget *parent) { return new MChart(parent); }, p::applyChart, {}, {}});
}
