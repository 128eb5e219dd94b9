#pragma once
// The wait for a peer that usually answers within microseconds: the client waiting for the
// server's next message inside a request, the server waiting for the answer to a callback.
//
// On a machine whose idle processors sleep (a virtual machine above all), a thread that blocks
// at once is woken through that sleep on every answer, which costs more than the exchange
// itself. So the wait first tries non-blocking receives for a short time, measured on the
// steady clock, and blocks only when nothing came in that time.
//
// The time adapts to the traffic, the way a processor's idle poll does: it grows while answers
// come a little after it ended and shrinks to nothing while they come late. A connection that
// falls idle therefore spends at most one short poll (Longest) before it blocks, and nothing
// at all afterwards until answers come quickly again. A process allowed a single processor
// never polls: its peer could not run in the meantime.

#include <chrono>
#include <functional>

#include <sys/types.h>

class SpinWait {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::nanoseconds;

    static constexpr Duration Longest = std::chrono::microseconds(200);
    static constexpr Duration Initial = std::chrono::microseconds(50);
    // Below this a poll is not worth its system calls; the time drops to none.
    static constexpr Duration Shortest = std::chrono::microseconds(10);

    SpinWait();

    // The polling time after a wait that took `waited` from its start to the first bytes, when
    // `polled` was the time allowed.
    static Duration adapt(Duration polled, Duration waited);

    // Non-blocking receives on fd for at most the polling time, ended early when stop() answers
    // true. Returns what the receive returned: the count, 0 when the peer closed, or -1 with
    // errno set; EAGAIN when nothing came in time (or stop() ended it). After EAGAIN the caller
    // blocks, and calls settled() when that wait has ended.
    ssize_t receive(int fd, void *buffer, size_t size, const std::function<bool()> &stop = {});
    // The blocking wait after an empty poll has ended: its length tunes the polling time.
    // errno is left as the wait set it.
    void settled();

    Duration budget() const { return FBudget; }
    // Whether this process may poll at all (more than one processor to run on).
    bool enabled() const { return FEnabled; }

private:
    Duration FBudget = Initial;
    Clock::time_point FStarted;
    bool FBlocking = false;
    bool FEnabled = true;
};
