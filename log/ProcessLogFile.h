#pragma once

#include <juce_core/juce_core.h>

/** The logger behind the process log: appends each message and a CR LF to one file under a lock.
    Like juce::FileLogger it trims an over-long file to its tail and writes a header block when it
    is created, but it lives for the whole process on purpose, so it carries no leak detector. */
class ProcessLogFile final : public juce::Logger
{
public:
    ProcessLogFile (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialFileSizeBytes);

    const juce::File& getLogFile() const noexcept { return logFile; }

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
    juce::CriticalSection logLock;

    JUCE_DECLARE_NON_COPYABLE (ProcessLogFile)
};
