// 100,000 points added to a line series: through the chart wrapper's "Add" method, as the server
// calls it (each point an encoded argument list, the series' add events sent to a handler that
// answers nothing, then one layout that pushes the points to Qt Charts), against the same points
// appended to a QLineSeries on a QChart directly, and against one replace() of all of them.
// And a pie of twelve slices with marks drawn turned (the chart's own solid) against the same pie
// drawn flat (by Qt Charts).

#include "runtime/charts/mchart.h"
#include "runtime/charts/mserieskinds.h"

#include "core/cachelist.h"
#include "platform/chart/mchart.h"

#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPoints = 100000;

double valueAt(int i)
{
    return 500 + 400 * std::sin(i / 500.0);
}

// The argument lists as the server's "rm" commands carry them.
const std::vector<QByteArray> &addArguments()
{
    static const std::vector<QByteArray> args = [] {
        std::vector<QByteArray> all;
        all.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            all.push_back(TCacheList::Build({valueAt(i)}));
        return all;
    }();
    return args;
}

void BM_WrapperAdd(benchmark::State &state)
{
    const std::vector<QByteArray> &args = addArguments();
    const QString add = QStringLiteral("Add");
    for (auto _ : state) {
        state.PauseTiming();
        QWidget form;
        auto *chart = createWrapper<TMChart>(&form);
        chart->ChartRef().resize(640, 400);
        auto *series = createWrapper<TMLineSeries>(chart->WrappedObject());
        // Bound as the engine binds it, with no server handlers: events go out and come back.
        for (TMComponent *w : std::initializer_list<TMComponent *>{chart, series}) {
            w->OnEvent = [](TMComponent *, const QString &, QByteArray &) {};
            w->OnReadEvent = [](TMComponent *, const QString &, QByteArray &) { return QByteArray(); };
        }
        state.ResumeTiming();
        for (const QByteArray &point : args)
            series->CallMethod(add, point);
        chart->ChartRef().layoutChart();
        state.PauseTiming();
        if (series->ChartSeriesRef().Count() != kPoints)
            state.SkipWithError("the series did not get its points");
        state.ResumeTiming();
    }
}

struct QtChart {
    QtChart()
    {
        view.resize(640, 400);
        view.chart()->addSeries(line);
        view.chart()->addAxis(x, Qt::AlignBottom);
        view.chart()->addAxis(y, Qt::AlignLeft);
        line->attachAxis(x);
        line->attachAxis(y);
        x->setRange(0, kPoints);
        y->setRange(0, 1000);
    }
    QChartView view;
    QLineSeries *line = new QLineSeries();
    QValueAxis *x = new QValueAxis();
    QValueAxis *y = new QValueAxis();
};

void BM_QLineSeriesAppend(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = std::make_unique<QtChart>();
        state.ResumeTiming();
        for (int i = 0; i < kPoints; ++i)
            chart->line->append(i, valueAt(i));
        state.PauseTiming();
        chart.reset();
        state.ResumeTiming();
    }
}

void BM_QLineSeriesReplace(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = std::make_unique<QtChart>();
        state.ResumeTiming();
        QList<QPointF> points;
        points.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            points << QPointF(i, valueAt(i));
        chart->line->replace(points);
        state.PauseTiming();
        chart.reset();
        state.ResumeTiming();
    }
}

// A chart with a pie of twelve slices (one exploded) and their marks, drawn into an image.
void drawPie(benchmark::State &state, bool turned)
{
    MChart chart;
    chart.resize(640, 400);
    auto *pie = new TPieSeries(&chart);
    pie->SetParentChart(&chart);
    pie->Marks()->SetVisible(true);
    for (int i = 0; i < 12; ++i)
        pie->Add(10 + (i * 7) % 23, QStringLiteral("Slice %1").arg(i + 1));
    pie->SetExplodedSlice(2, 15);
    chart.View3DOptions()->SetOrthogonal(!turned);
    chart.View3DOptions()->SetRotation(330);
    chart.View3DOptions()->SetElevation(320);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.render(&painter);
    }
    if (chart.drawsPieSolids() != turned)
        state.SkipWithError("the pie was not drawn the way asked");
}

void BM_PieFlat(benchmark::State &state)
{
    drawPie(state, false);
}

void BM_PieTurned(benchmark::State &state)
{
    drawPie(state, true);
}

} // namespace

BENCHMARK(BM_PieFlat)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PieTurned)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_QLineSeriesAppend)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_QLineSeriesReplace)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WrapperAdd)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerChartWrappers();
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double wrapper = reporter.seconds["BM_WrapperAdd"];
    for (const char *name : {"BM_QLineSeriesAppend", "BM_QLineSeriesReplace"}) {
        const double qt = reporter.seconds[name];
        if (qt > 0 && wrapper > 0)
            std::printf("%d points through the wrapper %.1f ms, %s %.1f ms, ratio %.2f\n", kPoints, wrapper * 1000,
                        name + 3, qt * 1000, wrapper / qt);
    }
    const double flat = reporter.seconds["BM_PieFlat"];
    const double turned = reporter.seconds["BM_PieTurned"];
    if (flat > 0 && turned > 0)
        std::printf("a pie of 12 slices drawn turned %.2f ms, flat (Qt Charts) %.2f ms, ratio %.2f\n", turned * 1000,
                    flat * 1000, turned / flat);
    return 0;
}
