// A virtual list view of 100,000 rows scrolled from the first row to the last, page by page, with
// every row served by server code (Sample.BenchList: one "OnData" per row, in which the server
// reads the row's index and sets the caption and one sub-item through callbacks), against the same
// scroll over a plain Qt model that makes the rows itself. Besides the time ratio it counts the
// round trips (client messages: requests and answers to callbacks) per row shown.

#include "runtime/controls/mlistview.h"
#include "runtime/engine/dm.h"
#include "runtime/engine/projectsteps.h"

#include "core/prompts.h"
#include "testserver/system/testserver.h"

#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;

// Scrolls the view from top to bottom a page at a time, painting each page; the number of
// different rows shown.
int scrollEndToEnd(QAbstractItemView &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    int shown = 0;
    for (;;) {
        view.viewport()->grab();
        const QModelIndex bottom = view.indexAt(QPoint(1, view.viewport()->height() - 2));
        shown = std::max(shown, (bottom.isValid() ? bottom.row() : view.model()->rowCount() - 1) + 1);
        if (bar->value() >= bar->maximum())
            break;
        // The next page starts with the row after the last one shown.
        bar->setValue(std::min(bar->maximum(), bar->value() + view.viewport()->height() - 2));
    }
    return shown;
}

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return index.column() == 0 ? QStringLiteral("Row %1").arg(index.row())
                                   : QStringLiteral("Value %1").arg(index.row() * 7);
    }
};

struct Figures {
    double seconds = 0;
    int rows = 0;
    qint64 roundTrips = 0;
    qint64 events = 0;
};
Figures gQt;
Figures gEngine;

void BM_QtDirect(benchmark::State &state)
{
    for (auto _ : state) {
        PlainModel model;
        QTreeView view;
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        gQt.rows = scrollEndToEnd(view);
    }
}

void BM_EngineVirtualList(benchmark::State &state)
{
    registerEngineWrappers();
    ScopedUserPrompts prompts{std::make_unique<SilentUserPrompts>()};
    ts::TestServerOptions options;
    options.sample = true;
    ts::TestServer server(options);
    const std::uint16_t port = server.start();
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = std::make_unique<TDM>();
        TMConnect *connection = dm->MCC();
        connection->SetServerAddress(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(port);
        connection->SetNameSpace(QStringLiteral("USER"));
        connection->SetActive(true);
        const int job = connection->Job().toInt();
        connection->Execute(QByteArrayLiteral("s BenchList=##class(Sample.BenchList).%New(") + QByteArray::number(kRows)
                            + ')');
        auto *list = dynamic_cast<TMListView *>(
            HandleRegistry::find(connection->Eval(QByteArrayLiteral("BenchList.View.Address")).toInt()));
        if (!list) {
            state.SkipWithError("the server did not make its list view");
            break;
        }
        QAbstractItemView &view = *list->ViewRef().currentView();
        list->ViewRef().show();
        QApplication::processEvents();
        ts::Transcript &transcript = server.protocol().transcript();
        transcript.clear();
        const ts::TranscriptEntry::Direction fromClient = ts::TranscriptEntry::Direction::FromClient;
        state.ResumeTiming();
        gEngine.rows = scrollEndToEnd(view);
        state.PauseTiming();
        for (const QByteArray &message : transcript.messages(job, &fromClient)) {
            ++gEngine.roundTrips;
            if (message.contains("HandleEvent("))
                ++gEngine.events;
        }
        transcript.clear();
        connection->Execute(QByteArrayLiteral("d BenchList.View.%Close() k BenchList"));
        dm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    server.stop();
}


} // namespace

BENCHMARK(BM_QtDirect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineVirtualList)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double qt = reporter.seconds["BM_QtDirect"];
    const double engine = reporter.seconds["BM_EngineVirtualList"];
    if (qt > 0 && engine > 0 && gEngine.rows > 0) {
        std::printf("virtual list of %d rows scrolled end to end: %d rows shown, %.0f ms (%.1f us per row), "
                    "Qt model directly %.0f ms, ratio %.0f\n",
                    kRows, gEngine.rows, engine * 1000, engine * 1e6 / gEngine.rows, qt * 1000, engine / qt);
        std::printf("round trips per row shown: %.2f (of them data events: %.2f)\n",
                    double(gEngine.roundTrips) / gEngine.rows, double(gEngine.events) / gEngine.rows);
    }
    return 0;
}
