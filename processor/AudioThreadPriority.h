#pragma once

#include "platform/RealtimePriority.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <pthread.h>

/** Real-time priority for the application's audio device thread, so that a busy machine does not
    starve the callback. The device thread is the framework's: its blocks say which thread it is,
    and the request runs on a thread of its own (RealtimeKit answers over the system bus). What
    was granted, or why nothing was, is logged. */
class AudioThreadPriority final : private juce::Thread
{
public:
    using Request = std::function<RealtimePriority::Grant (pid_t thread, int priority)>;

    /** Above every normal thread and below the kernel's interrupt threads (50), so the sound
        card's own interrupts still come first; within RealtimeKit's usual ceiling of 20. */
    static constexpr int wantedPriority = 20;

    explicit AudioThreadPriority (Request requestToUse = RealtimePriority::request);
    ~AudioThreadPriority() override;

    /** Message thread, while no request is under way (tests put a fake in). */
    void setRequest (Request requestToUse);

    /** Audio thread, every block: remembers a thread it has not seen. Allocates nothing, takes no
        lock, and makes one system call on the first block of each new thread. */
    void noteCallingThread() noexcept;

    /** Message thread: a thread noted since the last request gets its request now, unless one is
        still under way (the next call then catches it). */
    void follow();

    /** The thread last asked for, and what it was granted ("" before the first answer). */
    pid_t getRequestedThread() const noexcept   { return requestedThread.load(); }
    juce::String getStatus() const;

private:
    void run() override;

    Request request;

    const juce::uint64 instanceId;

    std::atomic<pid_t> seenThread { 0 };
    std::atomic<pid_t> requestedThread { 0 };

    juce::CriticalSection statusLock;
    juce::String status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioThreadPriority)
};
