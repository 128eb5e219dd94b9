#pragma once
// What the benchmarks that count round trips against the test server share. Each kind of work
// runs once with the server's transcript on, which counts the requests the connection's job sent
// and keeps the items the work gave; then it is timed. After the run, one line a comparison: the
// work's time, round trips and items beside those of a baseline measured in the same run.
//
// The program's setup (made after the application object and alive through the run) holds the
// server as `server` and answers its connection's job through `job()`.

#include "bench/benchutil.h"
#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace roundtrips {

// A connection to the server on the loopback port, namespace USER, with the time-out the largest
// request of the work needs.
inline std::unique_ptr<TMConnect> connectLocal(std::uint16_t port, int timeOutMs)
{
    auto connection = std::make_unique<TMConnect>();
    connection->SetServerAddress(QStringLiteral("127.0.0.1"));
    connection->SetServerPort(port);
    connection->SetNameSpace(QStringLiteral("USER"));
    connection->setTimeOutMs(timeOutMs);
    connection->SetActive(true);
    return connection;
}

struct Measured {
    double roundTrips = 0;
    long long items = 0;
};

// The server and job being counted, while the benchmarks run.
inline ts::TestServer *gServer = nullptr;
inline std::function<int()> gJob;
inline std::map<std::string, Measured> gMeasured;

inline void count(const std::string &name, const std::function<long long()> &work)
{
    ts::Transcript &transcript = gServer->protocol().transcript();
    transcript.clear();
    transcript.setRecording(true);
    gMeasured[name].items = work();
    transcript.setRecording(false);
    gMeasured[name].roundTrips = double(transcript.received(gJob()).size());
    transcript.clear();
}

// Counts the work once, then times it.
inline void run(benchmark::State &state, const std::string &name, const std::function<long long()> &work)
{
    count(name, work);
    for (auto _ : state)
        benchmark::DoNotOptimize(work());
    state.counters["round trips"] = gMeasured[name].roundTrips;
    state.counters["items"] = double(gMeasured[name].items);
}

// A benchmark: its name (registered as "BM_" + name), the work, which answers how many items it
// gave, and how many timed runs it takes.
struct Case {
    const char *name;
    std::function<long long()> work;
    int iterations;
};

// A line of the comparison: the benchmark `name` against `baseline` (both without "BM_").
struct Comparison {
    const char *what;
    const char *name;
    const char *baseline;
};

// The whole program: the widgets application (offscreen unless a platform is chosen), the setup,
// the cases the command line selects, then the comparisons; baselineText names the baseline in
// them ("the one query").
template <typename Setup>
int runAndCompare(int argc, char **argv, Setup *&current, const std::vector<Case> &cases, const char *baselineText,
                  std::initializer_list<Comparison> comparisons)
{
    for (const Case &c : cases) {
        benchmark::RegisterBenchmark((std::string("BM_") + c.name).c_str(),
                                     [name = std::string(c.name), work = c.work](benchmark::State &state) { run(state, name, work); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.iterations);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Setup setup;
    current = &setup;
    gServer = setup.server.get();
    gJob = [&setup] { return setup.job(); };
    SecondsReporter reporter;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    for (const Comparison &c : comparisons) {
        const double t = reporter.seconds[std::string("BM_") + c.name];
        const double b = reporter.seconds[std::string("BM_") + c.baseline];
        if (t <= 0 || b <= 0)
            continue;
        const Measured &work = gMeasured[c.name];
        const Measured &base = gMeasured[c.baseline];
        std::printf("%-46s %9.1f ms %8.0f round trips %7lld items   %7.2f x %s (%.1f ms, %.0f round trips, %lld items)\n",
                    c.what, t * 1000, work.roundTrips, work.items, t / b, baselineText, b * 1000, base.roundTrips, base.items);
    }
    gJob = nullptr;
    gServer = nullptr;
    current = nullptr;
    return 0;
}

} // namespace roundtrips
