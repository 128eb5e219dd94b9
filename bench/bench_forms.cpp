// A form with 500 buttons, five properties set on each, built end to end through krvrt's engine:
// the server's form class (Sample.BenchForm) creates the buttons by callback commands, which the
// data module answers, against creating the same 500 widgets directly in Qt and setting the same
// five properties. Two server variants: each property by its own command, and the five in one
// batch (SetMultiProperty, as generated form code writes them).

#include "runtime/engine/application.h"
#include "runtime/engine/dm.h"
#include "runtime/engine/forms.h"
#include "runtime/engine/projectsteps.h"

#include "core/prompts.h"
#include "testserver/system/testserver.h"

#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kButtons = 500;

// The engine under test: the sample server in process, a connected data module, the application
// object the form class switches the client state through.
struct Engine {
    Engine()
    {
        registerEngineWrappers();
        ts::TestServerOptions options;
        options.sample = true;
        server = std::make_unique<ts::TestServer>(options);
        const std::uint16_t port = server->start();
        dm = std::make_unique<TDM>();
        TMConnect *connection = dm->MCC();
        connection->SetServerAddress(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(port);
        connection->SetNameSpace(QStringLiteral("USER"));
        connection->SetActive(true);
        application = &EnsureApplication(*dm, dm.get());
    }
    ~Engine()
    {
        FreeAllForms();
        dm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server->stop();
    }

    // Builds one form on the server's orders.
    void build(const char *mode)
    {
        dm->MCC()->Execute(QByteArrayLiteral("s BenchMain=##class(Sample.BenchForm).%New($lb(")
                           + QByteArray::number(application->Handle()) + ",0,\"" + mode + "\"))");
    }
    // The buttons the built form holds.
    int buttonsOf()
    {
        auto *form = dynamic_cast<TMForm *>(
            HandleRegistry::find(dm->MCC()->Eval(QByteArrayLiteral("BenchMain.Address")).toInt()));
        return form ? int(form->Form()->findChildren<QPushButton *>().size()) : 0;
    }
    void close()
    {
        dm->MCC()->Execute(QByteArrayLiteral("d BenchMain.%Close() k BenchMain"));
        FreeAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScopedUserPrompts prompts{std::make_unique<SilentUserPrompts>()};
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TDM> dm;
    TMApplication *application = nullptr;
};

Engine *gEngine = nullptr;

void BM_QtDirect(benchmark::State &state)
{
    for (auto _ : state) {
        auto *form = new TTmpForm();
        form->setWindowTitle(QStringLiteral("500 buttons"));
        form->resize(1000, 700);
        for (int i = 0; i < kButtons; ++i) {
            auto *button = new QPushButton(form);
            button->move((i % 20) * 50, button->y());
            button->move(button->x(), (i / 20) * 25);
            button->resize(48, button->height());
            button->resize(button->width(), 23);
            button->setText(QStringLiteral("B%1").arg(i + 1));
        }
        benchmark::DoNotOptimize(form);
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
}

void engineBuild(benchmark::State &state, const char *mode)
{
    for (auto _ : state) {
        gEngine->build(mode);
        state.PauseTiming();
        const int buttons = gEngine->buttonsOf();
        gEngine->close();
        if (buttons != kButtons) {
            state.SkipWithError("the form did not get its 500 buttons");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_EngineOneByOne(benchmark::State &state)
{
    engineBuild(state, "single");
}

void BM_EngineBatched(benchmark::State &state)
{
    engineBuild(state, "batch");
}

} // namespace

BENCHMARK(BM_QtDirect)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EngineOneByOne)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineBatched)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    // Widgets need no screen here; a display that is there is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    {
        Engine engine;
        gEngine = &engine;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        gEngine = nullptr;
    }
    benchmark::Shutdown();
    const double qt = reporter.seconds["BM_QtDirect"];
    for (const char *name : {"BM_EngineOneByOne", "BM_EngineBatched"}) {
        const double engine = reporter.seconds[name];
        if (qt > 0 && engine > 0)
            std::printf("%s: %.1f ms for %d buttons with 5 properties each, Qt directly %.2f ms, ratio %.0f\n", name,
                        engine * 1000, kButtons, qt * 1000, engine / qt);
    }
    return 0;
}
