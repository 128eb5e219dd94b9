// Round trips per second of TMConnect::Eval against the test server's protocol engine with a
// fixed-answer handler, beside a raw socket ping-pong of exactly the same bytes: the raw client
// sends the request frame and reads the reply frames back over a blocking loopback socket, and
// its peer does the least a server can do, reading one whole request frame (header to its NUL,
// then the body its length announces) and writing the canned reply the way the engine writes it
// (the group and "<OK>" in two writes). The ratio says what the connection and the engine cost
// above the bare exchange.
//
// The machine may be busy with other work, so the two are measured in alternating blocks of
// round trips within one run (BM_Ratio): neighbouring blocks see the same load, and the ratio
// printed is the median of the ratios of the pairs. The single benchmarks show each path on its
// own.

#include "bench/benchutil.h"
#include "core/cachelist.h"
#include "core/mconnect.h"
#include "testserver/protocol/protocolserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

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

QByteArray groupFrame()
{
    return "<GO ON>:" + QByteArray::number(kAnswer.size()) + '\0' + kAnswer;
}

QByteArray okFrame()
{
    return QByteArrayLiteral("<OK>") + '\0';
}

// Sends a request and reads until the whole reply is in: what a client must do at the least.
bool rawRoundTrip(int fd, const QByteArray &request, qsizetype replySize)
{
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return false;
    char buf[4096];
    qsizetype got = 0;
    while (got < replySize) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// The raw pair: a connected loopback socket and a peer thread that answers every whole request
// frame with the canned reply.
class RawPair {
public:
    RawPair()
    {
        sockaddr_in addr{};
        const int listener = listenOnLoopback(addr);
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::connect(FFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        const int peer = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        FPeer = std::thread([peer] { serve(peer); });
    }

    ~RawPair()
    {
        ::shutdown(FFd, SHUT_RDWR);
        FPeer.join();
        ::close(FFd);
    }

    int fd() const { return FFd; }

private:
    static void serve(int fd)
    {
        const QByteArray group = groupFrame();
        const QByteArray ok = okFrame();
        std::vector<char> buf(65536);
        size_t have = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data() + have, buf.size() - have, 0);
            if (n <= 0)
                break;
            have += size_t(n);
            for (;;) {
                // One whole frame: the header up to its NUL, then the body it announces.
                const auto *nul = static_cast<const char *>(std::memchr(buf.data(), 0, have));
                if (!nul)
                    break;
                const auto *colon = static_cast<const char *>(std::memchr(buf.data(), ':', size_t(nul - buf.data())));
                size_t body = 0;
                for (const char *p = colon ? colon + 1 : nul; p < nul; ++p)
                    body = body * 10 + size_t(*p - '0');
                const size_t total = size_t(nul - buf.data()) + 1 + body;
                if (have < total)
                    break;
                ::send(fd, group.constData(), size_t(group.size()), MSG_NOSIGNAL);
                ::send(fd, ok.constData(), size_t(ok.size()), MSG_NOSIGNAL);
                std::memmove(buf.data(), buf.data() + total, have - total);
                have -= total;
            }
        }
        ::close(fd);
    }

    int FFd = -1;
    std::thread FPeer;
};

// The protocol engine with the fixed answer and a logged-in connection to it.
class ServerPair {
public:
    ServerPair() : FServer(options())
    {
        const auto port = FServer.start();
        FConnection.SetHost(QStringLiteral("127.0.0.1"));
        FConnection.SetServerPort(port);
        FConnection.SetActive(true);
    }

    ~ServerPair()
    {
        FConnection.SetActive(false);
        FServer.stop();
    }

    TMConnect &connection() { return FConnection; }

private:
    static ts::ProtocolServerOptions options()
    {
        ts::ProtocolServerOptions o;
        o.handlerFactory = [](const ts::JobInfo &) { return std::make_unique<FixedAnswer>(); };
        // Hundreds of thousands of round trips would all be kept otherwise.
        o.keepTranscript = false;
        return o;
    }

    ts::ProtocolServer FServer;
    TMConnect FConnection;
};

double evalRate = 0;
double rawRate = 0;
double rawServerRate = 0;
double blockRatio = 0;

void BM_RawPingPong(benchmark::State &state)
{
    RawPair raw;
    const QByteArray request = requestFrame();
    const qsizetype replySize = groupFrame().size() + okFrame().size();
    for (auto _ : state) {
        if (!rawRoundTrip(raw.fd(), request, replySize)) {
            state.SkipWithError("raw round trip failed");
            break;
        }
    }
    state.counters["rps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EvalRoundTrip(benchmark::State &state)
{
    ServerPair pair;
    for (auto _ : state) {
        QByteArray r = pair.connection().Eval(kExpression);
        benchmark::DoNotOptimize(r);
    }
    state.counters["rps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The raw client against the protocol engine: what the engine alone costs, so that the ratios
// separate the client's share from the test server's.
void BM_RawClientAgainstServer(benchmark::State &state)
{
    ServerPair pair;
    // Logged in by the connection; its socket is taken over while it is busy (no notification).
    pair.connection().SetBusy(true);
    const int fd = pair.connection().Socket()->Handle();
    const QByteArray request = requestFrame();
    const qsizetype replySize = groupFrame().size() + okFrame().size();
    for (auto _ : state) {
        if (!rawRoundTrip(fd, request, replySize)) {
            state.SkipWithError("raw round trip failed");
            break;
        }
    }
    pair.connection().SetBusy(false);
    state.counters["rps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Alternating blocks of raw and Eval round trips; each iteration is one block of each. The rates
// reported are the medians over the blocks, so that a burst of other work on the machine, which
// hits a few blocks of either kind, does not decide the outcome.
void BM_Ratio(benchmark::State &state)
{
    constexpr int kBlock = 200;
    RawPair raw;
    ServerPair pair;
    const QByteArray request = requestFrame();
    const qsizetype replySize = groupFrame().size() + okFrame().size();
    using Clock = std::chrono::steady_clock;
    std::vector<double> rawRates;
    std::vector<double> evalRates;
    std::vector<double> ratios;
    const auto rate = [](Clock::duration d) { return kBlock / std::chrono::duration<double>(d).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            if (!rawRoundTrip(raw.fd(), request, replySize))
                state.SkipWithError("raw round trip failed");
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            QByteArray r = pair.connection().Eval(kExpression);
            benchmark::DoNotOptimize(r);
        }
        const auto t2 = Clock::now();
        rawRates.push_back(rate(t1 - t0));
        evalRates.push_back(rate(t2 - t1));
        ratios.push_back(evalRates.back() / rawRates.back());
    }
    if (ratios.empty())
        return;
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    rawRate = median(rawRates);
    evalRate = median(evalRates);
    blockRatio = median(ratios);
    state.counters["raw_rps"] = rawRate;
    state.counters["eval_rps"] = evalRate;
    state.counters["ratio"] = blockRatio;
}

// Remembers the rate of the raw client against the engine for the second ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.benchmark_name().find("BM_RawClientAgainstServer") != std::string::npos
                && run.real_accumulated_time > 0)
                rawServerRate = double(run.iterations) / run.real_accumulated_time;
        }
    }
};

} // namespace

BENCHMARK(BM_RawPingPong)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_EvalRoundTrip)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_RawClientAgainstServer)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Ratio)->UseRealTime()->MinTime(3.0);

int main(int argc, char **argv)
{
    RateReporter reporter;
    runBenchmarks(argc, argv, reporter);
    if (rawRate > 0 && evalRate > 0)
        std::printf("Eval round trips %.0f/s, raw ping-pong %.0f/s, ratio %.2f (target >= 0.70)\n", evalRate, rawRate,
                    blockRatio);
    if (rawServerRate > 0 && evalRate > 0)
        std::printf("Against the same test server a raw client makes %.0f/s: Eval keeps %.2f of that\n",
                    rawServerRate, evalRate / rawServerRate);
    return 0;
}
