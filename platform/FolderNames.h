#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{
/** Whether bytes are well-formed UTF-8: no over-long forms, no surrogates, nothing past U+10FFFF,
    no cut-off sequence. The framework's string conversion must only ever see such text. */
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

/** The names of the entries of a folder that are not folders (links to files count), ending in
    suffix (compared as bytes; empty takes all). File names are bytes on this system: names that
    are not valid UTF-8 are skipped before they become strings. Empty when the folder cannot be
    read. */
juce::StringArray fileNamesIn (const juce::File& folder, const char* suffix);
} // namespace platform
