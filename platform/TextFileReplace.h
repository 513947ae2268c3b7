#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Replaces a small text file whole: the text goes into a hidden temporary file in the same
    folder (every line feed written as CR LF), which then takes the target's place, so a reader
    never sees a half-written file. UTF-8 without a byte-order mark, or UTF-16 little-endian with
    one. False, with the target left as it was, when any step fails (also for File()). */
bool replaceFileWithText (const juce::File& file, const juce::String& text, bool asUtf16 = false);
} // namespace platform
