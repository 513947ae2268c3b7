#pragma once

namespace tonefold::test
{
/** Counts the heap allocations the calling thread makes while this object lives: every malloc,
    calloc, realloc, aligned allocation and operator new (which allocates through malloc).

    It works in every build type. Under a sanitizer its runtime reports each allocation through
    its allocation hook; in a build without one, this test executable puts its own malloc family
    in front of the C library's (the C library's functions do the work), so allocations made by
    any code in the process, the framework's included, are seen. Counting is per thread: other
    threads allocate freely while a scope is active. Scopes do not nest. */
class AllocationCounter final
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations on the constructing thread since construction (or the last reset). */
    int getCount() const noexcept { return count; }
    void reset() noexcept { count = 0; }

    /** True when allocations can be seen in this build. */
    static bool isAvailable() noexcept;

private:
    int count = 0;
};
} // namespace tonefold::test
