#include "processor/AudioThreadPriority.h"

#include "log/Log.h"

namespace
{
// The system bus answers within a second (RealtimePriority's own timeout); a little more at quit.
constexpr int finishWaitMs = 3000;

// A thread's handle is reused by the next thread as soon as it ends, so each thread remembers
// which instance has already noted it (zero on a new thread).
std::atomic<juce::uint64> nextInstanceId { 1 };
thread_local juce::uint64 notedByInstance = 0;
} // namespace

AudioThreadPriority::AudioThreadPriority (Request requestToUse)
    : juce::Thread ("Audio thread priority"), request (std::move (requestToUse)), instanceId (nextInstanceId++)
{
}

AudioThreadPriority::~AudioThreadPriority()
{
    stopThread (finishWaitMs);
}

void AudioThreadPriority::setRequest (Request requestToUse)
{
    stopThread (finishWaitMs);
    request = std::move (requestToUse);
}

void AudioThreadPriority::noteCallingThread() noexcept
{
    if (notedByInstance == instanceId)
        return;

    notedByInstance = instanceId;
    seenThread.store (RealtimePriority::currentThreadId(), std::memory_order_relaxed);
}

void AudioThreadPriority::follow()
{
    const auto seen = seenThread.load (std::memory_order_relaxed);

    if (seen == 0 || seen == requestedThread.load() || isThreadRunning())
        return;

    requestedThread.store (seen);
    startThread();
}

juce::String AudioThreadPriority::getStatus() const
{
    const juce::ScopedLock lock (statusLock);
    return status;
}

void AudioThreadPriority::run()
{
    const auto thread = requestedThread.load();

    if (request == nullptr || thread == 0)
        return;

    const auto grant = request (thread, wantedPriority);
    const auto text = grant.granted ? "real-time priority " + juce::String (grant.priority) + " (" + grant.how + ")"
                                    : "normal priority (" + grant.how + ")";

    {
        const juce::ScopedLock lock (statusLock);
        status = text;
    }

    logLine ("Audio: the audio thread (" + juce::String ((int) thread) + ") runs at " + text);
}
