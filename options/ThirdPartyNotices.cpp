/*
 * Finds the notices text on disk by trying a fixed list of places relative to the running module.
 */
#include "options/ThirdPartyNotices.h"

juce::File programModuleFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File findThirdPartyNotices (const juce::File& moduleFolder)
{
    constexpr auto fileName = "THIRD-PARTY-NOTICES.txt";
    const auto parent = moduleFolder.getParentDirectory();

    // The order sets the priority. For a module in /opt/app/bin the candidates lie in
    // /opt/app/Resources, /opt/app/bin and /opt/app/share/doc/tonefold.
    for (const auto& candidate : { parent.getChildFile ("Resources").getChildFile (fileName),
                                   moduleFolder.getChildFile (fileName),
                                   parent.getChildFile ("share/doc/tonefold").getChildFile (fileName) })
        if (candidate.existsAsFile())
            return candidate;

    return {};
}
