#include "editor/EditorHarness.h"

#include "canvas/AppSettingsGlobals.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The plug-in's editor at a fixed size; it holds the toast as a child, so one picture shows it
    with the top bar. The dark theme is put back afterwards. */
struct UpdatesRig final : ThemedEditor
{
    explicit UpdatesRig (int theme) : ThemedEditor (theme)   { editor().setSize (1280, 760); }
    ~UpdatesRig()   { harness.applyTheme (0); }
};

void save (TonefoldEditor& editor, const juce::String& name)
{
    // The toast fades in over a few frames.
    runMessagesUntil ([] { return false; }, 400);
    saveGalleryPng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), name);
}
} // namespace

TEST (EditorOptionsUpdatesGalleryTest, UpdateChecksNotAvailable)
{
    for (const auto theme : { 0, 1 })
    {
        UpdatesRig rig (theme);
        rig.editor().optionsPanel.checkForUpdatesButton.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return rig.editor().recordOverlay.getToast().getText().isNotEmpty(); }, 2000));
        save (rig.editor(), "editor-updates-not-available-" + themeName (theme) + ".png");
    }
}

TEST (EditorOptionsUpdatesGalleryTest, UpdateFoundMarksTheSettingsButton)
{
    for (const auto theme : { 0, 1 })
    {
        UpdatesRig rig (theme);
        // As the updater delivers a found update on the message thread.
        rig.harness.processor->updater.onUpdateFound();
        save (rig.editor(), "editor-updates-found-" + themeName (theme) + ".png");
    }
}
