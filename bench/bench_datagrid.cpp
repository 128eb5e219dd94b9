// A data grid scrolled page by page over 10,000 people on the in-process test server: the grid's
// data set is fed by the sample feeder (Sample.PersonFeeder) in event mode and in row mode, so
// every row costs server events (and, in event mode, the nested callbacks that load it). The
// baseline gathers the same rows in one command and reads them in blocks of 1,000 (a reply holds
// at most 32 KB). Printed: the time per
// row of each and the events sent per row.

#include "runtime/data/dbcontrols/dbgrid.h"
#include "runtime/data/dbwrappers/mdataset.h"

#include "bench/benchengine.h"
#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

namespace {

constexpr int kRows = 10000;
constexpr int kWindow = 20;

// The engine with 10,000 people stored.
struct Engine : BenchEngine {
    Engine()
    {
        mcc().Execute(QByteArrayLiteral("k ^Sample.PersonD f i=1:1:") + QByteArray::number(kRows)
                      + QByteArrayLiteral(" s ^Sample.PersonD(i)=$lb(\"\",\"Person \"_i,20+(i#50))"));
    }
};

Engine *engine = nullptr;
// Events sent and rows passed, by mode (0 event mode, 1 row mode).
long long eventsSent[2] = {0, 0};
long long rowsRead[2] = {0, 0};

void scroll(benchmark::State &state, bool rowMode)
{
    TMConnect &mcc = *engine->dm->MCC();
    for (auto _ : state) {
        state.PauseTiming();
        mcc.Execute(QByteArrayLiteral("s DS=##class(%TMDataSet).%New($lb(0,0)),FD=##class(Sample.PersonFeeder).%New() d FD.Attach(DS,")
                    + (rowMode ? "1" : "0") + ')');
        auto *wrapper = dynamic_cast<TMDataSet *>(HandleRegistry::find(mcc.Eval("DS.Address").toInt()));
        TFDataSource source;
        source.SetDataSet(wrapper->DataSet());
        TDBGrid grid;
        grid.SetDefaultRowHeight(20);
        grid.resize(400, 600);
        grid.show();
        grid.resize(400, grid.height() - grid.viewport()->height() + kWindow * 20);
        grid.SetColumns({QStringLiteral("Id=No."), QStringLiteral("Name=Name"), QStringLiteral("Age=Age")});
        grid.SetDataSource(&source);
        auto forward = wrapper->OnEvent;
        long long events = 0;
        wrapper->OnEvent = [&events, forward](TMComponent *sender, const QString &name, QByteArray &args) {
            ++events;
            forward(sender, name, args);
        };
        state.ResumeTiming();
        TFDataSet &ds = *wrapper->DataSet();
        ds.Open();
        int pages = 0;
        while (!ds.Eof() && pages < 2 * kRows / kWindow) {
            ds.MoveBy(kWindow - 1);
            ++pages;
        }
        state.PauseTiming();
        if (!ds.Eof())
            state.SkipWithError("the grid did not reach the end");
        eventsSent[rowMode] += events;
        rowsRead[rowMode] += kRows;
        wrapper->OnEvent = forward;
        mcc.Execute(QByteArrayLiteral("d DS.%Close() k DS,FD"));
        state.ResumeTiming();
    }
}

void BM_GridEventMode(benchmark::State &state)
{
    scroll(state, false);
}

void BM_GridRowMode(benchmark::State &state)
{
    scroll(state, true);
}

void BM_OneCommand(benchmark::State &state)
{
    TMConnect &mcc = *engine->dm->MCC();
    for (auto _ : state) {
        // One command gathers the rows; a reply holds at most 32 KB, so they come back in blocks
        // of 1,000.
        mcc.Execute(QByteArrayLiteral("k R s I=\"\",N=0 f  s I=$o(^Sample.PersonD(I)) q:I=\"\"  s N=N+1,R(N\\1000)=$g(R(N\\1000))_$lb($lb(I,$lg(^Sample.PersonD(I),2),$lg(^Sample.PersonD(I),3)))"));
        qsizetype bytes = 0;
        for (int block = 0; block <= kRows / 1000; ++block)
            bytes += mcc.Eval(QByteArrayLiteral("$g(R(") + QByteArray::number(block) + QByteArrayLiteral("))")).size();
        if (bytes < kRows * 10)
            state.SkipWithError("the rows did not come");
    }
}

} // namespace

BENCHMARK(BM_OneCommand)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_GridEventMode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridRowMode)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Engine running;
    engine = &running;
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double base = reporter.seconds["BM_OneCommand"];
    const char *names[2] = {"BM_GridEventMode", "BM_GridRowMode"};
    for (int mode = 0; mode < 2; ++mode) {
        const double grid = reporter.seconds[names[mode]];
        if (base > 0 && grid > 0 && rowsRead[mode] > 0)
            std::printf("%s: %.1f us per row, %.2f events per row; one command %.2f us per row; ratio %.1f\n",
                        names[mode] + 3, grid * 1e6 / kRows, double(eventsSent[mode]) / double(rowsRead[mode]),
                        base * 1e6 / kRows, grid / base);
    }
    engine = nullptr;
    return 0;
}
