#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdint>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER 1
#else
 #define TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER 0
#endif

namespace
{
// Initial-exec keeps the pointer in the executable's static thread storage: reading it inside an
// allocation function can never allocate in turn.
__attribute__ ((tls_model ("initial-exec"))) thread_local int* activeCount = nullptr;

inline void noteAllocation() noexcept
{
    if (auto* count = activeCount)
        ++*count;
}
} // namespace

#if TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER

extern "C"
{
// The sanitizer runtime's hook installer: it calls the hooks for every allocation it makes,
// operator new included.
int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                               void (*freeHook) (const volatile void*));
}

namespace
{
void onMalloc (const volatile void*, size_t) { noteAllocation(); }
void onFree (const volatile void*) {}

bool installHooks() noexcept
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
    return installed;
}
} // namespace

#else

// No sanitizer: this executable's malloc family stands in front of the C library's. free and the
// other functions stay the C library's own, which work on the same heap.
extern "C"
{
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* pointer, size_t size);
void* __libc_memalign (size_t alignment, size_t size);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL

    noteAllocation();
    auto* memory = __libc_memalign (alignment, size);

    if (memory == nullptr && size != 0)
        return 12; // ENOMEM

    *result = memory;
    return 0;
}
}

#endif

namespace tonefold::test
{
AllocationCounter::AllocationCounter() noexcept
{
   #if TONEFOLD_ALLOCATIONS_THROUGH_SANITIZER
    installHooks();
   #endif

    activeCount = &count;
}

AllocationCounter::~AllocationCounter()
{
    activeCount = nullptr;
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
