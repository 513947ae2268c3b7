/*
 * Measures a scope from construction to destruction and logs the duration only when it reaches the
 * threshold.
 */
#include "log/ShutdownStepTimer.h"

#include "log/Log.h"

ShutdownStepTimer::ShutdownStepTimer (const char* name)
    : stepName (name), startMs (juce::Time::getMillisecondCounterHiRes())
{
}

ShutdownStepTimer::~ShutdownStepTimer()
{
    const auto message = messageFor (stepName, juce::Time::getMillisecondCounterHiRes() - startMs);
    if (message.isNotEmpty())
        logLine (message);
}

juce::String ShutdownStepTimer::messageFor (const char* name, double elapsedMs)
{
    // Exactly 100 ms still counts and reads "0.10 s"; 99.9 ms gives an empty string, which the
    // destructor skips.
    if (elapsedMs < thresholdMs)
        return {};

    return "shutdown: " + juce::String (name) + " took " + juce::String (elapsedMs / 1000.0, 2) + " s";
}
