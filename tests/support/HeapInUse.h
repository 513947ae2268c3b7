#pragma once

#include <cstddef>

#if defined (__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; g++ ships the runtime but not this header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
 #include <malloc.h>
#endif

namespace tonefold::test
{
/** The bytes the process holds on the heap now: the sanitizer's count where it replaces the
    allocator, else the C library's (mallinfo2). For tests that bound how much memory a long run
    keeps. */
inline size_t heapInUse()
{
   #if defined (__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
   #else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
   #endif
}
} // namespace tonefold::test
