#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachSupportOptionCallbacks()
{
    // "Check for updates" and the updater's results (AudioPluginAudioProcessorEditorUpdates.cpp).
    attachUpdateCallbacks();
}
