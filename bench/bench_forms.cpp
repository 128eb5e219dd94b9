// A form with 500 buttons, five properties set on each, built end to end through krvrt's engine:
// the server's form class (Sample.BenchForm) creates the buttons by callback commands, which the
// data module answers. Two server variants: each property by its own command, and the five in
// one batch (SetMultiProperty, as generated form code writes them).
//
// The baseline is the protocol's limit: the round trips the documented traffic needs (the one
// request, and one for every callback the form class sends, each awaiting its answer) times the
// time of one raw socket round trip of a callback and its answer, plus what Qt itself takes to
// make the same 500 widgets and set the same five properties. Each build's round trips are
// counted from the test server's transcript and printed beside the figure.
//
// The machine may be busy with other work, so the raw round trips, the Qt widgets and both
// builds are measured in rounds within one run: the figures are the medians over the rounds and
// each ratio the median of the rounds' ratios.

#include "bench/benchengine.h"
#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kButtons = 500;

// The engine under test: the sample server in process, a connected data module, the application
// object the form class switches the client state through.
struct Engine : BenchEngine {
    Engine() { transcript().setRecording(false); }

    ts::Transcript &transcript() { return server->protocol().transcript(); }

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

    // One build with the transcript on: the round trips it took (every message the client sent,
    // each of which waits for the server) and the ones the documented traffic needs (the request
    // and one for every callback that awaits an answer).
    struct Traffic {
        int roundTrips = 0;
        int documented = 0;
    };
    Traffic traffic(const char *mode)
    {
        transcript().clear();
        transcript().setRecording(true);
        build(mode);
        transcript().setRecording(false);
        Traffic t;
        t.documented = 1;
        for (const ts::TranscriptEntry &e : transcript().entries()) {
            if (e.direction == ts::TranscriptEntry::Direction::FromClient)
                ++t.roundTrips;
            else if (e.direction == ts::TranscriptEntry::Direction::ToClient && e.bytes.startsWith("<CALLBACK>")
                     && !e.bytes.startsWith("<CALLBACK>0:"))
                ++t.documented;
        }
        transcript().clear();
        close();
        return t;
    }

};

Engine *gEngine = nullptr;

// The same widgets made directly in Qt, with the same five properties set one by one. The
// form is handed back: freeing it is not part of making it, as closing the engine's form is not
// part of its build.
std::unique_ptr<TTmpForm> qtDirect()
{
    auto form = std::make_unique<TTmpForm>();
    form->setWindowTitle(QStringLiteral("500 buttons"));
    form->resize(1000, 700);
    for (int i = 0; i < kButtons; ++i) {
        auto *button = new QPushButton(form.get());
        button->move((i % 20) * 50, button->y());
        button->move(button->x(), (i / 20) * 25);
        button->resize(48, button->height());
        button->resize(button->width(), 23);
        button->setText(QStringLiteral("B%1").arg(i + 1));
    }
    benchmark::DoNotOptimize(form.get());
    return form;
}

// A callback as the server sends one, and its answer.
QByteArray callbackFrame()
{
    const QByteArray body("\x04\x01no\x0b\x01%TMButton\x04\x04\xef\x03\x03\x04\x03", 22);
    return "<CALLBACK>4:" + QByteArray::number(body.size()) + '\0' + body;
}

QByteArray answerFrame()
{
    return QByteArrayLiteral("<CALLBACK>4:4") + '\0' + QByteArrayLiteral("1018");
}

struct Variant {
    const char *name;
    const char *mode;
    Engine::Traffic traffic;
    double seconds = 0;
    double limit = 0;
    double ratio = 0;
};

Variant variants[] = {{"batched", "batch", {}}, {"one by one", "single", {}}};
double rawRoundTrip = 0;
double qtSeconds = 0;

void BM_Rounds(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    RawPingPong raw(callbackFrame());
    const QByteArray answer = answerFrame();
    for (Variant &v : variants)
        v.traffic = gEngine->traffic(v.mode);
    const int rawBlock = variants[0].traffic.documented;

    std::vector<double> raws, qts;
    std::vector<double> builds[2], limits[2], ratios[2];
    for (auto _ : state) {
        state.PauseTiming();
        settleBeforeBaseline();
        state.ResumeTiming();
        auto start = Clock::now();
        for (int i = 0; i < rawBlock; ++i) {
            if (!raw.roundTrip(answer))
                state.SkipWithError("raw round trip failed");
        }
        const double roundTrip = seconds(Clock::now() - start) / rawBlock;
        start = Clock::now();
        std::unique_ptr<TTmpForm> made = qtDirect();
        const double qt = seconds(Clock::now() - start);
        made.reset();
        raws.push_back(roundTrip);
        qts.push_back(qt);
        for (int k = 0; k < 2; ++k) {
            start = Clock::now();
            gEngine->build(variants[k].mode);
            const double build = seconds(Clock::now() - start);
            const int buttons = gEngine->buttonsOf();
            gEngine->close();
            if (buttons != kButtons)
                state.SkipWithError("the form did not get its 500 buttons");
            const double limit = variants[k].traffic.documented * roundTrip + qt;
            builds[k].push_back(build);
            limits[k].push_back(limit);
            ratios[k].push_back(build / limit);
        }
    }
    if (raws.empty())
        return;
    rawRoundTrip = median(raws);
    qtSeconds = median(qts);
    for (int k = 0; k < 2; ++k) {
        variants[k].seconds = median(builds[k]);
        variants[k].limit = median(limits[k]);
        variants[k].ratio = median(ratios[k]);
    }
    state.counters["batched_ms"] = variants[0].seconds * 1000;
    state.counters["single_ms"] = variants[1].seconds * 1000;
}

} // namespace

BENCHMARK(BM_Rounds)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(9);

int main(int argc, char **argv)
{
    // Widgets need no screen here; a display that is there is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    {
        Engine engine;
        gEngine = &engine;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        gEngine = nullptr;
    }
    benchmark::Shutdown();
    if (rawRoundTrip <= 0)
        return 0;
    std::printf("raw round trip %.1f us, Qt directly %.2f ms (medians of the rounds)\n", rawRoundTrip * 1e6,
                qtSeconds * 1000);
    for (const Variant &v : variants)
        std::printf("%-10s: %.1f ms for %d buttons with 5 properties each; %d round trips (%.1f a button), the "
                    "documented traffic needs %d; limit %.1f ms; ratio %.2f (target <= 1.5)\n",
                    v.name, v.seconds * 1000, kButtons, v.traffic.roundTrips, double(v.traffic.roundTrips) / kButtons,
                    v.traffic.documented, v.limit * 1000, v.ratio);
    return 0;
}
