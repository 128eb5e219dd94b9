#pragma once
// What the benchmarks share: a loopback listener and a raw socket ping-pong for their baselines,
// medians, and the run of the registered benchmarks under one application object.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// A socket listening on a free loopback port; addr receives the address to connect to.
inline int listenOnLoopback(sockaddr_in &addr)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    addr = sockaddr_in{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    return listener;
}

// The median of the figures (the upper one of an even count).
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Lets the scheduler forget the work before a baseline. Where it wakes a thread depends on how
// busy the process's threads were lately (an average that halves within some 30 ms): right after
// threads that polled their sockets, a ping-pong's peer is woken on another, sleeping processor
// and every round trip pays that processor's wake-up, so the baseline would be measured in a
// state the work left behind instead of at its best.
inline void settleBeforeBaseline()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The least a protocol exchange can cost: a connected loopback socket whose peer thread reads
// one whole message in the protocol's framing (a header up to its NUL, then the body the number
// after its first ":" announces) and answers it with a fixed reply in one write. roundTrip()
// sends a message and reads until the whole reply is in.
class RawPingPong {
public:
    explicit RawPingPong(QByteArray reply) : FReply(std::move(reply))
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
        FPeer = std::thread([this, peer] { serve(peer); });
    }

    ~RawPingPong()
    {
        ::shutdown(FFd, SHUT_RDWR);
        FPeer.join();
        ::close(FFd);
    }

    RawPingPong(const RawPingPong &) = delete;
    RawPingPong &operator=(const RawPingPong &) = delete;

    int fd() const { return FFd; }

    bool roundTrip(const QByteArray &message) const { return roundTrip(FFd, message, FReply.size()); }

    // The same exchange on any connected socket whose peer answers with replySize bytes.
    static bool roundTrip(int fd, const QByteArray &message, qsizetype replySize)
    {
        if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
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

private:
    void serve(int fd) const
    {
        std::vector<char> buf(65536);
        size_t have = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data() + have, buf.size() - have, 0);
            if (n <= 0)
                break;
            have += size_t(n);
            for (;;) {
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
                ::send(fd, FReply.constData(), size_t(FReply.size()), MSG_NOSIGNAL);
                std::memmove(buf.data(), buf.data() + total, have - total);
                have -= total;
            }
        }
        ::close(fd);
    }

    QByteArray FReply;
    int FFd = -1;
    std::thread FPeer;
};

// Runs the benchmarks the command line selects, reporting through reporter. The connection
// under test needs an application object for its socket notifications.
inline void runBenchmarks(int &argc, char **argv, benchmark::BenchmarkReporter &reporter)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// The console report, and the seconds per iteration of each benchmark for the ratios printed after
// the run.
class SecondsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
    }
    std::map<std::string, double> seconds;
};
