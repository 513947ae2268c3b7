#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** Real-time scheduling for a thread of this process, as Linux audio programs get it: first
    directly (SCHED_FIFO, within the process's RLIMIT_RTPRIO or with the privilege to exceed it),
    else through RealtimeKit on the system D-Bus, which hands it to desktop users' programs
    within limits of its own. */
namespace RealtimePriority
{
struct Grant
{
    bool granted = false;
    int priority = 0;          // the SCHED_FIFO priority granted
    juce::String how;          // what allowed it, or what was tried, in words for the log
};

/** The kernel's id of the calling thread. Async-signal-safe and allocation-free. */
pid_t currentThreadId() noexcept;

/** Asks for SCHED_FIFO at wantedPriority (lowered to what is allowed) for the thread of this
    process with the kernel id thread. May wait for the system bus up to a second: never call it
    on the audio thread. The thread keeps what is granted; its children do not inherit it. */
Grant request (pid_t thread, int wantedPriority);

/** The RealtimeKit step alone, on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set). It lowers
    the process's RLIMIT_RTTIME to RealtimeKit's limit first, as RealtimeKit demands. */
Grant requestThroughRealtimeKit (pid_t thread, int wantedPriority);

/** The thread's scheduling policy and priority as the kernel reports them, e.g. "SCHED_FIFO 20"
    or "SCHED_OTHER"; empty when the thread is not there. */
juce::String describeScheduling (pid_t thread);
} // namespace RealtimePriority
