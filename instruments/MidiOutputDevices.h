#pragma once

#include "instruments/MidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

/** The MIDI output ports the system offers, and a way to open one. */
class MidiOutputDevices
{
public:
    virtual ~MidiOutputDevices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Returns nullptr when the port cannot be opened. */
    virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;

    /** The system's MIDI outputs through the framework, asked only while the MIDI sequencer is
        present (see MidiSequencer). */
    static std::unique_ptr<MidiOutputDevices> createSystemDevices();

    /** The outputs of inner while present() is true; no outputs, and none opened, while it is
        false (inner is not asked then). */
    static std::unique_ptr<MidiOutputDevices> whilePresent (std::function<bool()> present,
                                                            std::unique_ptr<MidiOutputDevices> inner);
};
