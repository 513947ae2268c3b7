#pragma once

#include <juce_core/juce_core.h>

/** The logger behind the process log: appends each message and a CR LF to one file, each line with
    a single write to a descriptor opened for appending, so lines of several threads (and the crash
    handler's, through a copy of the descriptor) never mix. Like juce::FileLogger it trims an
    over-long file to its tail and writes a header block when it is created, but it lives for the
    whole process on purpose, so it carries no leak detector.

    The log must never hold the program up: a path that is not a regular file (a named pipe, which
    would wait for a reader, or a device) is refused without waiting, and the log then goes to the
    standard error stream. */
class ProcessLogFile final : public juce::Logger
{
public:
    ProcessLogFile (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialFileSizeBytes);
    ~ProcessLogFile() override;

    /** The file the log is written to; an empty File when it goes to the standard error stream. */
    juce::File getLogFile() const;

    /** A descriptor of its own (to be closed by the caller) that appends where this logger does,
        or -1 when none could be made. */
    int duplicateDescriptor() const;

    /** Each message is one line of the file: control characters (C0 including line breaks, DEL,
        C1, the Unicode line and paragraph separators) are written as escapes, \n, \r, \t,
        \xHH or \uHHHH, so a text from outside (a path from a document, a device name) can never
        forge a line. */
    void logMessage (const juce::String& message) override;

    /** The message as logMessage writes it. */
    static juce::String asOneLine (const juce::String& message);

private:
    void append (const juce::String& text);

    juce::File logFile;
    int descriptor = -1;
    bool writesToFile = false;
    juce::CriticalSection logLock;

    JUCE_DECLARE_NON_COPYABLE (ProcessLogFile)
};
