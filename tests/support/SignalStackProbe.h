#pragma once

#include "platform/CrashSignals.h"
#include "support/PollUntil.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace tonefold::test
{
/** Asks the threads of this process whether a crash on them would find an alternate signal stack
    large enough for the crash handler: a signal sent to the thread lands in a handler that runs on
    the thread's alternate stack when it has one, and notes its size. A thread started by a test
    is found as one that was not there before (threadIds). */
class SignalStackProbe final
{
public:
    /** The size of the calling thread's alternate signal stack, 0 when it has none. */
    static long ofThisThread()
    {
        stack_t current {};
        return sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 ? (long) current.ss_size : 0;
    }

    /** The ids of this process's threads now. */
    static std::set<int> threadIds()
    {
        std::set<int> ids;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getFileName().containsOnly ("0123456789"))
                ids.insert (task.getFileName().getIntValue());

        return ids;
    }

    /** The name the thread gave itself (or inherited from the thread that started it). */
    static juce::String nameOf (int threadId)
    {
        return juce::File ("/proc/self/task/" + juce::String (threadId) + "/comm").loadFileAsString().trim();
    }

    /** The size of the alternate signal stack the thread runs its signal handlers on: 0 when it has
        none, -1 when it did not answer (it ended, or blocks the signal) within timeoutMs. */
    static long stackSizeOf (int threadId, int timeoutMs = 2000)
    {
        static std::mutex oneAtATime;
        const std::lock_guard<std::mutex> lock (oneAtATime);

        struct sigaction action {};
        action.sa_sigaction = answer;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset (&action.sa_mask);

        struct sigaction previous {};
        sigaction (probeSignal(), &action, &previous);

        asked.store (threadId);
        answered.store (-1);

        long size = -1;

        if (::syscall (SYS_tgkill, ::getpid(), threadId, probeSignal()) == 0
            && pollUntil ([] { return answered.load() >= 0; }, timeoutMs))
            size = answered.load();

        asked.store (0);
        sigaction (probeSignal(), &previous, nullptr);
        return size;
    }

    /** The threads started since `before`, each with the name it has, that still have no alternate
        signal stack of the handler's size after timeoutMs (a thread sets its stack up when it
        starts, which may be a moment after it appears). The framework's timer thread, which runs
        no code of the program (it only posts messages), is left out. */
    static juce::StringArray threadsWithoutSignalStack (const std::set<int>& before, int timeoutMs = 10000)
    {
        juce::StringArray lacking;

        for (const auto id : threadIds())
        {
            if (before.count (id) != 0 || nameOf (id) == "JUCE Timer")
                continue;

            long size = 0;
            const auto large = [&]
            {
                size = stackSizeOf (id, 200);
                return size < 0 || size >= (long) platform::alternateSignalStackSize;
            };

            // A thread that ended meanwhile (-1) needs no stack any more.
            if (! pollUntil (large, timeoutMs))
                lacking.add (nameOf (id) + " (" + juce::String (id) + "): " + juce::String (size) + " bytes");
        }

        return lacking;
    }

private:
    static int probeSignal() { return SIGRTMIN + 4; }

    static void answer (int, siginfo_t*, void*)
    {
        if ((int) ::syscall (SYS_gettid) != asked.load())
            return;

        stack_t current {};
        const bool onAlternate = sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) != 0;
        answered.store (onAlternate ? (long) current.ss_size : 0);
    }

    static inline std::atomic<int> asked { 0 };
    static inline std::atomic<long> answered { -1 };
};
} // namespace tonefold::test
