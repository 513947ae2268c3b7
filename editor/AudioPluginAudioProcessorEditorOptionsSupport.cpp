#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachSupportOptionCallbacks()
{
}
