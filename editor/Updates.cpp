#include "editor/TonefoldEditor.h"

#include "diagnostics/BackendSettings.h"
#include "platform/WebPageOpener.h"
#include "ui/ThemePalette.h"

//==============================================================================
void TonefoldEditor::attachUpdateCallbacks()
{
    optionsPanel.onCheckForUpdates = [this]
    {
        if (processor.updater.isInitialised())
        {
            // The library answers through the updater's callbacks below, and with its dialog.
            processor.updater.checkForUpdatesWithUi();
            return;
        }

        // No updater runs here (the plug-in, or a system without an update library), so no result
        // would ever come: the button must not wait for one.
        optionsPanel.refreshUpdateButton();
        noticeLayer().showWarning ("Update checks are not available in this build.", 3000);
    };

    auto& updater = processor.updater;

    updater.onUpdateFound = [this]
    {
        const auto wasAvailable = updateAvailable;
        updateAvailable = true;

        optionsPanel.setUpdateState (true, true);
        settingsButton.setDotColour (ThemePalette::accent.getARGB());

        // Automatic checks repeat every few hours: the user is told once per window.
        if (! wasAvailable)
            noticeLayer().showMessage ("A new version of Tonefold is available - see Settings", 3000);
    };

    // The library's dialog reports the error; the button only becomes usable again.
    updater.onNoUpdateFound = [this] { optionsPanel.refreshUpdateButton(); };
    updater.onUpdateError = [this] { optionsPanel.refreshUpdateButton(); };

    updater.setDialogPresenter ([this] (const UpdateNotice& notice) { showUpdateNotice (notice); });
    updateDialog.onOpenReleaseNotes = [] (const juce::String& url) { openWebPage (url); };
}

void TonefoldEditor::showUpdateNotice (const UpdateNotice& notice)
{
    juce::Component& host = optionsPanel.isShowing() ? static_cast<juce::Component&> (optionsPanel) : *this;

    if (updateDialog.getParentComponent() != &host)
        host.addChildComponent (updateDialog);

    updateDialog.setBounds (host.getLocalBounds());
    updateDialog.show (notice);
}

void TonefoldEditor::startUpdaterOnce()
{
    // The processor outlives its editors; a later editor of the same application finds the
    // updater running and leaves it be.
    if (! isStandaloneEditor() || processor.updater.isInitialised())
        return;

    const auto deployment = BackendSettings::readFrom (processor.appDataFolder);
    processor.updater.start (deployment.updateFeed, deployment.updateKey);
}

void TonefoldEditor::clearUpdaterCallbacks()
{
    auto& updater = processor.updater;
    updater.onUpdateFound = nullptr;
    updater.onNoUpdateFound = nullptr;
    updater.onUpdateError = nullptr;
    updater.setDialogPresenter ({});
}
