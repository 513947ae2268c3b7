#pragma once

#include <juce_core/juce_core.h>

namespace tonefold::test
{
/** The repository's tests/data folder: from the test environment, else beside this source file. */
inline juce::File testDataFolder()
{
    const auto source = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_SOURCE_DIR", {});

    if (source.isNotEmpty())
        return juce::File (source).getChildFile ("tests/data");

    return juce::File::getCurrentWorkingDirectory().getChildFile (__FILE__).getParentDirectory()
               .getSiblingFile ("data");
}
} // namespace tonefold::test
