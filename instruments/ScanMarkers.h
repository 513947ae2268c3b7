#pragma once

#include <juce_core/juce_core.h>

/** The small files that carry the plug-in host's memory across runs of the program: the dead man's
    pedal (plug-in files whose scan began but never ended cleanly) and the loading marker (the
    plug-in whose creation is under way). Writes replace the whole file through a temporary file;
    the program goes on with what it holds in memory when one fails, and the first failure of each
    file in a run of the program is logged (a pedal file that cannot be written no longer protects
    the scans). */
namespace ScanMarkers
{
/** UTF-16 little-endian with a byte-order mark, one path per line, CR LF between lines and none
    after the last; an empty list is the byte-order mark alone. False when it could not be written. */
bool writePedalFile (const juce::File& file, const juce::StringArray& paths);

/** The file's non-empty lines, in order; a missing file reads as empty. A file without a
    byte-order mark is read as UTF-8. A file that is not a regular file of at most 1 MB, or whose
    text is not valid in its encoding, reads as empty and is logged. */
juce::StringArray readPedalFile (const juce::File& file);

/** UTF-8 without a byte-order mark or a trailing line end. False when it could not be written. */
bool writeLoadingMarker (const juce::File& file, const juce::String& pluginName);

/** The marker's text trimmed at both ends; empty when the file is missing or is a folder, and
    (logged) when it is not a regular file of at most 64 KB or its text is not valid UTF-8 or UTF-16. */
juce::String readLoadingMarker (const juce::File& file);

/** Logs subject + ": could not write " + the file's path + "; " + consequence, for the first
    failed write of that file in this run of the program only. Any thread. */
void noteFailedWrite (const juce::File& file, const juce::String& subject, const juce::String& consequence);

/** Removes every copy of path, then appends it. */
void moveToEnd (juce::StringArray& paths, const juce::String& path);
} // namespace ScanMarkers
