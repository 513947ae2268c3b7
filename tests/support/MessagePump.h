#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tonefold::test
{
/** Runs the message loop in short slices until the condition holds; false when it did not
    within the time allowed. */
inline bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace tonefold::test
