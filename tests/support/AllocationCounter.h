#pragma once

#include <atomic>
#include <cstddef>

namespace tonefold::test
{
/** Counts the heap allocations that the thread which made it performs while it lives.

    A test executable that links the allocation counter replaces the global operator new and
    operator delete in all their forms, so every allocation of C++ code is seen, in Release and
    Debug builds alike and under any sanitizer (the replacements allocate with malloc, which the
    sanitizers still watch). Memory taken with malloc directly is not counted, and nothing is
    counted under Valgrind, which puts its own operators in place of these.

    Make it on the thread to watch, around the code under test, and destroy it on that thread;
    its counts may be read from any thread. Counters nest: an outer one also counts what happens
    while an inner one lives. Keep test assertions outside the watched scope, since they allocate. */
class AllocationCounter final
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Calls of operator new made on the watched thread so far. */
    size_t getAllocationCount() const noexcept { return allocations.load (std::memory_order_relaxed); }

    /** Calls of operator delete with a non-null pointer made on the watched thread so far. */
    size_t getDeallocationCount() const noexcept { return deallocations.load (std::memory_order_relaxed); }

    /** Bytes requested by those allocations. */
    size_t getBytesAllocated() const noexcept { return bytes.load (std::memory_order_relaxed); }

    // Called by the replaced operators; not meant for tests.
    static void noteAllocation (size_t size) noexcept;
    static void noteDeallocation() noexcept;

private:
    std::atomic<size_t> allocations{0}, deallocations{0}, bytes{0};
    AllocationCounter* const outer;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace tonefold::test
