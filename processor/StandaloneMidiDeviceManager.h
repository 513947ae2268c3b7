#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The MIDI calls the program makes on the standalone application's audio device manager: which
    inputs it has enabled, and its default MIDI output. In the plug-in there is no such manager:
    exists() is false, the queries answer false or empty and the changes do nothing. Message
    thread. */
class StandaloneMidiDeviceManager
{
public:
    virtual ~StandaloneMidiDeviceManager() = default;

    virtual bool exists() = 0;

    virtual bool isMidiInputDeviceEnabled (const juce::String& identifier) = 0;

    /** Enabling opens the input; an input that cannot be opened stays disabled. */
    virtual void setMidiInputDeviceEnabled (const juce::String& identifier, bool enabled) = 0;

    virtual juce::String getDefaultMidiOutputIdentifier() = 0;

    /** An empty identifier clears the default output. */
    virtual void setDefaultMidiOutputDevice (const juce::String& identifier) = 0;

    /** The real form: each call asks standaloneDeviceManagerHook for the manager. */
    static std::unique_ptr<StandaloneMidiDeviceManager> createFromHook();
};
