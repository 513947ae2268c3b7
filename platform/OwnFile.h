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

/** How readOwnFileKeepingAside found an own file. */
enum class OwnFileRead
{
    read,        // the bytes hold the file
    missing,     // nothing there, or nothing a file is read from (a folder, a pipe, a device or
                 // a link to one; logged as readOwnFile does): nothing stored
    unreadable   // a file that is there but could not be read (no permission, an I/O error,
                 // over the cap): moved aside with one log line, so no save overwrites it
};

/** readOwnFile for a file the program rewrites from what it read (preferences, the working
    layout): a file that is there but cannot be read must not pass for a missing one, or the
    next save would destroy it. Such a file is moved aside (keepOwnFileAside) with one log line
    starting with "what: ". */
OwnFileRead readOwnFileKeepingAside (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes,
                                     const juce::String& what);

/** Moves an own file out of the way of the next save: to "<name>.bad", or a numbered sibling when
    that is taken. Where it went, or File() when it could not be moved. */
juce::File keepOwnFileAside (const juce::File& file);

/** readOwnFile as text, cut at the first zero byte; empty when it is not valid UTF-8. */
bool readOwnTextFile (const juce::File& file, std::int64_t maxBytes, juce::String& text);
} // namespace platform
