// The socket's two modes as its users see them: what a receive or send does in each, the
// reader's time-out, and when the read notification reaches OnAsyncRead.

#include "core/socketclient.h"
#include "core/spinwait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// A client connected to a loopback peer that the test drives by hand.
class SocketModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        client.OnError = [this](TBaseSocket *, int code) { errors.push_back(code); };
        client.SetRemoteHost(QStringLiteral("127.0.0.1"));
        client.SetRemotePort(QString::number(ntohs(addr.sin_port)));
        client.Open();
        peer = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        ASSERT_TRUE(client.Connected());
        ASSERT_GE(peer, 0);
    }

    void TearDown() override
    {
        if (writer.joinable())
            writer.join();
        client.Close();
        ::close(peer);
    }

    void peerWritesLater(QByteArray bytes, std::chrono::milliseconds after)
    {
        writer = std::thread([this, bytes, after] {
            std::this_thread::sleep_for(after);
            ::send(peer, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        });
    }

    static void pump(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    TTcpClient client;
    int peer = -1;
    std::vector<int> errors;
    std::thread writer;
};

TEST_F(SocketModeTest, ReceiveAndSendFollowTheMode)
{
    char buf[64];
    QElapsedTimer timer;

    // Non-blocking: nothing waiting is reported at once as "would block".
    client.SetBlockMode(bmNonBlocking);
    timer.start();
    EXPECT_EQ(client.ReceiveBuf(buf, sizeof buf), -1);
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_EQ(errors, std::vector<int>{10035});

    // A peer that does not read fills the buffers; a non-blocking send then fails instead of
    // hanging.
    errors.clear();
    const QByteArray chunk(1 << 16, 'x');
    int sent = 0;
    for (int i = 0; i < 4096; ++i) {
        sent = client.SendBuf(chunk.constData(), int(chunk.size()));
        if (sent == -1)
            break;
    }
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(errors, std::vector<int>{10035});

    // Blocking: the receive waits for bytes that come later.
    errors.clear();
    client.SetBlockMode(bmBlocking);
    peerWritesLater("late", std::chrono::milliseconds(80));
    timer.restart();
    EXPECT_EQ(client.ReceiveBuf(buf, sizeof buf), 4);
    EXPECT_GE(timer.elapsed(), 60);
    EXPECT_EQ(QByteArray(buf, 4), "late");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SocketModeTest, ReaderTimeOutEndsOneWaitAndDoesNotOutliveIt)
{
    client.SetBlockMode(bmBlocking);
    char buf[64];
    QElapsedTimer timer;
    timer.start();
    errno = 0;
    EXPECT_EQ(client.receiveWithin(buf, sizeof buf, 150), -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_GE(timer.elapsed(), 120);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(errors.empty()) << "the reader decides what a time-out means";

    // A plain blocking receive afterwards waits past that time-out.
    peerWritesLater("after", std::chrono::milliseconds(400));
    timer.restart();
    EXPECT_EQ(client.ReceiveBuf(buf, sizeof buf), 5);
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_TRUE(errors.empty());

    // Bytes already there come back at once, also with a long time-out.
    ASSERT_EQ(::send(peer, "now", 3, MSG_NOSIGNAL), 3);
    timer.restart();
    EXPECT_EQ(client.receiveWithin(buf, sizeof buf, 60000), 3);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(client.BytesReceived(), 5u + 3u);

    // A peer that closed ends the wait at once.
    ::shutdown(peer, SHUT_WR);
    timer.restart();
    EXPECT_EQ(client.receiveWithin(buf, sizeof buf, 60000), 0);
    EXPECT_LT(timer.elapsed(), 1000);
}

// A silent server costs the waiting reader (almost) no processor time, however many waits there
// are: the short poll before each one gives up and the receive blocks.
TEST_F(SocketModeTest, SilentPeerCostsTheWaitingReaderNoProcessorTime)
{
    const auto threadCpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    client.SetBlockMode(bmBlocking);
    char buf[16];
    const auto cpuBefore = threadCpu();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(client.receiveWithin(buf, sizeof buf, 30), -1);
    const auto cpu = threadCpu() - cpuBefore;
    EXPECT_GE(timer.elapsed(), 250);
    // Polling throughout would burn the whole 300 ms; each wait polls at most the longest time.
    EXPECT_LT(cpu, 10 * SpinWait::Longest + std::chrono::milliseconds(20)) << cpu.count() << " ns";
}

TEST_F(SocketModeTest, ReadNotificationOnlyWhileNonBlocking)
{
    QByteArray received;
    int calls = 0;
    client.OnAsyncRead = [&](TBaseSocket *sender) {
        ++calls;
        char buf[64];
        const int n = sender->ReceiveBuf(buf, sizeof buf);
        if (n > 0)
            received += QByteArray(buf, n);
    };

    // Twice round, so that a notification that fired while blocking is back for the next idle time.
    for (const char *text : {"one", "two"}) {
        SCOPED_TRACE(text);
        received.clear();
        calls = 0;
        client.SetBlockMode(bmBlocking);
        EXPECT_FALSE(client.readNotificationOn());
        ASSERT_EQ(::send(peer, text, 3, MSG_NOSIGNAL), 3);
        pump(100);
        EXPECT_EQ(calls, 0) << "an event loop that runs during a request reports nothing";

        client.SetBlockMode(bmNonBlocking);
        EXPECT_TRUE(client.readNotificationOn());
        pump(100);
        EXPECT_EQ(received, QByteArray(text)) << "data that waited is reported once idle";
        EXPECT_GE(calls, 1);
    }
}

} // namespace
