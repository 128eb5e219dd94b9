// Round trips per second of TMConnect::Eval against the test server's protocol engine with a
// fixed-answer handler, beside a raw socket ping-pong that exchanges exactly the same bytes with
// a plain echo thread. The ratio says what the connection's framing and request loop cost.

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

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

const QByteArray kExpression = QByteArrayLiteral("$G(^Bench(1))");
const QByteArray kAnswer = QByteArrayLiteral("42");

class FixedAnswer : public ts::RequestHandler {
public:
    void handle(ts::JobChannel &channel, const QByteArray &, const QByteArray &) override { channel.sendGroup(kAnswer); }
};

double evalRate = 0;
double rawRate = 0;
double rawServerRate = 0;

void BM_EvalRoundTrip(benchmark::State &state)
{
    ts::ProtocolServerOptions options;
    options.handlerFactory = [](const ts::JobInfo &) { return std::make_unique<FixedAnswer>(); };
    ts::ProtocolServer server(std::move(options));
    const auto port = server.start();
    TMConnect connection;
    connection.SetHost(QStringLiteral("127.0.0.1"));
    connection.SetServerPort(port);
    connection.SetActive(true);
    for (auto _ : state) {
        QByteArray r = connection.Eval(kExpression);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    connection.SetActive(false);
    server.stop();
    state.counters["rps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The raw baseline: the request bytes out, the reply bytes (a group and "<OK>", written
// separately as the server writes them) back, over blocking sockets and nothing else.
void BM_RawPingPong(benchmark::State &state)
{
    const QByteArray request = TMConnect::RequestMessage("r", TCacheList::Build({kExpression}));
    const QByteArray group = "<GO ON>:" + QByteArray::number(kAnswer.size()) + '\0' + kAnswer;
    const QByteArray ok = QByteArrayLiteral("<OK>") + '\0';

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);

    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        QByteArray buf(65536, '\0');
        qsizetype have = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data() + have, size_t(buf.size() - have), 0);
            if (n <= 0)
                break;
            have += n;
            while (have >= request.size()) {
                ::send(fd, group.constData(), size_t(group.size()), MSG_NOSIGNAL);
                ::send(fd, ok.constData(), size_t(ok.size()), MSG_NOSIGNAL);
                std::memmove(buf.data(), buf.constData() + request.size(), size_t(have - request.size()));
                have -= request.size();
            }
        }
        ::close(fd);
    });

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const qsizetype replySize = group.size() + ok.size();
    char buf[4096];
    for (auto _ : state) {
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        qsizetype got = 0;
        while (got < replySize) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got += n;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
    echo.join();
    ::close(listener);
    state.counters["rps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same raw client against the protocol engine: what the server side alone costs, so that the
// two ratios separate the client's share from the test server's.
void BM_RawClientAgainstServer(benchmark::State &state)
{
    ts::ProtocolServerOptions options;
    options.handlerFactory = [](const ts::JobInfo &) { return std::make_unique<FixedAnswer>(); };
    ts::ProtocolServer server(std::move(options));
    const auto port = server.start();
    // Log in with a connection, then take its socket over.
    TMConnect connection;
    connection.SetHost(QStringLiteral("127.0.0.1"));
    connection.SetServerPort(port);
    connection.SetActive(true);
    connection.SetBusy(true); // blocking, no idle notification
    const int fd = connection.Socket()->Handle();
    const QByteArray request = TMConnect::RequestMessage("r", TCacheList::Build({kExpression}));
    const qsizetype replySize = QByteArray("<GO ON>:2").size() + 1 + kAnswer.size() + QByteArray("<OK>").size() + 1;
    char buf[4096];
    for (auto _ : state) {
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        qsizetype got = 0;
        while (got < replySize) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got += n;
        }
    }
    connection.SetBusy(false);
    connection.SetActive(false);
    server.stop();
    state.counters["rps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Remembers the round-trip rates of the final runs for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("rps");
            if (it == run.counters.end() || run.real_accumulated_time <= 0)
                continue;
            const double rate = double(run.iterations) / run.real_accumulated_time;
            if (run.benchmark_name().find("BM_EvalRoundTrip") != std::string::npos)
                evalRate = rate;
            else if (run.benchmark_name().find("BM_RawPingPong") != std::string::npos)
                rawRate = rate;
            else if (run.benchmark_name().find("BM_RawClientAgainstServer") != std::string::npos)
                rawServerRate = rate;
        }
    }
};

} // namespace

BENCHMARK(BM_RawPingPong)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EvalRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RawClientAgainstServer)->UseRealTime()->MinTime(1.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (rawRate > 0 && evalRate > 0)
        std::printf("Eval round trips %.0f/s, raw ping-pong %.0f/s, ratio %.2f (target >= 0.70)\n", evalRate, rawRate,
                    evalRate / rawRate);
    if (rawServerRate > 0 && evalRate > 0)
        std::printf("Against the same test server a raw client makes %.0f/s: Eval keeps %.2f of that\n",
                    rawServerRate, evalRate / rawServerRate);
    return 0;
}
