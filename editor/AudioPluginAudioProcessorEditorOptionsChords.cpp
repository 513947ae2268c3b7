#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachChordOptionCallbacks()
{
}
