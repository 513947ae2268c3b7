#pragma once

#include "instruments/MidiInputDevices.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tonefold::test
{
/** The scripted MIDI inputs of a test: what is plugged in, what refuses to open, and the ports that
    are open. Shared by the fake devices, their ports and the test. */
struct FakeMidiInputLog
{
    struct OpenPort
    {
        juce::String identifier;
        juce::MidiInputCallback* callback = nullptr;
        bool running = false;
    };

    juce::CriticalSection lock;   // held while a message is delivered, as the system holds its own
    juce::Array<juce::MidiDeviceInfo> available;
    juce::StringArray unopenable;
    juce::StringArray openCalls;   // every identifier an open was asked for, in order
    std::vector<std::shared_ptr<OpenPort>> ports;

    void plugIn (const juce::String& name, const juce::String& identifier)
    {
        const juce::ScopedLock sl (lock);
        available.add ({ name, identifier });
    }

    void unplug (const juce::String& identifier)
    {
        const juce::ScopedLock sl (lock);
        available.removeIf ([&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    /** Ports of this identifier that are open (started or not). */
    int numOpen (const juce::String& identifier) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;

        for (auto& port : ports)
            n += port->identifier == identifier ? 1 : 0;

        return n;
    }

    bool isRunning (const juce::String& identifier) const
    {
        const juce::ScopedLock sl (lock);

        for (auto& port : ports)
            if (port->identifier == identifier && port->running)
                return true;

        return false;
    }

    /** Plays a message from the device into every running port opened on it; false when none
        runs. Any thread. */
    bool deliver (const juce::String& identifier, const juce::MidiMessage& message)
    {
        const juce::ScopedLock sl (lock);
        bool delivered = false;

        for (auto& port : ports)
        {
            if (port->identifier == identifier && port->running)
            {
                port->callback->handleIncomingMidiMessage (nullptr, message);
                delivered = true;
            }
        }

        return delivered;
    }
};

/** MidiInputDevices over a FakeMidiInputLog. */
class FakeMidiInputDevices final : public MidiInputDevices
{
public:
    explicit FakeMidiInputDevices (std::shared_ptr<FakeMidiInputLog> logToUse) : log (std::move (logToUse)) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        const juce::ScopedLock sl (log->lock);
        return log->available;
    }

    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        const juce::ScopedLock sl (log->lock);
        log->openCalls.add (identifier);

        if (callback == nullptr || log->unopenable.contains (identifier))
            return nullptr;

        for (const auto& d : log->available)
        {
            if (d.identifier == identifier)
            {
                auto port = std::make_shared<FakeMidiInputLog::OpenPort>();
                port->identifier = identifier;
                port->callback = callback;
                log->ports.push_back (port);
                return std::make_unique<Port> (log, port, d.name);
            }
        }

        return nullptr;
    }

private:
    class Port final : public MidiInputPort
    {
    public:
        Port (std::shared_ptr<FakeMidiInputLog> logToUse, std::shared_ptr<FakeMidiInputLog::OpenPort> stateToUse,
              const juce::String& nameToUse)
            : log (std::move (logToUse)), state (std::move (stateToUse)), name (nameToUse)
        {
        }

        ~Port() override
        {
            const juce::ScopedLock sl (log->lock);
            log->ports.erase (std::remove (log->ports.begin(), log->ports.end(), state), log->ports.end());
        }

        juce::String getIdentifier() const override { return state->identifier; }
        juce::String getName() const override       { return name; }

        void start() override
        {
            const juce::ScopedLock sl (log->lock);
            state->running = true;
        }

        void stop() override
        {
            const juce::ScopedLock sl (log->lock);
            state->running = false;
        }

    private:
        std::shared_ptr<FakeMidiInputLog> log;
        std::shared_ptr<FakeMidiInputLog::OpenPort> state;
        juce::String name;
    };

    std::shared_ptr<FakeMidiInputLog> log;
};
} // namespace tonefold::test
