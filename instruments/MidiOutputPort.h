#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** An open MIDI output port: the system's port in the program, a scripted one in tests. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual juce::String getName() const = 0;

    /** The port's own thread that delivers scheduled blocks. */
    virtual void startBackgroundThread() = 0;
    virtual void stopBackgroundThread() = 0;

    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    /** Schedules a block: a message at sample position p leaves at
        millisecondCounterToStartAt + p / samplesPerSecondForBuffer seconds. */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                      double samplesPerSecondForBuffer) = 0;
};
