// Built into the standalone application only (never into the shared code or the plug-in): fills
// the standalone hooks during static initialisation, before any other code of the program runs.

#include "app/StandaloneHooks.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
juce::AudioDeviceManager* currentDeviceManager()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return &holder->deviceManager;

    return nullptr;
}

void saveCurrentHolderState()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();

    if (holder == nullptr)
        return;

    // The wrapper stores its window's place only as the window goes, full screen or not.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            standaloneHooks::saveWindowPosition (holder->settings.get(), *window);

    standaloneHooks::saveStandaloneState (holder->settings.get(),
                                          holder->processor.get(),
                                          &holder->deviceManager,
                                          static_cast<bool> (holder->shouldMuteInput.getValue()));
}

struct StandaloneHooksInstaller
{
    StandaloneHooksInstaller()
    {
        standaloneDeviceManagerHook = currentDeviceManager;
        hideOptionsButtonHook = standaloneHooks::hideOptionsButton;
        saveStandaloneStateHook = saveCurrentHolderState;
    }
};

const StandaloneHooksInstaller installer;
} // namespace
