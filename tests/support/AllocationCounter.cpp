#include "support/AllocationCounter.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER 1
#else
 #define TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER 0
#endif

namespace
{
// The innermost live counter of this thread. Initial-exec keeps the pointer in the executable's
// static thread storage: reading it inside an allocation function can never allocate in turn.
__attribute__ ((tls_model ("initial-exec"))) thread_local tonefold::test::AllocationCounter* innermost = nullptr;
} // namespace

#if TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER

extern "C"
{
// The sanitizer runtime's hook installer: it calls the hooks for every allocation and release it
// makes, operator new and delete included.
int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                               void (*freeHook) (const volatile void*));
}

namespace
{
void onMalloc (const volatile void*, size_t size) { tonefold::test::AllocationCounter::noteAllocation (size); }

void onFree (const volatile void* pointer)
{
    if (pointer != nullptr)
        tonefold::test::AllocationCounter::noteDeallocation();
}

bool installHooks() noexcept
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
    return installed;
}
} // namespace

#else

// No sanitizer: this executable's malloc family stands in front of the C library's, which does the
// work on its own heap.
extern "C"
{
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* pointer, size_t size);
void* __libc_memalign (size_t alignment, size_t size);
void __libc_free (void* pointer);

void* malloc (size_t size)
{
    tonefold::test::AllocationCounter::noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    tonefold::test::AllocationCounter::noteAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    tonefold::test::AllocationCounter::noteAllocation (size);

    if (pointer != nullptr)
        tonefold::test::AllocationCounter::noteDeallocation();

    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    tonefold::test::AllocationCounter::noteAllocation (size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    tonefold::test::AllocationCounter::noteAllocation (size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL

    tonefold::test::AllocationCounter::noteAllocation (size);
    auto* memory = __libc_memalign (alignment, size);

    if (memory == nullptr && size != 0)
        return 12; // ENOMEM

    *result = memory;
    return 0;
}

void free (void* pointer)
{
    if (pointer != nullptr)
        tonefold::test::AllocationCounter::noteDeallocation();

    __libc_free (pointer);
}
}

#endif

namespace tonefold::test
{
AllocationCounter::AllocationCounter() noexcept
    : outer (innermost)
{
   #if TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER
    installHooks();
   #endif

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

bool AllocationCounter::isAvailable() noexcept
{
   #if TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER
    return installHooks();
   #else
    return true;
   #endif
}
} // namespace tonefold::test
