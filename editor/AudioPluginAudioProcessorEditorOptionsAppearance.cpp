#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachAppearanceOptionCallbacks()
{
}
