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

    append (welcome);
}

juce::String ProcessLogFile::asOneLine (const juce::String& message)
{
    auto isControl = [] (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };

    auto p = message.getCharPointer();

    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            return message;

        if (isControl (c))
            break;
    }

    juce::MemoryOutputStream line;

    for (auto q = message.getCharPointer(); ! q.isEmpty();)
    {
        const auto c = q.getAndAdvance();

        if (! isControl (c))
            line.appendUTF8Char (c);
        else if (c == '\n')
            line << "\\n";
        else if (c == '\r')
            line << "\\r";
        else if (c == '\t')
            line << "\\t";
        else
            line << (c <= 0xff ? "\\x" : "\\u")
                 << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', c <= 0xff ? 2 : 4);
    }

    return line.toUTF8();
}

void ProcessLogFile::logMessage (const juce::String& message)
{
    append (asOneLine (message));
}

void ProcessLogFile::append (const juce::String& text)
{
    const juce::ScopedLock lock (logLock);
    DBG (text);
    juce::FileOutputStream out (logFile, 256);
    out << text << juce::newLine;
}
