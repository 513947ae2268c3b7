#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachAudioOptionCallbacks()
{
}
