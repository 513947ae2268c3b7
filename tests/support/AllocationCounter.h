#pragma once

#include <atomic>
#include <cstddef>

namespace tonefold::test
{
/** Counts the heap allocations that the thread which made it performs while it lives: every
    malloc, calloc, realloc, aligned allocation and operator new (which allocates through malloc),
    whoever calls them, the framework included.

    It works in every build type. Under a sanitizer its runtime reports each allocation and release
    through its hooks; in a build without one, the test executable puts its own malloc family in
    front of the C library's (the C library's functions do the work). Nothing is counted under
    Valgrind, which replaces the allocator.

    Make it on the thread to watch, around the code under test, and destroy it on that thread;
    its counts may be read from any thread. Counters nest: an outer one also counts what happens
    while an inner one lives. Keep test assertions outside the watched scope, since they allocate. */
class AllocationCounter final
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations made on the watched thread so far. */
    size_t getAllocationCount() const noexcept { return allocations.load (std::memory_order_relaxed); }

    /** Releases of non-null pointers made on the watched thread so far. */
    size_t getDeallocationCount() const noexcept { return deallocations.load (std::memory_order_relaxed); }

    /** Bytes requested by those allocations. */
    size_t getBytesAllocated() const noexcept { return bytes.load (std::memory_order_relaxed); }

    /** True when allocations can be seen in this build. */
    static bool isAvailable() noexcept;

    // Called by the allocation hooks; not meant for tests.
    static void noteAllocation (size_t size) noexcept;
    static void noteDeallocation() noexcept;

private:
    std::atomic<size_t> allocations{0}, deallocations{0}, bytes{0};
    AllocationCounter* const outer;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace tonefold::test
