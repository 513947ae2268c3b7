#include "editor/EditorHarness.h"

#include "canvas/AppSettingsGlobals.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
struct ThemedEditor
{
    explicit ThemedEditor (int theme)
    {
        harness.skipFactoryLayouts();
        auto& editor = harness.openEditor();
        harness.processor->themeMode = theme;
        applyAppSettingsToGlobals (*harness.processor, editor.noteFont);
        editor.refreshLookAndFeel();
        editor.setSize (1280, 760);
    }

    ~ThemedEditor()
    {
        harness.processor->themeMode = 0;
        applyAppSettingsToGlobals (*harness.processor, harness.editor->noteFont);
    }

    AudioPluginAudioProcessorEditor& editor()   { return *harness.editor; }

    // The plug-in's editor holds the toast as a child, so one picture shows it with the top bar.
    EditorHarness harness { juce::AudioProcessor::wrapperType_VST3 };
};

juce::String themeName (int theme)   { return theme == 0 ? "dark" : "light"; }

void save (AudioPluginAudioProcessorEditor& editor, const juce::String& name)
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
        ThemedEditor rig (theme);
        rig.editor().optionsPanel.checkForUpdatesButton.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return rig.editor().recordOverlay.getToast().getText().isNotEmpty(); }, 2000));
        save (rig.editor(), "editor-updates-not-available-" + themeName (theme) + ".png");
    }
}

TEST (EditorOptionsUpdatesGalleryTest, UpdateFoundMarksTheSettingsButton)
{
    for (const auto theme : { 0, 1 })
    {
        ThemedEditor rig (theme);
        // As the updater delivers a found update on the message thread.
        rig.harness.processor->updater.onUpdateFound();
        save (rig.editor(), "editor-updates-found-" + themeName (theme) + ".png");
    }
}
