/*
 * Stands in for MIDI output hardware, so tests can add and remove ports and read back what was
 * sent. The device list and each port it opens hold the same shared log, so a test with its own
 * pointer still sees the traffic after a port is destroyed. The fake's calls take the log's lock,
 * because messages may be sent from a thread other than the test's.
 */
#pragma once

#include "instruments/MidiOutputDevices.h"

#include <memory>
#include <vector>

namespace tonefold::test
{
/** What the fake MIDI outputs were asked to do; shared between the fake and the test. */
struct FakeMidiOutputLog
{
    struct Block
    {
        juce::String port;
        std::vector<juce::MidiMessage> messages;
        double startMs = 0.0;
        double sampleRate = 0.0;
    };

    // Held by the methods here and in the fake while they touch the fields below. A test that
    // reads a field directly bypasses it, which suits only moments when no other thread uses the
    // log.
    juce::CriticalSection lock;
    juce::Array<juce::MidiDeviceInfo> available;
    juce::StringArray unopenable;
    juce::StringArray opened;
    // Pairs the name of the port, not its identifier, with the message.
    std::vector<std::pair<juce::String, juce::MidiMessage>> sentNow;
    std::vector<Block> blocks;
    // Starts minus stops over all ports, so it is back at 0 once each started thread was stopped.
    int runningThreads = 0;

    void plugIn (const juce::String& name, const juce::String& identifier)
    {
        const juce::ScopedLock sl (lock);
        available.add ({ name, identifier });
    }

    // Only the list entry goes away. A port that is already open keeps accepting messages, so its
    // owner notices the loss only by listing the devices again.
    void unplug (const juce::String& identifier)
    {
        const juce::ScopedLock sl (lock);
        available.removeIf ([&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    // Moves the blocks out and leaves the log empty, so a second call returns only what has
    // arrived since.
    std::vector<Block> takeBlocks()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (blocks, {});
    }
};

/** Scripted MIDI outputs: the test plugs ports in and out and reads what was sent. */
class FakeMidiOutputDevices final : public MidiOutputDevices
{
public:
    explicit FakeMidiOutputDevices (std::shared_ptr<FakeMidiOutputLog> logToUse) : log (std::move (logToUse)) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        const juce::ScopedLock sl (log->lock);
        return log->available;
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        const juce::ScopedLock sl (log->lock);

        // Checked before the list, so a port can be listed and still refuse to open. Neither kind
        // of failure is recorded in opened.
        if (log->unopenable.contains (identifier))
            return nullptr;

        for (const auto& d : log->available)
        {
            if (d.identifier == identifier)
            {
                log->opened.add (identifier);
                return std::make_unique<Port> (log, d.name);
            }
        }

        return nullptr;
    }

private:
    class Port final : public MidiOutputPort
    {
    public:
        Port (std::shared_ptr<FakeMidiOutputLog> logToUse, const juce::String& nameToUse)
            : log (std::move (logToUse)), name (nameToUse) {}

        juce::String getName() const override { return name; }

        void startBackgroundThread() override
        {
            const juce::ScopedLock sl (log->lock);
            ++log->runningThreads;
        }

        void stopBackgroundThread() override
        {
            const juce::ScopedLock sl (log->lock);
            --log->runningThreads;
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            const juce::ScopedLock sl (log->lock);
            log->sentNow.emplace_back (name, message);
        }

        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double sampleRate) override
        {
            // Filled before the lock is taken, which is then held only for the append.
            FakeMidiOutputLog::Block block { name, {}, startMs, sampleRate };

            for (const auto metadata : buffer)
                block.messages.push_back (metadata.getMessage());

            const juce::ScopedLock sl (log->lock);
            log->blocks.push_back (std::move (block));
        }

    private:
        std::shared_ptr<FakeMidiOutputLog> log;
        juce::String name;
    };

    std::shared_ptr<FakeMidiOutputLog> log;
};
} // namespace tonefold::test
