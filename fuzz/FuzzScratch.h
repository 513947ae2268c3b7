#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace tonefold::fuzz
{
/** Swallows the log lines the code under test writes: only the fuzzer's own output is wanted. */
struct QuietLog final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Sends the log to a QuietLog from the first call on. */
inline void silenceTheLog()
{
    static QuietLog quiet;
    juce::Logger::setCurrentLogger (&quiet);
}

/** A folder of this process's own below base, named after the target; made on first use. */
inline const juce::File& scratchFolder (const char* target,
                                        const juce::File& base = juce::File::getSpecialLocation (juce::File::tempDirectory))
{
    static const juce::File folder = [&]
    {
        auto made = base.getChildFile ("tonefold-" + juce::String (target) + "-fuzz-" + juce::String ((int) ::getpid()));
        made.createDirectory();
        return made;
    }();
    return folder;
}
} // namespace tonefold::fuzz
