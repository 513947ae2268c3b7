#pragma once

namespace tonefold::test
{
/** Recurses until the calling thread's stack is gone. */
__attribute__ ((noinline)) inline int recurseForEver (int depth)
{
    volatile char frame[512];
    frame[0] = (char) depth;

    if (depth < 0) // never; keeps the compiler from calling the recursion endless
        return 0;

    return recurseForEver (depth + 1) + frame[0];
}
} // namespace tonefold::test
