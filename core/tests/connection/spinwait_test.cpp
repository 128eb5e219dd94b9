// The short poll before a blocking wait: how its time follows the traffic, what a poll returns,
// and that a wait which outlasts the poll costs no processor time.

#include "core/spinwait.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        {"an answer at its very end keeps it", SpinWait::Longest, SpinWait::Longest, SpinWait::Longest},
        {"a little late doubles it", SpinWait::Initial, SpinWait::Initial + 10us, 2 * SpinWait::Initial},
        {"doubling stops at the longest", SpinWait::Longest * 3 / 4, SpinWait::Longest - 1us, SpinWait::Longest},
        {"a short poll grows to the initial one at once", 10us, 40us, SpinWait::Initial},
        {"none comes back when answers are quick again", 0us, SpinWait::Longest / 2, SpinWait::Initial},
        {"late halves it", SpinWait::Longest, 5ms, SpinWait::Longest / 2},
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
        polled = SpinWait::adapt(polled, std::min<Duration>(polled + 1us, SpinWait::Longest));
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

// Rounds of waits decide between polling and blocking by their mean waits; the way not taken is
// tried again now and then, and idle waits decide nothing.
TEST(SpinWait, TheQuickerWayWinsAndTheOtherIsTriedAgain)
{
    if (!SpinWait().enabled())
        GTEST_SKIP() << "one processor: nothing is polled";
    struct Case {
        const char *what;
        Duration polledWait, blockedWait;
        int pollingRounds; // of the 16 rounds after both were tried once
    } cases[] = {
        {"polling answers sooner", 8us, 40us, 16 - 16 / SpinWait::Retry},
        {"blocking answers sooner (busy processors)", 90us, 30us, 16 / SpinWait::Retry},
    };
    for (const Case &c : cases) {
        SpinWait wait;
        const auto round = [&] {
            const Duration waited = wait.polling() ? c.polledWait : c.blockedWait;
            for (int i = 0; i < SpinWait::Round; ++i)
                wait.record(waited);
        };
        EXPECT_TRUE(wait.polling()) << c.what;
        round();
        EXPECT_FALSE(wait.polling()) << c.what << ": blocking is tried before anything is decided";
        round();
        int polling = 0;
        for (int r = 0; r < 16; ++r) {
            polling += wait.polling() ? 1 : 0;
            round();
        }
        EXPECT_EQ(polling, c.pollingRounds) << c.what;

        // A peer that falls idle: long waits shrink the poll away and end no round.
        const bool before = wait.polling();
        for (int i = 0; i < 10 * SpinWait::Round; ++i)
            wait.record(5ms);
        EXPECT_EQ(wait.polling(), before) << c.what;
        EXPECT_EQ(wait.budget(), Duration::zero()) << c.what;
    }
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

    // Nothing: it gives up after the polling time (or sooner when another thread took the
    // processor), and a wait that then takes long shortens it.
    const Duration before = wait.budget();
    ASSERT_GT(before, Duration::zero());
    errno = 0;
    EXPECT_EQ(wait.receive(sockets.waiter(), buf, sizeof buf), -1);
    EXPECT_EQ(errno, EAGAIN);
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
