#pragma once

#include "instruments/MidiInputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

/** The MIDI input devices the system offers, and a way to open one. */
class MidiInputDevices
{
public:
    virtual ~MidiInputDevices() = default;

    /** In the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens the device with this identifier, not yet started, delivering to callback; nullptr
        when it cannot be opened. callback must outlive the port. */
    virtual std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;

    /** The system's MIDI inputs through the framework, asked only while the MIDI sequencer is
        present (see MidiSequencer). */
    static std::unique_ptr<MidiInputDevices> createSystemDevices();

    /** The inputs of inner while present() is true; no inputs, and none opened, while it is false
        (inner is not asked then). */
    static std::unique_ptr<MidiInputDevices> whilePresent (std::function<bool()> present,
                                                           std::unique_ptr<MidiInputDevices> inner);
};
