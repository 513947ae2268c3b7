#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace platform
{
/** Reads a file that the program keeps for itself (settings, layouts, preset names, the plug-in
    list) whole, the way the paths of documents are opened: a regular file only, opened without
    waiting, of at most maxBytes. A missing file is false without a word. Anything else in its
    place (a pipe, a device or a link to one, a folder, a file over the cap, one that cannot be
    read) is false with one log line naming it, and the caller treats it as nothing stored. */
bool readOwnFile (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes);

/** readOwnFile as text, cut at the first zero byte; empty when it is not valid UTF-8. */
bool readOwnTextFile (const juce::File& file, std::int64_t maxBytes, juce::String& text);
} // namespace platform
