// The test server under load: a bounded run of many clients on loopback against krvtestsrv, mixing
// evaluations, command lines, global writes, BLOBs and callbacks, with clients that drop their
// connection at random (sometimes in the middle of a request) and come back. It stops by itself
// and reports requests per second, errors and the server's peak memory, then checks that every
// global a client wrote and saw answered with "<OK>" is in the data file the server saved on
// SIGTERM.
//
//   loadtest_server [--clients N] [--seconds S] [--server PATH]
//
// Not a test: it runs for a minute by default. Exit code 0 when there were no errors and nothing
// was lost.

#include "testserver/system/rawclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <csignal>
#include <signal.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using ts::RawClient;

struct Totals {
    std::atomic<long long> requests{0};
    std::atomic<long long> errors{0};
    std::atomic<long long> connects{0};
    std::atomic<long long> refusedConnects{0};
    std::atomic<long long> drops{0};
};

struct Written {
    int client;
    int sequence;
    long long value;
};

qint64 statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void error(Totals &totals, const QByteArray &what)
{
    if (++totals.errors <= 20)
        std::fprintf(stderr, "error: %s\n", what.left(200).constData());
}

// One client's life: connect, a random mix of requests, now and then a drop and a new connection.
void runClient(int id, std::uint16_t port, Clock::time_point until, Totals &totals, std::vector<Written> &written)
{
    std::mt19937 random(std::uint32_t(id) * 7919u + 1u);
    int sequence = 0;
    while (Clock::now() < until) {
        RawClient c;
        c.timeoutMs = 30000;
        c.onCallback = [](int, const QByteArray &body) { return "pong:" + body; };
        QString why;
        if (!c.connect(port, "USER", &why)) {
            ++totals.refusedConnects;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        ++totals.connects;
        bool alive = true;
        while (alive && Clock::now() < until) {
            const int pick = int(random() % 100);
            const int n = int(random() % 100000);
            const QByteArray num = QByteArray::number(n);
            if (pick < 2) {
                // Gone without a word, now and then in the middle of a request.
                if (pick == 0)
                    c.send("x", {"f i=1:1:2000 s t(i)=i"});
                c.drop();
                ++totals.drops;
                alive = false;
                continue;
            }
            RawClient::Reply r;
            bool ok = true;
            if (pick < 30) {
                r = c.request("r", {num + "*2+1"});
                ok = r.ok && r.last() == QByteArray::number(qint64(n) * 2 + 1);
            } else if (pick < 50) {
                r = c.request("x", {"s L(" + num + ")=" + num + "_\"x\" s L=$o(L(\"\"),-1)"});
                ok = r.ok;
            } else if (pick < 75) {
                const int seq = ++sequence;
                const long long value = (long long)seq * 1000003LL + id;
                r = c.request("x", {"s ^Load(" + QByteArray::number(id) + "," + QByteArray::number(seq) + ")="
                                    + QByteArray::number(value)});
                ok = r.ok;
                if (ok)
                    written.push_back({id, seq, value});
            } else if (pick < 88) {
                r = c.request("r", {"$$CreateBLOB(\"Load\")"});
                ok = r.ok;
                if (ok) {
                    const QByteArray blob = r.last();
                    const QByteArray block = QByteArray(200 + n % 2000, char('a' + n % 26));
                    r = c.request("x", {"d AddBLOBBlock(" + blob + ",\"" + block + "\")"});
                    ++totals.requests;
                    ok = r.ok;
                    if (ok) {
                        r = c.request("r", {"$l(^BLOB(" + blob + ",1))"});
                        ++totals.requests;
                        ok = r.ok && r.last() == QByteArray::number(block.size());
                    }
                    if (ok) {
                        r = c.request("x", {"d DeleteBLOB(" + blob + ")"});
                        ++totals.requests;
                        ok = r.ok;
                    }
                }
            } else {
                r = c.request("r", {"$$Callback(\"ping" + num + "\")"});
                ok = r.ok && r.last() == "pong:ping" + num;
            }
            ++totals.requests;
            if (!ok) {
                error(totals, "client " + QByteArray::number(id) + ": " + (r.ok ? "wrong answer " + r.last() : r.error));
                // An error reply leaves the connection usable; a lost connection does not.
                alive = r.ok || r.error.startsWith('<');
            }
        }
        if (alive)
            c.quit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int clients = 200;
    int seconds = 60;
    QString server = QStringLiteral(KRVTESTSRV_PATH);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--clients"))
            clients = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--server"))
            server = args[i + 1];
    }
    std::signal(SIGPIPE, SIG_IGN);

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("load.glo"));
    QProcess p;
    p.setProgram(server);
    p.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data,
                    QStringLiteral("--save-every"), QStringLiteral("0"), QStringLiteral("--max-jobs"),
                    QString::number(clients * 2)});
    p.start();
    if (!p.waitForStarted(5000) || (!p.canReadLine() && !p.waitForReadyRead(10000))) {
        std::fprintf(stderr, "the server did not start\n");
        return 2;
    }
    const QByteArray line = p.readLine();
    const auto port = std::uint16_t(line.mid(13).trimmed().toUInt());
    const qint64 startKb = statusKb(p.processId(), "VmRSS:");

    Totals totals;
    std::vector<std::vector<Written>> written(static_cast<size_t>(clients));
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(runClient, i + 1, port, until, std::ref(totals), std::ref(written[size_t(i)]));
    for (auto &t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const qint64 peakKb = statusKb(p.processId(), "VmHWM:");
    const qint64 endKb = statusKb(p.processId(), "VmRSS:");

    // SIGTERM saves the data file; every acknowledged global must be in it.
    ::kill(pid_t(p.processId()), SIGTERM);
    const bool stopped = p.waitForFinished(30000) && p.exitCode() == 0;
    QFile file(data);
    QHash<QByteArray, QByteArray> stored;
    if (file.open(QIODevice::ReadOnly)) {
        static const QRegularExpression node(QStringLiteral("^\\^Load\\((\\d+),(\\d+)\\)=(.*)$"));
        for (const QByteArray &l : file.readAll().split('\n')) {
            const auto m = node.match(QString::fromLatin1(l));
            if (m.hasMatch())
                stored.insert((m.captured(1) + QLatin1Char(',') + m.captured(2)).toLatin1(), m.captured(3).toLatin1());
        }
    }
    long long acknowledged = 0, lost = 0;
    for (const auto &list : written) {
        for (const Written &w : list) {
            ++acknowledged;
            const QByteArray key = QByteArray::number(w.client) + ',' + QByteArray::number(w.sequence);
            if (stored.value(key) != QByteArray::number(w.value))
                ++lost;
        }
    }

    std::printf("clients %d, %.1f s, %lld connects (%lld refused), %lld drops\n", clients, elapsed,
                totals.connects.load(), totals.refusedConnects.load(), totals.drops.load());
    std::printf("requests %lld, %.0f requests/s, errors %lld\n", totals.requests.load(),
                double(totals.requests.load()) / elapsed, totals.errors.load());
    std::printf("server memory: %lld KB at start, %lld KB at the end, %lld KB peak\n", (long long)startKb,
                (long long)endKb, (long long)peakKb);
    std::printf("globals acknowledged %lld, in the saved file %lld, lost %lld; server stopped cleanly: %s\n",
                acknowledged, (long long)stored.size(), lost, stopped ? "yes" : "no");
    return totals.errors.load() == 0 && lost == 0 && stopped ? 0 : 1;
}
