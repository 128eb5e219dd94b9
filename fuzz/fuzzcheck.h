#pragma once
// A fuzz target's own check: a broken promise stops the run where the fuzzer can see it.

#include <cstdlib>

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}
