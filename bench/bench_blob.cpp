// Bytes per second of a 10 MB BLOB written and read back through TMConnect against the whole
// test server, beside a raw loopback socket that moves the same 10 MB to an echo thread and
// back. The ratios say what the block protocol (the lock frame, the scratch BLOB and its copy
// into place, the blocks carried several to a request and a reply) costs against the wire
// alone.
//
// The machine may be busy with other work, so the three are measured in rounds within one run
// (one raw transfer, one write, one read each): neighbouring measurements see the same load, and
// the figures printed are the medians over the rounds, the ratios the medians of each round's
// ratios.

#include "bench/benchutil.h"
#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 10 * 1024 * 1024;

QByteArray content()
{
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (int i = 0; i < kSize; ++i)
        bytes[i] = char(' ' + (i * 31) % 90); // printable, with quotes among them
    return bytes;
}

struct Session {
    // The allocator settings are the process's: the client below runs under them too.
    ts::TestServer server{[] {
        ts::TestServerOptions options;
        options.tuneAllocator = true;
        return options;
    }()};
    TMConnect connection;
    Session()
    {
        const auto port = server.start();
        // Every message would be kept for ever otherwise.
        server.protocol().transcript().setRecording(false);
        connection.SetHost(QStringLiteral("127.0.0.1"));
        connection.SetServerPort(port);
        connection.SetNameSpace(QStringLiteral("USER"));
        connection.SetActive(true);
    }
    ~Session()
    {
        connection.SetActive(false);
        server.stop();
    }
};

// The baseline: the same bytes to an echo thread and back over a plain loopback socket.
class RawEcho {
public:
    RawEcho()
    {
        sockaddr_in addr{};
        const int listener = listenOnLoopback(addr);
        FEcho = std::thread([listener] {
            const int fd = ::accept(listener, nullptr, nullptr);
            ::close(listener);
            QByteArray buf(65536, '\0');
            for (;;) {
                const ssize_t n = ::recv(fd, buf.data(), size_t(buf.size()), 0);
                if (n <= 0)
                    break;
                ::send(fd, buf.constData(), size_t(n), MSG_NOSIGNAL);
            }
            ::close(fd);
        });
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(FFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        FBack = QByteArray(kSize, '\0');
    }
    ~RawEcho()
    {
        ::shutdown(FFd, SHUT_RDWR);
        ::close(FFd);
        FEcho.join();
    }

    bool transfer(const QByteArray &bytes)
    {
        std::thread sender([&] { ::send(FFd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); });
        qsizetype got = 0;
        while (got < kSize) {
            const ssize_t n = ::recv(FFd, FBack.data() + got, size_t(kSize - got), 0);
            if (n <= 0)
                break;
            got += n;
        }
        sender.join();
        return got == kSize;
    }

private:
    int FFd = -1;
    std::thread FEcho;
    QByteArray FBack;
};

struct Figures {
    double raw = 0;
    double write = 0;
    double read = 0;
    double writeRatio = 0;
    double readRatio = 0;
} figures;

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_Rounds(benchmark::State &state)
{
    const QByteArray bytes = content();
    RawEcho raw;
    Session s;
    const int id = s.connection.CreateBlob("Blob");
    using Clock = std::chrono::steady_clock;
    const auto rate = [](Clock::duration d) { return kSize / std::chrono::duration<double>(d).count(); };
    std::vector<double> raws, writes, reads, writeRatios, readRatios;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!raw.transfer(bytes))
            state.SkipWithError("raw transfer failed");
        const auto t1 = Clock::now();
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        if (s.connection.WriteBlob(id, &source) != id)
            state.SkipWithError("write failed");
        const auto t2 = Clock::now();
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        s.connection.ReadBlob(id, &target);
        const auto t3 = Clock::now();
        if (target.data() != bytes)
            state.SkipWithError("the BLOB did not read back whole");
        raws.push_back(rate(t1 - t0));
        writes.push_back(rate(t2 - t1));
        reads.push_back(rate(t3 - t2));
        writeRatios.push_back(writes.back() / raws.back());
        readRatios.push_back(reads.back() / raws.back());
    }
    if (raws.empty())
        return;
    figures = {median(raws), median(writes), median(reads), median(writeRatios), median(readRatios)};
    state.counters["raw_MBps"] = figures.raw / 1e6;
    state.counters["write_MBps"] = figures.write / 1e6;
    state.counters["read_MBps"] = figures.read / 1e6;
}

} // namespace

BENCHMARK(BM_Rounds)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(9);

int main(int argc, char **argv)
{
    benchmark::ConsoleReporter reporter;
    runBenchmarks(argc, argv, reporter);
    const double mb = 1024.0 * 1024.0;
    if (figures.raw > 0)
        std::printf("10 MB BLOB (medians of the rounds): write %.1f MB/s (ratio %.3f), read %.1f MB/s (ratio %.3f) "
                    "against a raw loopback round trip of %.1f MB/s (target >= 0.3 both ways)\n",
                    figures.write / mb, figures.writeRatio, figures.read / mb, figures.readRatio, figures.raw / mb);
    return 0;
}
