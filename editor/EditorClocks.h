#pragma once

#include <JuceHeader.h>

#include <functional>

/** The three clocks the editor reads, each for its own purpose. The system ones are the default;
    tests give their own so that time moves only when they say. Message thread only. */
class EditorClocks final
{
public:
    /** Wall-clock milliseconds (juce::Time::currentTimeMillis): gaps between frames, which also
        see a suspend of the machine. */
    std::function<juce::int64()> wallClockMs;

    /** The system's 32-bit millisecond counter (juce::Time::getMillisecondCounter): retry times,
        deferred saves, key-repeat guards and take durations. */
    std::function<juce::uint32()> millisecondCounter;

    /** High-resolution milliseconds (juce::Time::getMillisecondCounterHiRes): chord hold and
        keep-bass timings. */
    std::function<double()> highResolutionMs;

    /** The three system clocks. */
    static EditorClocks system();

    juce::int64 nowWallClockMs() const;
    juce::uint32 nowMillisecondCounter() const;
    double nowHighResolutionMs() const;
};
