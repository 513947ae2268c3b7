#include "editor/AudioPluginAudioProcessorEditor.h"

//==============================================================================
void AudioPluginAudioProcessorEditor::attachSupportOptionCallbacks()
{
    //==============================================================================
    // Bug reports: both "Report a bug..." buttons of the panel.
    optionsPanel.onReportBug = [this]
    {
        // The options window goes first (the panel's own close does that), so the report panel
        // that opens over the editor is not hidden behind it.
        if (optionsPanel.onClose != nullptr)
            optionsPanel.onClose();

        openBugReport ({});
    };
}
