#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachOptionsPanelCallbacks()
{
    attachSupportOptionCallbacks();
    attachAppearanceOptionCallbacks();
    attachAudioOptionCallbacks();
    attachChordOptionCallbacks();
    attachRecordingOptionCallbacks();
}
