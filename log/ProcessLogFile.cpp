#include "log/ProcessLogFile.h"

ProcessLogFile::ProcessLogFile (const juce::File& file, const juce::String& welcomeMessage,
                                juce::int64 maxInitialFileSizeBytes)
    : logFile (file)
{
    juce::FileLogger::trimFileSize (logFile, maxInitialFileSizeBytes);

    if (! logFile.exists())
        logFile.create();

    juce::String welcome;
    welcome << juce::newLine
            << "**********************************************************" << juce::newLine
            << welcomeMessage << juce::newLine
            << "Log started: " << juce::Time::getCurrentTime().toString (true, true) << juce::newLine;

    logMessage (welcome);
}

void ProcessLogFile::logMessage (const juce::String& message)
{
    const juce::ScopedLock lock (logLock);
    DBG (message);
    juce::FileOutputStream out (logFile, 256);
    out << message << juce::newLine;
}
