#pragma once

#include <juce_core/juce_core.h>

/** The system's MIDI sequencer (ALSA's), which every MIDI device list goes through.

    The framework opens the sequencer anew for every list of devices, and where it is missing the
    sound library prints an error line to the process's error output each time: once a second
    per device watch, into a plug-in host's terminal. The device lists look for the sequencer's
    device file first, which prints nothing and costs one file-system look-up, and ask the
    framework only while it is there, so a sequencer that appears later (its module loaded, a
    device plugged in) is noticed at the next look. */
namespace MidiSequencer
{
/** The sequencer's device file. */
juce::File defaultDevice();

/** Whether the device file exists and may be opened for reading and writing. Any thread. */
bool isPresent (const juce::File& device = defaultDevice());
} // namespace MidiSequencer
