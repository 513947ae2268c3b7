/*
 * Wires up the options panel in one call, handing the window and the option groups to separate
 * attach methods.
 */
#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachOptionsPanelCallbacks()
{
    attachOptionsWindowCallbacks();
    attachSupportOptionCallbacks();
    attachAppearanceOptionCallbacks();
    attachAudioOptionCallbacks();
    attachChordOptionCallbacks();
    attachRecordingOptionCallbacks();
}
