/*
 * Checks read and write permission with access(), which never opens the device itself.
 */
#include "instruments/MidiSequencer.h"

#include <unistd.h>

juce::File MidiSequencer::defaultDevice()
{
    return juce::File ("/dev/snd/seq");
}

bool MidiSequencer::isPresent (const juce::File& device)
{
    return device != juce::File() && ::access (device.getFullPathName().toRawUTF8(), R_OK | W_OK) == 0;
}
