#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tonefold::test
{
/** Sleeps in 1 ms steps until the condition holds, for state that other threads change; false when
    it did not within the time allowed. Runs no messages (see runMessagesUntil for that). */
inline bool pollUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}
} // namespace tonefold::test
