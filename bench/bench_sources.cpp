// The development environment's source views on large data: a routine of 5,000 lines opened in
// a routine tab (one request per line) and a global of 100,000 nodes in the global viewer
// (batches of FetchTimes + 1 subscripts, two or three requests each), in time and round trips,
// beside the same data read with one grouped request (every line or node one group).

#include "bench/roundtrips.h"
#include "ide/sources/globalworkspace.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "ide/sources/routineworkspace.h"
#include "ide/sources/tests/fakeworkbench.h"

#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <QTreeWidget>

#include <memory>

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
        connection = roundtrips::connectLocal(port, 120000);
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

} // namespace

int main(int argc, char **argv)
{
    return roundtrips::runAndCompare(argc, argv, gSetup,
                                     {
                                         {"RoutineOneGroupedRequest", routineGrouped, 3},
                                         {"RoutineTab", openRoutine, 3},
                                         {"GlobalOneGroupedRequest", globalGrouped, 3},
                                         {"GlobalViewerFirstBatch", [] { return viewGlobal(1); }, 3},
                                         {"GlobalViewerHundredBatches", [] { return viewGlobal(100); }, 1},
                                     },
                                     "one grouped request",
                                     {
                                         {"5,000-line routine opened in a tab", "RoutineTab", "RoutineOneGroupedRequest"},
                                         {"100,000-node global, viewer's first batch", "GlobalViewerFirstBatch", "GlobalOneGroupedRequest"},
                                         {"100,000-node global, viewer, 100 batches", "GlobalViewerHundredBatches", "GlobalOneGroupedRequest"},
                                     });
}
