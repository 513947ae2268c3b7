#include "editor/TonefoldEditor.h"

//==============================================================================
void TonefoldEditor::attachSupportOptionCallbacks()
{
    // Bug reports: both "Report a bug..." buttons of the panel. The options window goes first, so
    // the report panel that opens over the editor is not hidden behind it.
    optionsPanel.onReportBug = [this]
    {
        closeOptionsWindow();
        openBugReport ({});
    };

    // "Check for updates" and the updater's results (Updates.cpp).
    attachUpdateCallbacks();
}
