/*
 * Stamps messages with the local time to the millisecond and hands them to JUCE's current logger.
 */
#include "log/Log.h"

juce::String logTimestampFor (juce::Time time)
{
    const auto millis = time.toMilliseconds();
    const auto wholeSeconds = juce::Time (millis - (millis % 1000));
    // The format string stops at seconds, so the remainder is added by hand: 7 ms becomes ".007".
    return wholeSeconds.formatted ("%Y-%m-%d %H:%M:%S") + "."
         + juce::String (static_cast<int> (millis % 1000)).paddedLeft ('0', 3);
}

juce::String logTimestamp()
{
    return logTimestampFor (juce::Time::getCurrentTime());
}

void logLine (const juce::String& message)
{
    juce::Logger::writeToLog (logTimestamp() + " | " + message);
}
