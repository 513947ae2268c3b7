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

    void logMessage (const juce::String& message) override;

private:
    juce::File logFile;
    juce::CriticalSection logLock;

    JUCE_DECLARE_NON_COPYABLE (ProcessLogFile)
};
