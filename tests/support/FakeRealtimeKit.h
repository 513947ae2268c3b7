#pragma once

#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tonefold::test
{
/** A bus of the test's own (dbus-daemon) with a stand-in for RealtimeKit on it: it answers the
    properties the program reads and records each MakeThreadRealtime call, granting it or, when
    told to, refusing it with an access error. Point DBUS_SYSTEM_BUS_ADDRESS at address(). */
class FakeRealtimeKit final
{
public:
    FakeRealtimeKit (int maxPriority, juce::int64 maxRealtimeMicroseconds);
    ~FakeRealtimeKit();

    /** False when the bus or the service could not be started (the reason in failure()). */
    bool isReady() const noexcept                   { return ready; }
    const juce::String& failure() const noexcept    { return problem; }
    const juce::String& address() const noexcept    { return busAddress; }

    std::atomic<bool> refuse { false };

    // The last MakeThreadRealtime call, and how many there were.
    std::atomic<juce::uint64> lastThread { 0 };
    std::atomic<juce::uint32> lastPriority { 0 };
    std::atomic<int> calls { 0 };

private:
    void serve();

    int maxPriority;
    juce::int64 maxMicroseconds;
    TempFolder folder;
    juce::ChildProcess daemon;
    juce::String busAddress, problem;
    std::atomic<bool> serving { false }, stop { false };
    bool ready = false;
    std::thread server;

    JUCE_DECLARE_NON_COPYABLE (FakeRealtimeKit)
};
} // namespace tonefold::test
