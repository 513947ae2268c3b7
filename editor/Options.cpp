/*
 * Connects the options panel to the editor, one group of callbacks per call.
 */
#include "editor/TonefoldEditor.h"

//==============================================================================
void TonefoldEditor::attachOptionsPanelCallbacks()
{
    attachOptionsWindowCallbacks();
    attachSupportOptionCallbacks();
    attachAppearanceOptionCallbacks();
    // Also hooks audioOutputPin, so its device name reaches the panel.
    attachAudioOptionCallbacks();
    attachChordOptionCallbacks();
    attachRecordingOptionCallbacks();
}
