#pragma once

#include "processor/StandaloneMidiDeviceManager.h"

#include <memory>

namespace tonefold::test
{
/** The MIDI side of a scripted standalone device manager, shared between the fake and the test. */
struct FakeMidiDeviceManagerState
{
    bool exists = true;                 // false: the plug-in, where there is no such manager
    juce::StringArray enabled;          // inputs the manager has open
    juce::StringArray unopenable;       // inputs whose enable fails
    juce::String defaultOutput;
    juce::StringArray calls;            // "enable x", "disable x", "default x", in order

    /** What the framework does by itself after a device-list change. */
    void reopenBehindTheProgramsBack (const juce::String& identifier)   { enabled.addIfNotAlreadyThere (identifier); }
};

class FakeStandaloneMidiDeviceManager final : public StandaloneMidiDeviceManager
{
public:
    explicit FakeStandaloneMidiDeviceManager (std::shared_ptr<FakeMidiDeviceManagerState> stateToUse)
        : state (std::move (stateToUse))
    {
    }

    bool exists() override   { return state->exists; }

    bool isMidiInputDeviceEnabled (const juce::String& identifier) override
    {
        return state->exists && state->enabled.contains (identifier);
    }

    void setMidiInputDeviceEnabled (const juce::String& identifier, bool enabled) override
    {
        if (! state->exists)
            return;

        state->calls.add ((enabled ? "enable " : "disable ") + identifier);

        if (! enabled)
            state->enabled.removeString (identifier);
        else if (! state->unopenable.contains (identifier))
            state->enabled.addIfNotAlreadyThere (identifier);
    }

    juce::String getDefaultMidiOutputIdentifier() override
    {
        return state->exists ? state->defaultOutput : juce::String();
    }

    void setDefaultMidiOutputDevice (const juce::String& identifier) override
    {
        if (! state->exists)
            return;

        state->calls.add ("default " + identifier);
        state->defaultOutput = identifier;
    }

private:
    std::shared_ptr<FakeMidiDeviceManagerState> state;
};
} // namespace tonefold::test
