#pragma once

#include <juce_core/juce_core.h>

/** An opened MIDI input device: the system's device in the program, a scripted one in tests. It
    delivers to the callback it was opened with, on the device's own thread, between start and
    stop. */
class MidiInputPort
{
public:
    /** Stops delivery first when the port is still running. */
    virtual ~MidiInputPort() = default;

    virtual juce::String getIdentifier() const = 0;
    virtual juce::String getName() const = 0;

    virtual void start() = 0;

    /** Once this returns, the callback is not called again. */
    virtual void stop() = 0;
};
