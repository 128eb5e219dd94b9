// The test server under hostile and careless clients: requests that nest without end, connections
// held open by the thousand, runaway jobs whose clients have gone, memory-hungry requests and
// SIGTERM in the middle of it all. Nothing may crash the server, lock it up or let it grow for
// good, and every other client goes on being served.

#include "testserver/system/rawclient.h"
#include "testserver/system/testserver.h"
#include "testserver/system/tests/programfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace abuse_p {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ts::RawClient;
using ts::TestServer;
using ts::TestServerOptions;

QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

// A bare TCP connection to the port; -1 when it cannot be made.
int openSocket(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the server does with a connection that says nothing: the bytes it sends before it closes
// it. Empty with *closed false when it is still open after the time.
QByteArray readUntilClosed(int fd, std::chrono::milliseconds within, bool *closed)
{
    QByteArray got;
    *closed = false;
    const auto until = Clock::now() + within;
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (::poll(&p, 1, int(std::max<qint64>(left, 1))) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            *closed = true;
            break;
        }
        got.append(buffer, n);
    }
    return got;
}

// Lets this process hold at least wanted descriptors; false when the system does not allow it.
bool allowDescriptors(rlim_t wanted)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    if (files.rlim_cur >= wanted)
        return true;
    if (files.rlim_max < wanted)
        return false;
    files.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
}


TEST(Abuse, NestingAnswersAnErrorAndEveryConnectionGoesOn)
{
    TestServer server{TestServerOptions{}};
    const std::uint16_t port = server.start();
    RawClient hostile, other;
    ASSERT_TRUE(hostile.connect(port));
    ASSERT_TRUE(other.connect(port));
    other.execute("s mine=42");
    // Each a few hundred kilobytes; the last one is fifteen bytes.
    const struct {
        const char *name;
        QByteArray kind;
        QByteArray text;
        const char *error;
    } cases[] = {
        {"parentheses", "r", repeated("(", 150000) + "1" + repeated(")", 150000), "<STACK>"},
        {"unary operators", "r", repeated("-", 300000) + "1", "<STACK>"},
        {"function calls", "r", repeated("$l(", 60000) + "1" + repeated(")", 60000), "<STACK>"},
        {"subscripts", "x", "s y=" + repeated("y(", 100000) + "1" + repeated(")", 100000), "<STACK>"},
        {"nested blocks", "x", repeated("if 1 { ", 40000) + repeated("} ", 40000), "<STACK>"},
        {"self-naming indirection", "x", "s c=\"@c\",y=@c", "<STACK>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RawClient::Reply reply = hostile.request(c.kind, {c.text});
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.error.startsWith(c.error)) << reply.error.left(100).constData();
        // Both jobs go on: the one that sent it and the one beside it.
        EXPECT_EQ(hostile.eval("1+1"), "2");
        EXPECT_EQ(other.eval("mine+1"), "43");
    }
    RawClient late;
    EXPECT_TRUE(late.connect(port)) << "the server still takes new connections";
}

TEST(Abuse, AThousandHeldConnectionsThenANormalRequestIsAnswered)
{
    constexpr int Held = 1000;
    if (!allowDescriptors(4 * Held))
        GTEST_SKIP() << "this system does not let one process hold " << 4 * Held << " descriptors";
    TestServerOptions o;
    o.maxJobs = 50;
    TestServer server(o);
    const std::uint16_t port = server.start();

    // Logged-in clients hold every place, so that what happens to the rest does not depend on
    // how fast a busy machine lets them connect.
    std::vector<std::unique_ptr<RawClient>> jobs;
    for (int i = 0; i < o.maxJobs; ++i) {
        jobs.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(jobs.back()->connect(port)) << "job " << i;
    }
    std::vector<int> held;
    for (int i = o.maxJobs; i < Held; ++i) {
        const int fd = openSocket(port);
        ASSERT_GE(fd, 0) << "connection " << i;
        held.push_back(fd);
    }
    // Every one past the cap is answered "<NO JOB>" and closed, while the jobs go on.
    int refused = 0, busiest = 0;
    for (int fd : held) {
        bool closed = false;
        const QByteArray got = readUntilClosed(fd, 5s, &closed);
        EXPECT_TRUE(closed);
        refused += got == QByteArray("<NO JOB>", 9) ? 1 : 0;
        busiest = std::max(busiest, server.protocol().connectionCount());
    }
    EXPECT_EQ(refused, Held - o.maxJobs);
    EXPECT_LE(busiest, o.maxJobs);
    EXPECT_EQ(jobs.front()->eval("1+1"), "2");
    for (auto &job : jobs)
        job->quit();
    const auto freed = Clock::now() + 5s;
    while (server.protocol().connectionCount() > 0 && Clock::now() < freed)
        std::this_thread::sleep_for(10ms);

    // Our ends of the refused ones are still open; once the jobs have gone, the server serves a
    // normal client.
    RawClient normal;
    QString why;
    ASSERT_TRUE(normal.connect(port, "USER", &why)) << why.toStdString();
    EXPECT_EQ(normal.eval("$zv'=\"\""), "1");
    for (int fd : held)
        ::close(fd);
    // Finished connections are cleaned up without waiting for another accept.
    normal.quit();
    const auto until = Clock::now() + 5s;
    while (server.protocol().connectionCount() > 0 && Clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.protocol().connectionCount(), 0);
}

TEST(Abuse, SilentConnectionsAndIdleJobsAreClosed)
{
    TestServerOptions o;
    o.handshakeTimeout = 300ms;
    o.idleTimeout = 600ms;
    TestServer server(o);
    const std::uint16_t port = server.start();

    const int silent = openSocket(port);
    const int trickling = openSocket(port);
    ASSERT_GE(silent, 0);
    ASSERT_GE(trickling, 0);
    ASSERT_EQ(::send(trickling, "QR:cr:US", 8, MSG_NOSIGNAL), 8); // never finished
    for (int fd : {silent, trickling}) {
        bool closed = false;
        EXPECT_EQ(readUntilClosed(fd, 3s, &closed), "");
        EXPECT_TRUE(closed);
        ::close(fd);
    }

    RawClient loggedOnly, worked;
    ASSERT_TRUE(loggedOnly.connect(port));
    ASSERT_TRUE(worked.connect(port));
    EXPECT_EQ(worked.eval("1+2"), "3");
    // Without a first request: the handshake time-out; after requests: the idle time-out.
    EXPECT_TRUE(server.protocol().waitForJobEnd(loggedOnly.job().toInt(), 3s));
    EXPECT_TRUE(server.protocol().waitForJobEnd(worked.job().toInt(), 3s));
    EXPECT_FALSE(worked.request("r", {"1"}).ok);
}

TEST(Abuse, RunawayJobsEndWhenTheirClientGoes)
{
    TestServer server{TestServerOptions{}};
    const std::uint16_t port = server.start();
    RawClient owner;
    ASSERT_TRUE(owner.connect(port));
    owner.execute("l +^Held");
    const struct {
        const char *name;
        QByteArray kind;
        QByteArray code;
    } cases[] = {
        {"endless loop", "x", "f  s x=1"},
        {"loop without a command", "x", "f  "},
        {"long HANG", "x", "h 60"},
        {"waiting for a lock", "x", "l +^Held"},
        {"output nobody reads", "t", "f  w $j(\"\",1000)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient gone;
        ASSERT_TRUE(gone.connect(port));
        const int job = gone.job().toInt();
        ASSERT_TRUE(gone.send(c.kind, {c.code}));
        ASSERT_TRUE(server.protocol().transcript().waitFor(
            [&](const ts::Transcript::Entries &entries) {
                for (const auto &e : entries) {
                    if (e.job == job && e.direction == ts::TranscriptEntry::Direction::FromClient
                        && e.bytes.contains(c.code))
                        return true;
                }
                return false;
            },
            5s));
        std::this_thread::sleep_for(50ms); // well into its request
        gone.drop();
        EXPECT_TRUE(server.protocol().waitForJobEnd(job, 5s));
    }
    EXPECT_EQ(owner.eval("$d(^Held)"), "0") << "the owner's job still answers";
}

TEST(Abuse, OneJobCannotTakeAllTheMemory)
{
    TestServerOptions o;
    o.jobMemoryLimit = 8 << 20;
    TestServer server(o);
    const std::uint16_t port = server.start();
    RawClient greedy, other;
    ASSERT_TRUE(greedy.connect(port));
    ASSERT_TRUE(other.connect(port));
    const RawClient::Reply reply = greedy.request("x", {"f i=1:1 s x(i)=$j(\"\",30000)"});
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error.startsWith("<STORE>")) << reply.error.constData();
    const int kept = greedy.eval("$o(x(\"\"),-1)").toInt();
    EXPECT_GT(kept, 200);
    EXPECT_LT(kept, 300);
    greedy.execute("k x");
    greedy.execute("f i=1:1:100 s y(i)=$j(\"\",30000)");
    EXPECT_EQ(other.eval("$j(1,3)"), "  1");
}

#ifdef KRVTESTSRV_PATH

TEST(Program, NoDescriptorLeftIsNoBusyLoopAndServiceComesBack)
{
    QProcess p;
    // Under the sanitizers, a job's thread that starts while every descriptor is taken now and
    // then gets a type-check report on the standard library's own thread state object, although
    // the report itself names an object of the right class; the report ends the server. It
    // comes only while no descriptor is free and says nothing about the server: left out here.
    QTemporaryDir dir;
    QFile suppressions(dir.filePath(QStringLiteral("ubsan.supp")));
    ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
    suppressions.write("vptr_check:_State_impl\n");
    suppressions.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString ubsan = env.value(QStringLiteral("UBSAN_OPTIONS"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"),
               (ubsan.isEmpty() ? QString() : ubsan + u':') + QStringLiteral("suppressions=") + suppressions.fileName());
    p.setProcessEnvironment(env);
    const std::uint16_t port = programtest::startProgram(p, {QStringLiteral("--max-jobs"), QStringLiteral("1000")}, {}, [] {
        rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    ASSERT_NE(port, 0) << p.readAllStandardError().constData();
    std::vector<int> held;
    for (int i = 0; i < 200; ++i) {
        const int fd = openSocket(port);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
    }
    // The descriptors are used up: the server neither spins nor dies.
    std::this_thread::sleep_for(200ms);
    const qint64 before = programtest::cpuMs(p.processId());
    std::this_thread::sleep_for(1s);
    const qint64 used = programtest::cpuMs(p.processId()) - before;
    EXPECT_LT(used, 300) << "ms of processor time in one second of waiting";
    EXPECT_EQ(p.state(), QProcess::Running);
    // Once the clients have gone, it serves again.
    for (int fd : held)
        ::close(fd);
    // The server first works off the backlog of the closed clients, which takes a while on a
    // loaded machine under the sanitizers: the bound is generous, the wait ends at the first answer.
    RawClient c;
    const auto until = Clock::now() + 30s;
    QString why;
    while (!c.connect(port, "USER", &why) && Clock::now() < until)
        std::this_thread::sleep_for(50ms);
    if (!c.connected())
        p.waitForFinished(3000); // a server that ended says why on its standard error
    ASSERT_TRUE(c.connected()) << why.toStdString() << "\n" << p.readAllStandardError().right(2000).constData();
    EXPECT_EQ(c.eval("2*21"), "42");
    c.quit();
    EXPECT_TRUE(programtest::stopProgram(p));
}

TEST(Program, SigtermStopsRunningJobsAndSavesTheData)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("busy.glo"));
    QProcess p;
    const std::uint16_t port =
        programtest::startProgram(p, {QStringLiteral("--data"), data, QStringLiteral("--save-every"), QStringLiteral("0")});
    ASSERT_NE(port, 0);
    RawClient writer, looping, sleeping, waiting;
    for (RawClient *c : {&writer, &looping, &sleeping, &waiting})
        ASSERT_TRUE(c->connect(port));
    writer.execute("s ^Saved(1)=\"before\" l +^Held");
    ASSERT_TRUE(looping.send("x", {"f  s ^Count=$i(^Count)"}));
    ASSERT_TRUE(sleeping.send("x", {"h 60"}));
    ASSERT_TRUE(waiting.send("x", {"l +^Held"}));
    const auto until = Clock::now() + 10s;
    while (writer.eval("$g(^Count)+0").toInt() < 100 && Clock::now() < until)
        std::this_thread::sleep_for(10ms);
    const auto start = Clock::now();
    EXPECT_TRUE(programtest::stopProgram(p, 10000)) << p.readAllStandardError().constData();
    EXPECT_LT(Clock::now() - start, 5s);
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_TRUE(saved.contains("^Saved(1)=\"before\""));
    EXPECT_TRUE(saved.contains("^Count="));
}

TEST(Program, MemoryIsBackAfterTenThousandLargeRequests)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under the address sanitizer, freed memory waits in a quarantine of 256 MB; a small one
    // lets the resident size show what the server really keeps.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("quarantine_size_mb=4"));
    p.setProcessEnvironment(environment);
    const std::uint16_t port = programtest::startProgram(p, {});
    ASSERT_NE(port, 0);
    constexpr int Clients = 4;
    std::atomic<int> failures{0};
    auto phase = [&](int from, int to) {
        std::vector<std::thread> threads;
        for (int t = 0; t < Clients; ++t) {
            threads.emplace_back([&, t] {
                RawClient c;
                if (!c.connect(port)) {
                    ++failures;
                    return;
                }
                for (int i = from; i < to; ++i) {
                    // 16 KB, never the same text twice.
                    const QByteArray text = "s big(" + QByteArray::number(i % 7) + ")=\"" + QByteArray::number(t)
                                            + '-' + QByteArray::number(i) + repeated("x", 16000)
                                            + "\",^Last($j)=$l(big(" + QByteArray::number(i % 7) + "))";
                    if (!c.request("x", {text}).ok)
                        ++failures;
                }
                c.quit();
            });
        }
        for (auto &thread : threads)
            thread.join();
    };
    phase(0, 250);
    const qint64 warm = programtest::residentKb(p.processId());
    phase(250, 2500);
    const qint64 after = programtest::residentKb(p.processId());
    EXPECT_EQ(failures.load(), 0);
    ASSERT_GT(warm, 0);
    // 10,000 requests carried 160 MB; what stays must be a small part of it.
    EXPECT_LT(after - warm, 24 * 1024) << "KB resident after the first 1,000: " << warm << ", after 10,000: " << after;
    EXPECT_TRUE(programtest::stopProgram(p));
}

#endif

} // namespace
} // namespace abuse_p
