#pragma once

#include <juce_core/juce_core.h>

/** The recent crash records that a bug report carries. Nothing records crashes into it yet, so the
    list is always empty; access is serialised for when something does. */
class CrashHistory final
{
public:
    /** The records as a JSON array. */
    static juce::var toJson();

private:
    CrashHistory() = delete;
};
