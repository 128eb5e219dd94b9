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

SpinWait::SpinWait() : FEnabled(severalProcessors())
{
    if (!FEnabled)
        FBudget = Duration::zero();
}

SpinWait::Duration SpinWait::adapt(Duration polled, Duration waited)
{
    if (waited <= polled)
        return polled;
    if (waited <= Longest)
        return std::min(std::max(polled * 2, Initial), Longest);
    const Duration half = polled / 2;
    return half < Shortest ? Duration::zero() : half;
}

ssize_t SpinWait::receive(int fd, void *buffer, size_t size, const std::function<bool()> &stop)
{
    FStarted = Clock::now();
    FBlocking = false;
    if (FBudget > Duration::zero()) {
        const Clock::time_point until = FStarted + FBudget;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return n; // an answer within the time leaves the time as it is
            if ((stop && stop()) || Clock::now() >= until)
                break;
            // The peer may have been woken onto this very processor (a socket's wake-up puts it
            // beside the thread that woke it, expecting that one to sleep): it runs now.
            ::sched_yield();
        }
    }
    FBlocking = true;
    errno = EAGAIN;
    return -1;
}

void SpinWait::settled()
{
    if (!FBlocking || !FEnabled)
        return;
    FBlocking = false;
    const int error = errno; // the caller still looks at the wait's own failure
    FBudget = adapt(FBudget, Clock::now() - FStarted);
    errno = error;
}
