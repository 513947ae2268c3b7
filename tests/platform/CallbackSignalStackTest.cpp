#include "platform/CrashSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace
{
struct SignalStackSeen
{
    stack_t stack {};
    bool mapped = false;
};

// Whether every page of the thread's alternate signal stack is still mapped: a stack that is not
// leaves the kernel nowhere to write a signal frame, and the process dies without a word.
bool isMapped (const stack_t& stack)
{
    if ((stack.ss_flags & SS_DISABLE) != 0 || stack.ss_sp == nullptr)
        return false;

    const auto page = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t> (stack.ss_sp) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t> (stack.ss_sp) + stack.ss_size;
    return msync (reinterpret_cast<void*> (start), end - start, MS_ASYNC) == 0;
}

// One audio callback thread of the device: it takes the callback stack, looks at it and ends.
SignalStackSeen runCallbackThread()
{
    SignalStackSeen seen;

    std::thread callbackThread ([&seen]
    {
        platform::useCallbackSignalStack();
        sigaltstack (nullptr, &seen.stack);
        seen.mapped = isMapped (seen.stack);
    });

    callbackThread.join();
    return seen;
}
} // namespace

// A device restart ends the callback thread and starts another: whatever the runtime frees of
// the old thread when it ends, the new one still gets a signal stack that is there.
TEST (CallbackSignalStack, OutlivesEachCallbackThreadThatUsedIt)
{
    platform::prepareCallbackSignalStack();

    for (int restart = 0; restart < 3; ++restart)
    {
        const auto seen = runCallbackThread();
        EXPECT_GE (seen.stack.ss_size, platform::alternateSignalStackSize) << "restart " << restart;
        EXPECT_TRUE (seen.mapped) << "restart " << restart;
    }
}
