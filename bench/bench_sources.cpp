// The development environment's source views on large data: a routine of 5,000 lines opened in
// a routine tab (one request per line) and a global of 100,000 nodes in the global viewer
// (batches of FetchTimes + 1 subscripts, two or three requests each), in time and round trips,
// beside the same data read with one grouped request (every line or node one group).

#include "bench/benchutil.h"
#include "ide/sources/globalworkspace.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "ide/sources/routineworkspace.h"
#include "ide/sources/tests/fakeworkbench.h"

#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kLines = 5000;
constexpr int kNodes = 100000;

struct Setup {
    Setup()
    {
        server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
        server->store().withLock([](ts::GlobalData &data) {
            data.set("rMAC", {"Big", "0", "0"}, ts::StoredValue{QByteArray::number(kLines), true});
            for (int i = 1; i <= kLines; ++i)
                data.set("rMAC", {"Big", "0", QByteArray::number(i)},
                         ts::StoredValue{" s x(" + QByteArray::number(i) + ")=\"line " + QByteArray::number(i) + "\"", false});
            for (int i = 1; i <= kNodes; ++i)
                data.set("BenchG", {QByteArray::number(i)}, ts::StoredValue{"value " + QByteArray::number(i), false});
        });
        const std::uint16_t port = server->start();
        server->protocol().transcript().setRecording(false);
        connection = std::make_unique<TMConnect>();
        connection->SetServerAddress(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(port);
        connection->SetNameSpace(QStringLiteral("USER"));
        connection->setTimeOutMs(120000);
        connection->SetActive(true);
        workbench = std::make_unique<sourcestest::FakeWorkbench>(connection.get());
        lifecycle = std::make_unique<TObjectLifecycle>(*workbench);
        routines = std::make_unique<TRoutineWorkspace>(*workbench, *lifecycle);
        globals = std::make_unique<TGlobalWorkspace>(*workbench);
    }

    int job() const { return connection->Job().toInt(); }

    // Every line or node of code's loop as one group of one request; answers the groups read.
    long long grouped(const QByteArray &code)
    {
        long long groups = 0;
        connection->OnGroupRead = [&groups](TMConnect *, const QByteArray &, bool &) { ++groups; };
        connection->SetLocal("MCode(\"B\")", "B()\n" + code + "\n q \"\"");
        connection->EvalGroups("$$CallFunc($na(MCode(\"B\")),\"B\")");
        connection->KillLocal("MCode(\"B\")");
        connection->OnGroupRead = nullptr;
        return groups;
    }

    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
    std::unique_ptr<sourcestest::FakeWorkbench> workbench;
    std::unique_ptr<TObjectLifecycle> lifecycle;
    std::unique_ptr<TRoutineWorkspace> routines;
    std::unique_ptr<TGlobalWorkspace> globals;
};

Setup *gSetup = nullptr;
std::map<std::string, double> gRoundTrips;
std::map<std::string, long long> gItems;

void countRoundTrips(const std::string &name, const std::function<long long()> &work)
{
    ts::Transcript &transcript = gSetup->server->protocol().transcript();
    transcript.clear();
    transcript.setRecording(true);
    gItems[name] = work();
    transcript.setRecording(false);
    gRoundTrips[name] = double(transcript.received(gSetup->job()).size());
    transcript.clear();
}

void run(benchmark::State &state, const std::string &name, const std::function<long long()> &work)
{
    countRoundTrips(name, work);
    for (auto _ : state)
        benchmark::DoNotOptimize(work());
    state.counters["round trips"] = gRoundTrips[name];
    state.counters["items"] = double(gItems[name]);
}

long long openRoutine()
{
    TRoutineWorkspace &w = *gSetup->routines;
    TCodeEditor *editor = w.OpenRoutineTab(QStringLiteral("Big.MAC"), true);
    const long long lines = editor ? w.TabEditor(0) ? kLines : 0 : 0;
    w.CloseAllTabs();
    return lines;
}

long long routineGrouped()
{
    return gSetup->grouped(" n i f i=1:1:^rMAC(\"Big\",0,0) d SendGroup^%ZQRVXD(^rMAC(\"Big\",0,i))");
}

// The viewer's first page, then Fetch next until batches whole global is in the tree.
long long viewGlobal(int batches)
{
    TGlobalWorkspace &g = *gSetup->globals;
    g.ShowReference(QStringLiteral("^BenchG"));
    QTreeWidgetItem *top = g.GlobalTreeView()->topLevelItem(0);
    for (int i = 1; i < batches && top; ++i) {
        g.GlobalTreeView()->setCurrentItem(top->child(top->childCount() - 1));
        g.FetchNext();
    }
    return top ? top->childCount() : 0;
}

long long globalGrouped()
{
    return gSetup->grouped(" n s s s=\"\" f  s s=$o(^BenchG(s)) q:s=\"\"  d SendGroup^%ZQRVXD(s_\"=\"_^BenchG(s))");
}

void BM_RoutineOneGroupedRequest(benchmark::State &state) { run(state, "RoutineOneGroupedRequest", routineGrouped); }
void BM_RoutineTab(benchmark::State &state) { run(state, "RoutineTab", openRoutine); }
void BM_GlobalOneGroupedRequest(benchmark::State &state) { run(state, "GlobalOneGroupedRequest", globalGrouped); }
void BM_GlobalViewerFirstBatch(benchmark::State &state)
{
    run(state, "GlobalViewerFirstBatch", [] { return viewGlobal(1); });
}
void BM_GlobalViewerHundredBatches(benchmark::State &state)
{
    run(state, "GlobalViewerHundredBatches", [] { return viewGlobal(100); });
}

} // namespace

BENCHMARK(BM_RoutineOneGroupedRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RoutineTab)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlobalOneGroupedRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlobalViewerFirstBatch)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlobalViewerHundredBatches)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Setup setup;
    gSetup = &setup;
    SecondsReporter reporter;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto line = [&](const char *what, const char *name, const char *baseline) {
        const double t = reporter.seconds[std::string("BM_") + name];
        const double b = reporter.seconds[std::string("BM_") + baseline];
        if (t <= 0 || b <= 0)
            return;
        std::printf("%-46s %9.1f ms %8.0f round trips %7lld items   %7.2f x one grouped request (%.1f ms, %.0f round "
                    "trips, %lld items)\n",
                    what, t * 1000, gRoundTrips[name], gItems[name], t / b, b * 1000, gRoundTrips[baseline],
                    gItems[baseline]);
    };
    std::printf("\n");
    line("5,000-line routine opened in a tab", "RoutineTab", "RoutineOneGroupedRequest");
    line("100,000-node global, viewer's first batch", "GlobalViewerFirstBatch", "GlobalOneGroupedRequest");
    line("100,000-node global, viewer, 100 batches", "GlobalViewerHundredBatches", "GlobalOneGroupedRequest");
    gSetup = nullptr;
    return 0;
}
