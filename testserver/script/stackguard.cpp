#include "testserver/script/stackguard.h"

#include "testserver/script/merror.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace ts {

namespace stackguard_p {
namespace {

// The lowest frame address the running thread may reach before <STACK>; 0 when the thread's
// stack cannot be found out (then nothing is checked).
std::uintptr_t measureFloor()
{
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return 0;
    void *base = nullptr;
    std::size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attr, &base, &size) == 0;
    ::pthread_attr_destroy(&attr);
    if (!known || !base || size == 0)
        return 0;
    // The reserve serves what runs between two checks (built-in functions, the library, the
    // unwinding of the error itself) and the larger frames of sanitizer builds.
    const std::size_t reserve = std::max<std::size_t>(size / 8, 256 * 1024);
    if (reserve >= size)
        return 0;
    return reinterpret_cast<std::uintptr_t>(base) + reserve;
}

thread_local const std::uintptr_t tFloor = measureFloor();

} // namespace
} // namespace stackguard_p

void guardStack()
{
    // The frame address, not a local's: sanitizers may keep locals on a separate fake stack.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < stackguard_p::tFloor)
        throw MError(QByteArrayLiteral("<STACK>"));
}

} // namespace ts
