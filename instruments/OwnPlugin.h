#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Recognises this program's own VST3 plug-in among the plug-ins a host could load, so that the
    program never hosts itself: its own bundle by path, any copy of it by its class id. */
namespace OwnPlugin
{
/** The VST3 bundle whose library this code runs from, when it runs as a VST3 plug-in
    (".../Name.vst3/Contents/<arch>/Name.so"); none in the application, the tools and the tests. */
juce::File runningBundle();

/** The unique id that the framework's VST3 hosting gives this program's plug-in class. */
int vst3UniqueId();

/** Whether path names ownBundle itself or a file inside it, after symbolic links are resolved.
    False when ownBundle is none. */
bool isInsideBundle (const juce::String& path, const juce::File& ownBundle);

/** Whether a description names this program's plug-in: a VST3 class with its class id, or anything
    inside ownBundle. */
bool isOwnPlugin (const juce::PluginDescription& description, const juce::File& ownBundle);
} // namespace OwnPlugin
