// The short poll before a blocking wait: how its time follows the traffic, what a poll returns,
// and that a wait which outlasts the poll costs no processor time.

#include "core/spinwait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Duration = SpinWait::Duration;

// A connected pair of stream sockets; `peer` is the test's end.
struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SocketPair()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int waiter() const { return fds[0]; }
    int peer() const { return fds[1]; }
    int fds[2] = {-1, -1};
};

// Runs the test's body on a thread allowed a single processor.
template <class Body>
void onOneProcessor(Body body)
{
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        body();
    }).join();
}

} // namespace

TEST(SpinWait, PollingTimeFollowsHowLateAnswersCome)
{
    struct Case {
        const char *what;
        Duration polled, waited, next;
    } cases[] = {
        {"an answer within the poll keeps it", 50us, 30us, 50us},
        {"an answer at its very end keeps it", 200us, 200us, 200us},
        {"a little late doubles it", 50us, 80us, 100us},
        {"doubling stops at the longest", 150us, 190us, SpinWait::Longest},
        {"a short poll grows to the initial one at once", 10us, 40us, SpinWait::Initial},
        {"none comes back when answers are quick again", 0us, 120us, SpinWait::Initial},
        {"late halves it", 200us, 5ms, 100us},
        {"halving below the shortest drops it", 15us, 1ms, 0us},
        {"none stays none while answers are late", 0us, 3s, 0us},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpinWait::adapt(c.polled, c.waited), c.next) << c.what;
}

TEST(SpinWait, IdleTrafficStopsPollingAndNeverPollsLongerThanTheLongest)
{
    Duration polled = SpinWait::Initial;
    // Quick answers after a late one push it up, never past the longest.
    for (int i = 0; i < 20; ++i) {
        polled = SpinWait::adapt(polled, polled + 1us);
        EXPECT_LE(polled, SpinWait::Longest);
    }
    EXPECT_EQ(polled, SpinWait::Longest);
    // A connection that falls idle stops polling after a few waits.
    int waits = 0;
    while (polled > Duration::zero() && waits < 100) {
        polled = SpinWait::adapt(polled, 1s);
        ++waits;
    }
    EXPECT_EQ(polled, Duration::zero());
    EXPECT_LE(waits, 6);
}

TEST(SpinWait, PollReturnsWhatTheSocketHas)
{
    if (!SpinWait().enabled())
        GTEST_SKIP() << "one processor: nothing is polled";
    SocketPair sockets;
    SpinWait wait;
    char buf[16];

    // Bytes already there come back from the poll.
    ASSERT_EQ(::send(sockets.peer(), "abc", 3, 0), 3);
    EXPECT_EQ(wait.receive(sockets.waiter(), buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");

    // Bytes that come while it polls too, unless the peer is slower than the poll.
    std::thread writer([&] {
        std::this_thread::sleep_for(20us);
        ::send(sockets.peer(), "late", 4, 0);
    });
    ssize_t got = wait.receive(sockets.waiter(), buf, sizeof buf);
    if (got < 0) {
        EXPECT_EQ(errno, EAGAIN);
        got = ::recv(sockets.waiter(), buf, sizeof buf, 0);
        wait.settled();
    }
    writer.join();
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buf, 4), "late");

    // Nothing: it gives up after the polling time, and a wait that then takes long shortens it.
    const Duration before = wait.budget();
    ASSERT_GT(before, Duration::zero());
    const auto start = SpinWait::Clock::now();
    errno = 0;
    EXPECT_EQ(wait.receive(sockets.waiter(), buf, sizeof buf), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_GE(SpinWait::Clock::now() - start, before);
    std::this_thread::sleep_for(5ms);
    errno = EINTR;
    wait.settled();
    EXPECT_EQ(errno, EINTR) << "the blocking wait's own failure stays for the caller";
    EXPECT_LT(wait.budget(), before);

    // A stop request ends the poll after one look.
    int looks = 0;
    EXPECT_EQ(wait.receive(sockets.waiter(), buf, sizeof buf, [&] { return ++looks > 0; }), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(looks, 1);

    // A peer that closed ends it at once.
    ::shutdown(sockets.peer(), SHUT_WR);
    EXPECT_EQ(wait.receive(sockets.waiter(), buf, sizeof buf), 0);
}

TEST(SpinWait, OneProcessorNeverPolls)
{
    onOneProcessor([] {
        SpinWait wait;
        EXPECT_FALSE(wait.enabled());
        EXPECT_EQ(wait.budget(), Duration::zero());
        SocketPair sockets;
        char buf[4];
        ASSERT_EQ(::send(sockets.peer(), "x", 1, 0), 1);
        // Even bytes already there are left to the blocking receive, and nothing changes after.
        EXPECT_EQ(wait.receive(sockets.waiter(), buf, sizeof buf), -1);
        EXPECT_EQ(errno, EAGAIN);
        wait.settled();
        EXPECT_EQ(wait.budget(), Duration::zero());
    });
}
