#include "editor/EditorClocks.h"

EditorClocks EditorClocks::system()
{
    EditorClocks clocks;
    clocks.wallClockMs = [] { return juce::Time::currentTimeMillis(); };
    clocks.millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };
    clocks.highResolutionMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    return clocks;
}

// An empty entry reads the system clock, so a test needs to replace only the clock it drives.

juce::int64 EditorClocks::nowWallClockMs() const
{
    return wallClockMs != nullptr ? wallClockMs() : juce::Time::currentTimeMillis();
}

juce::uint32 EditorClocks::nowMillisecondCounter() const
{
    return millisecondCounter != nullptr ? millisecondCounter() : juce::Time::getMillisecondCounter();
}

double EditorClocks::nowHighResolutionMs() const
{
    return highResolutionMs != nullptr ? highResolutionMs() : juce::Time::getMillisecondCounterHiRes();
}
