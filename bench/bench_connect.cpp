// Round trips per second over loopback, each beside a raw socket ping-pong of exactly the same
// bytes, whose peer does the least a server can do: it reads one whole request frame (header to
// its NUL, then the body its length announces) and writes the reply in one write.
//
//   Eval         TMConnect::Eval against the test server's protocol engine with a fixed-answer
//                handler: what the connection and the engine cost above the bare exchange.
//   engine       a raw client (the ping-pong's own client) against that same engine: the
//                engine's share alone.
//   test server  the raw client against the whole test server, which runs the expression
//                against its store: what one request costs the test server.
//
// The machine may be busy with other work, so the four are measured in alternating blocks of
// round trips within one run: neighbouring blocks see the same load. Each figure printed is the
// median over the blocks, and each ratio the median of the ratios of neighbouring blocks. Each
// round starts after a pause, so that the raw block is not slowed by what the others left behind.

#include "bench/benchutil.h"
#include "core/cachelist.h"
#include "core/mconnect.h"
#include "testserver/protocol/protocolserver.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const QByteArray kExpression = QByteArrayLiteral("$G(^Bench(1))");
const QByteArray kAnswer = QByteArrayLiteral("42");

class FixedAnswer : public ts::RequestHandler {
public:
    void handle(ts::JobChannel &channel, const QByteArray &, const QByteArray &) override { channel.sendGroup(kAnswer); }
};

QByteArray requestFrame()
{
    return TMConnect::RequestMessage(QByteArrayLiteral("r"), TCacheList::Build({kExpression}));
}

QByteArray replyFrames()
{
    return "<GO ON>:" + QByteArray::number(kAnswer.size()) + '\0' + kAnswer + QByteArrayLiteral("<OK>") + '\0';
}

// A logged-in connection to a server, and that server.
template <class Server>
class Pair {
public:
    template <class Options>
    explicit Pair(Options options) : FServer(std::move(options))
    {
        const auto port = FServer.start();
        FConnection.SetHost(QStringLiteral("127.0.0.1"));
        FConnection.SetServerPort(port);
        FConnection.SetNameSpace(QStringLiteral("USER"));
        FConnection.SetActive(true);
    }
    ~Pair()
    {
        FConnection.SetBusy(false);
        FConnection.SetActive(false);
        FServer.stop();
    }
    TMConnect &connection() { return FConnection; }
    Server &server() { return FServer; }
    // The connection's socket for a raw client: logged in by the connection, taken over while
    // it is busy (no notification reads it then).
    int takeOver()
    {
        FConnection.SetBusy(true);
        return FConnection.Socket()->Handle();
    }

private:
    Server FServer;
    TMConnect FConnection;
};

ts::ProtocolServerOptions engineOptions()
{
    ts::ProtocolServerOptions o;
    o.handlerFactory = [](const ts::JobInfo &) { return std::make_unique<FixedAnswer>(); };
    // Hundreds of thousands of round trips would all be kept otherwise.
    o.keepTranscript = false;
    return o;
}

struct Figures {
    double raw = 0, eval = 0, engine = 0, server = 0;
    double evalRatio = 0, engineRatio = 0, serverRatio = 0;
} figures;

void BM_Rounds(benchmark::State &state)
{
    constexpr int kBlock = 200;
    const QByteArray request = requestFrame();
    const qsizetype replySize = replyFrames().size();
    RawPingPong raw(replyFrames());
    Pair<ts::ProtocolServer> engine(engineOptions());
    Pair<ts::ProtocolServer> engineRaw(engineOptions());
    Pair<ts::TestServer> whole(ts::TestServerOptions{});
    whole.server().protocol().transcript().setRecording(false);
    whole.connection().Execute("s ^Bench(1)=" + kAnswer);
    const int engineFd = engineRaw.takeOver();
    const int wholeFd = whole.takeOver();

    using Clock = std::chrono::steady_clock;
    const auto rate = [](Clock::duration d) { return kBlock / std::chrono::duration<double>(d).count(); };
    const auto rawBlock = [&](int fd) {
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            if (!RawPingPong::roundTrip(fd, request, replySize))
                state.SkipWithError("raw round trip failed");
        }
        return rate(Clock::now() - start);
    };
    std::vector<double> raws, evals, engines, servers, evalRatios, engineRatios, serverRatios;
    for (auto _ : state) {
        state.PauseTiming();
        settleBeforeBaseline();
        state.ResumeTiming();
        raws.push_back(rawBlock(raw.fd()));
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            QByteArray r = engine.connection().Eval(kExpression);
            benchmark::DoNotOptimize(r);
        }
        evals.push_back(rate(Clock::now() - start));
        engines.push_back(rawBlock(engineFd));
        servers.push_back(rawBlock(wholeFd));
        evalRatios.push_back(evals.back() / raws.back());
        engineRatios.push_back(engines.back() / raws.back());
        serverRatios.push_back(servers.back() / raws.back());
    }
    if (raws.empty())
        return;
    figures = {median(raws),       median(evals),        median(engines),     median(servers),
               median(evalRatios), median(engineRatios), median(serverRatios)};
    state.counters["raw_rps"] = figures.raw;
    state.counters["eval_rps"] = figures.eval;
    state.counters["engine_rps"] = figures.engine;
    state.counters["server_rps"] = figures.server;
}

} // namespace

BENCHMARK(BM_Rounds)->UseRealTime()->Iterations(40);

int main(int argc, char **argv)
{
    benchmark::ConsoleReporter reporter;
    runBenchmarks(argc, argv, reporter);
    if (figures.raw > 0) {
        std::printf("raw socket ping-pong %.0f round trips/s (medians of alternating blocks)\n", figures.raw);
        std::printf("  Eval round trips                       %.0f/s, ratio %.2f (target >= 0.8)\n", figures.eval,
                    figures.evalRatio);
        std::printf("  raw client against the protocol engine %.0f/s, ratio %.2f\n", figures.engine,
                    figures.engineRatio);
        std::printf("  raw client against the whole test server %.0f/s, ratio %.2f (target >= 0.7)\n",
                    figures.server, figures.serverRatio);
    }
    return 0;
}
