#include "instruments/OwnPlugin.h"

#include <climits>
#include <cstdlib>
#include <memory>

#if ! defined (JucePlugin_ManufacturerCode) || ! defined (JucePlugin_PluginCode)
 #error "The plug-in's manufacturer and plug-in codes are needed to recognise its class id"
#endif

namespace
{
/** The path with every symbolic link resolved; the path as given when it does not exist. */
juce::String resolvedPath (const juce::String& path)
{
    const std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (path.toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::String::fromUTF8 (resolved.get()) : path;
}
} // namespace

juce::File OwnPlugin::runningBundle()
{
    const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto contents = library.getParentDirectory().getParentDirectory();
    const auto bundle = contents.getParentDirectory();

    if (contents.getFileName() != "Contents" || ! bundle.hasFileExtension (".vst3") || ! bundle.isDirectory())
        return {};

    return bundle;
}

int OwnPlugin::vst3UniqueId()
{
    // The wrapper's component class id is these four words; the host's id is a hash of them
    // (each step: value * 31 + word, in unsigned 32-bit arithmetic).
    const juce::uint32 words[] = { 0xABCDEF01u, 0x9182FAEBu, (juce::uint32) JucePlugin_ManufacturerCode,
                                   (juce::uint32) JucePlugin_PluginCode };
    juce::uint32 value = 0;

    for (const auto word : words)
        value = value * 31u + word;

    return (int) value;
}

bool OwnPlugin::isInsideBundle (const juce::String& path, const juce::File& ownBundle)
{
    if (ownBundle == juce::File() || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const auto bundle = juce::File (resolvedPath (ownBundle.getFullPathName()));
    const auto candidate = juce::File (resolvedPath (path));
    return candidate == bundle || candidate.isAChildOf (bundle);
}

bool OwnPlugin::isOwnPlugin (const juce::PluginDescription& description, const juce::File& ownBundle)
{
    if (description.pluginFormatName == "VST3" && description.uniqueId == vst3UniqueId())
        return true;

    return isInsideBundle (description.fileOrIdentifier, ownBundle);
}
