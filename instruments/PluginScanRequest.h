#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** One request to the plug-in scan worker: which format to use and which file to look into.

    On the wire: the format name in UTF-8 and a zero byte, the file path in UTF-8 and a zero byte,
    then, only in requests that carry one, the time limit in milliseconds as a little-endian
    32-bit signed integer. */
struct PluginScanRequest
{
    juce::String formatName;
    juce::String fileOrIdentifier;
    std::optional<int> timeLimitMs;

    juce::MemoryBlock encode() const;

    /** Reads a request; nothing when the bytes are not one (a missing terminator, an empty format
        or file, or a limit that is not exactly four bytes). */
    static std::optional<PluginScanRequest> decode (const juce::MemoryBlock& bytes);
};
