#pragma once

#include <juce_core/juce_core.h>

/** The recent crash records that a bug report carries. The crash handler writes one file per crash
    into a folder beside the log, holding module offsets only (nothing more can be done safely in a
    crashing process); reading the folder finishes those records: it names the source file and line
    of every frame of the program's own code, keeps the finished record as JSON, and logs it once.
    Every access is serialised by one process-wide lock. */
class CrashHistory final
{
public:
    /** Records kept: older ones are deleted when the folder is read. */
    static constexpr int maxRecords = 5;

    /** A summary is cut to this many characters. */
    static constexpr int maxSummaryLength = 3000;

    /** The records' folder beside a log folder's log. */
    static juce::File recordFolderIn (const juce::File& logFolder);

    /** The folder that toJson reads; set by the log when it is set up. */
    static void setFolder (const juce::File& recordFolder);

    /** The records of the folder set last, newest first, as a JSON array (empty without a folder).
        Each holds "when", "process", "version", "exception", "inHost" and "summary". */
    static juce::var toJson();

    /** The records of a folder, newest first, finishing the ones the handler wrote since the last
        read and deleting all but the newest maxRecords. */
    static juce::Array<juce::var> readFolder (const juce::File& recordFolder);

private:
    CrashHistory() = delete;
};
