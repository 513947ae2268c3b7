// The allocation counter and the global operator new and delete that feed it. This file is built
// apart from the other test helpers and linked only into the suites that ask for it (see
// cmake/Tests.cmake), so the others keep the sanitizers' own operators and their checks.

#include "support/AllocationCounter.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

namespace
{
// The innermost live counter of this thread; constant-initialised, so reading it never allocates.
thread_local tonefold::test::AllocationCounter* innermost = nullptr;

void* allocate (std::size_t size)
{
    tonefold::test::AllocationCounter::noteAllocation (size);

    // malloc (0) may return null; operator new must return a unique pointer.
    const auto bytes = size == 0 ? 1 : size;

    for (;;)
    {
        if (auto* p = std::malloc (bytes))
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocate (std::size_t size, std::align_val_t alignment)
{
    tonefold::test::AllocationCounter::noteAllocation (size);

    // posix_memalign wants a power of two that is a multiple of the pointer size.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    const auto bytes = size == 0 ? 1 : size;

    for (;;)
    {
        void* p = nullptr;

        if (posix_memalign (&p, align, bytes) == 0)
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

template <typename... Alignment>
void* allocateOrNull (std::size_t size, Alignment... alignment) noexcept
{
    try
    {
        return allocate (size, alignment...);
    }
    catch (...)
    {
        return nullptr;
    }
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;

    tonefold::test::AllocationCounter::noteDeallocation();
    std::free (p);
}
} // namespace

namespace tonefold::test
{
AllocationCounter::AllocationCounter() noexcept
    : outer (innermost)
{
    innermost = this;
}

AllocationCounter::~AllocationCounter()
{
    // The chain of counters is per thread: a counter destroyed on another thread, or before one it
    // encloses, would unlink the wrong one.
    assert (innermost == this);
    innermost = outer;
}

void AllocationCounter::noteAllocation (size_t size) noexcept
{
    for (auto* counter = innermost; counter != nullptr; counter = counter->outer)
    {
        counter->allocations.fetch_add (1, std::memory_order_relaxed);
        counter->bytes.fetch_add (size, std::memory_order_relaxed);
    }
}

void AllocationCounter::noteDeallocation() noexcept
{
    for (auto* counter = innermost; counter != nullptr; counter = counter->outer)
        counter->deallocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace tonefold::test

//==============================================================================
// Every replaceable form, so that no allocation of this executable bypasses the count and every
// pointer is released by the same allocator that made it.

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocate (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocate (size, alignment);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, alignment);
}

void operator delete (void* p) noexcept
{
    release (p);
}

void operator delete[] (void* p) noexcept
{
    release (p);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}

void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}

void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}

void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}

void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}

void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}

void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}

void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
