#pragma once
// The wait for a peer that usually answers within microseconds: the client waiting for the
// server's next message inside a request, the server waiting for the answer to a callback.
//
// On a machine whose idle processors sleep (a virtual machine above all), a thread that blocks
// at once is woken through that sleep on every answer, which costs more than the exchange
// itself. So the wait may first try non-blocking receives for a short time, measured on the
// steady clock, and block only when nothing came in that time.
//
// The polling time adapts to the traffic, the way a processor's idle poll does: it grows while
// answers come a little after it ended and shrinks to nothing while they come late. A
// connection that falls idle therefore spends at most one short poll (Longest) before it
// blocks, and nothing at all afterwards until answers come quickly again.
//
// Whether polling pays at all depends on the machine: when every processor is busy, the poll
// only takes time from the peer and from other work, and blocking is better. So the waits run
// in rounds, polling or blocking, and each round's mean wait (of the waits for a quick answer)
// is kept; the next round takes the way that waited less, and every few rounds the other way
// is tried again. A poll that had to give its processor to another thread stops at once. A
// process allowed a single processor never polls.

#include <chrono>
#include <functional>

#include <sys/types.h>

class SpinWait {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::nanoseconds;

    static constexpr Duration Longest = std::chrono::microseconds(100);
    static constexpr Duration Initial = std::chrono::microseconds(50);
    // Below this a poll is not worth its system calls; the time drops to none.
    static constexpr Duration Shortest = std::chrono::microseconds(10);
    // A look at the socket normally takes a microsecond or two; one that took this long means
    // another thread had the processor meanwhile.
    static constexpr Duration Displaced = std::chrono::microseconds(30);
    // Waits longer than this (an idle peer) say nothing about which way is quicker.
    static constexpr Duration Quick = std::chrono::milliseconds(1);
    // Quick waits in a round, and how often the way not taken is tried again.
    static constexpr int Round = 32;
    static constexpr int Retry = 8;

    SpinWait();

    // The polling time after a wait that took `waited` from its start to the first bytes, when
    // `polled` was the time allowed.
    static Duration adapt(Duration polled, Duration waited);

    // What one wait took, from its start to the bytes (or to the end of the blocking wait).
    // receive() and settled() report each wait.
    void record(Duration waited);

    // Non-blocking receives on fd for at most the polling time, ended early when stop() answers
    // true. Returns what the receive returned: the count, 0 when the peer closed, or -1 with
    // errno set; EAGAIN when nothing came in time (or stop() ended it). After EAGAIN the caller
    // blocks, and calls settled() when that wait has ended.
    ssize_t receive(int fd, void *buffer, size_t size, const std::function<bool()> &stop = {});
    // The blocking wait after an empty poll has ended. errno is left as the wait set it.
    void settled();

    // Whether the waits of this round poll, and the time the next one polls.
    bool polling() const { return FPolling; }
    Duration budget() const { return FPolling ? FBudget : Duration::zero(); }
    // Whether this process may poll at all (more than one processor to run on).
    bool enabled() const { return FEnabled; }

private:
    Duration FBudget = Initial;
    Clock::time_point FStarted;
    bool FBlocking = false;
    bool FEnabled = true;
    bool FPolling = true;
    Duration FTotal{0}; // of this round's quick waits
    int FCount = 0;
    Duration FMean[2] = {Duration::zero(), Duration::zero()}; // the last round's: blocking, polling
    int FRounds = 0;
};
