// Bytes per second of a 10 MB BLOB written and read back through TMConnect against the whole
// test server, beside a raw loopback socket that moves the same 10 MB to an echo thread and
// back. The ratios say what the block protocol (one request per 2048-byte block, the lock
// frame, the scratch BLOB and its copy into place) costs against the wire alone.

#include "bench/benchutil.h"
#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int kSize = 10 * 1024 * 1024;

QByteArray content()
{
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (int i = 0; i < kSize; ++i)
        bytes[i] = char(' ' + (i * 31) % 90); // printable, with quotes among them
    return bytes;
}

double writeRate = 0;
double readRate = 0;
double rawRate = 0;

struct Session {
    ts::TestServer server{ts::TestServerOptions{}};
    TMConnect connection;
    Session()
    {
        const auto port = server.start();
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

void BM_WriteBlob(benchmark::State &state)
{
    Session s;
    const QByteArray bytes = content();
    const int id = s.connection.CreateBlob("Blob");
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        if (s.connection.WriteBlob(id, &buffer) != id)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void BM_ReadBlob(benchmark::State &state)
{
    Session s;
    const QByteArray bytes = content();
    const int id = s.connection.CreateBlob("Blob");
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    s.connection.WriteBlob(id, &source);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        s.connection.ReadBlob(id, &buffer);
        if (buffer.size() != kSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

// The baseline: the same bytes to an echo thread and back over a plain loopback socket.
void BM_RawTransfer(benchmark::State &state)
{
    const QByteArray bytes = content();
    sockaddr_in addr{};
    const int listener = listenOnLoopback(addr);
    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        QByteArray buf(65536, '\0');
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data(), size_t(buf.size()), 0);
            if (n <= 0)
                break;
            ::send(fd, buf.constData(), size_t(n), MSG_NOSIGNAL);
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    QByteArray back(kSize, '\0');
    for (auto _ : state) {
        std::thread sender([&] { ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); });
        qsizetype got = 0;
        while (got < kSize) {
            const ssize_t n = ::recv(fd, back.data() + got, size_t(kSize - got), 0);
            if (n <= 0)
                break;
            got += n;
        }
        sender.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    echo.join();
    ::close(listener);
}

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.real_accumulated_time <= 0)
                continue;
            const double rate = double(run.iterations) * kSize / run.real_accumulated_time;
            if (run.benchmark_name().find("BM_WriteBlob") != std::string::npos)
                writeRate = rate;
            else if (run.benchmark_name().find("BM_ReadBlob") != std::string::npos)
                readRate = rate;
            else if (run.benchmark_name().find("BM_RawTransfer") != std::string::npos)
                rawRate = rate;
        }
    }
};

} // namespace

BENCHMARK(BM_RawTransfer)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteBlob)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadBlob)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    RateReporter reporter;
    runBenchmarks(argc, argv, reporter);
    const double mb = 1024.0 * 1024.0;
    if (rawRate > 0 && writeRate > 0 && readRate > 0)
        std::printf("10 MB BLOB: write %.1f MB/s (ratio %.3f), read %.1f MB/s (ratio %.3f) against a raw "
                    "loopback round trip of %.1f MB/s\n",
                    writeRate / mb, writeRate / rawRate, readRate / mb, readRate / rawRate, rawRate / mb);
    return 0;
}
