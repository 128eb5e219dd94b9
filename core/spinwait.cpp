#include "core/spinwait.h"

#include <algorithm>
#include <cerrno>

#include <sched.h>
#include <sys/socket.h>

namespace {

bool severalProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return false;
    return CPU_COUNT(&set) > 1;
}

} // namespace

SpinWait::SpinWait() : FEnabled(severalProcessors()), FPolling(FEnabled) {}

SpinWait::Duration SpinWait::adapt(Duration polled, Duration waited)
{
    if (waited <= polled)
        return polled;
    if (waited <= Longest)
        return std::min(std::max(polled * 2, Initial), Longest);
    const Duration half = polled / 2;
    return half < Shortest ? Duration::zero() : half;
}

void SpinWait::record(Duration waited)
{
    if (!FEnabled)
        return;
    if (FPolling)
        FBudget = adapt(FBudget, waited);
    if (waited > Quick)
        return;
    FTotal += waited;
    if (++FCount < Round)
        return;
    FMean[FPolling] = FTotal / FCount;
    FTotal = Duration::zero();
    FCount = 0;
    ++FRounds;
    const bool other = !FPolling;
    if (FMean[other] == Duration::zero() || FRounds % Retry == 0)
        FPolling = other; // not tried yet, or tried long ago
    else
        FPolling = FMean[1] < FMean[0];
    if (FPolling && FBudget < Initial)
        FBudget = Initial;
}

ssize_t SpinWait::receive(int fd, void *buffer, size_t size, const std::function<bool()> &stop)
{
    FStarted = Clock::now();
    FBlocking = false;
    if (budget() > Duration::zero()) {
        const Clock::time_point until = FStarted + FBudget;
        Clock::time_point now = FStarted;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                record(Clock::now() - FStarted);
                return n;
            }
            if (stop && stop())
                break;
            // The peer may have been woken onto this very processor (a socket's wake-up puts it
            // beside the thread that woke it, expecting that one to sleep): let it run.
            ::sched_yield();
            const Clock::time_point after = Clock::now();
            if (after >= until)
                break;
            // Another thread had this processor meanwhile: the processors are busy, and polling
            // only takes time from the peer and from other work.
            if (after - now > Displaced)
                break;
            now = after;
        }
    }
    FBlocking = true;
    errno = EAGAIN;
    return -1;
}

void SpinWait::settled()
{
    if (!FBlocking)
        return;
    FBlocking = false;
    const int error = errno; // the caller still looks at the wait's own failure
    record(Clock::now() - FStarted);
    errno = error;
}
