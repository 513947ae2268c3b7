#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Orders two version texts of an update feed: numbers compare as numbers part by part ("1.10"
    is newer than "1.9", "1.2" equals "1.2.0"), and a suffix after a part's digits marks a
    pre-release of that part ("1.2beta" and "1.2-rc1" are older than "1.2", "rc2" newer than
    "rc1"). A leading "v" is ignored. Defined for every input, however long its digit runs.
    Returns a negative number when a is older than b, zero when they are the same, else positive. */
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace platform
