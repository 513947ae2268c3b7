#pragma once

#include <juce_core/juce_core.h>

namespace tonefold::test
{
/** Collects every process log line written while it exists (it installs itself as the current
    logger and puts the previous one back when it goes). Lines are kept without their timestamp. */
class LogCapture final : private juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        return captured;
    }

    int count (const juce::String& message) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;

        for (auto& line : captured)
            n += line == message ? 1 : 0;

        return n;
    }

    bool contains (const juce::String& message) const { return count (message) > 0; }

    int countStartingWith (const juce::String& prefix) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;

        for (auto& line : captured)
            n += line.startsWith (prefix) ? 1 : 0;

        return n;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        captured.clear();
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        captured.add (message.fromFirstOccurrenceOf (" | ", false, false));
    }

    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray captured;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};
} // namespace tonefold::test
