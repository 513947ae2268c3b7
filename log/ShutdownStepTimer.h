#pragma once

#include <juce_core/juce_core.h>

/** Logs "shutdown: <step> took <seconds> s" when the scope it lives in took 100 ms or more. */
class ShutdownStepTimer final
{
public:
    static constexpr double thresholdMs = 100.0;

    /** The step name is borrowed: it must outlive the timer (a string literal). */
    explicit ShutdownStepTimer (const char* stepName);
    ~ShutdownStepTimer();

    /** The line logged for a step of the given duration, or empty when it was fast enough. */
    static juce::String messageFor (const char* stepName, double elapsedMs);

private:
    const char* stepName;
    double startMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShutdownStepTimer)
};
