#pragma once

#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tonefold::test
{
/** The VST3 bundle this build made, in whichever configuration; none when it was not built. */
inline juce::File builtPlugin()
{
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});

    for (const auto* config : { "Debug", "Release", "RelWithDebInfo", "MinSizeRel" })
    {
        const auto bundle = juce::File (binaryDir).getChildFile ("Tonefold_artefacts").getChildFile (config)
                                .getChildFile ("VST3").getChildFile ("Tonefold.vst3");
        if (bundle.isDirectory())
            return bundle;
    }

    return {};
}

/** A home folder of the test's own for as long as it exists: the plug-in keeps its log and its
    files in the user's folders. */
class ScopedPluginHome
{
public:
    ScopedPluginHome() : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedPluginHome() { setenv ("HOME", previousHome.toRawUTF8(), 1); }

    const juce::File& get() const noexcept { return home.get(); }

private:
    TempFolder home;
    juce::String previousHome;
};
} // namespace tonefold::test
