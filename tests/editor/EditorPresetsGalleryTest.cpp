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

    AudioPluginAudioProcessorEditor& editor()   { return *harness.editor; }

    EditorHarness harness;
};

juce::String themeName (int theme)   { return theme == 0 ? "dark" : "light"; }

juce::Image save (AudioPluginAudioProcessorEditor& editor, const juce::String& name)
{
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    saveGalleryPng (image, name);
    return image;
}
} // namespace

TEST (EditorPresetsGalleryTest, EditModeWithInspectorAndPalette)
{
    for (const auto theme : { 0, 1 })
    {
        ThemedEditor rig (theme);
        auto& editor = rig.editor();
        auto& canvas = *editor.canvas;

        editor.editButton.triggerClick();
        runMessagesUntil ([&] { return canvas.isInEditMode(); }, 2000);
        canvas.selectOnly (canvas.getFrame (0));
        canvas.getFrame (0)->onSettingsRequested (canvas.getFrame (0));
        editor.editBar.onAddWidget();

        ASSERT_TRUE (editor.inspector.isVisible());
        ASSERT_TRUE (editor.palette.isVisible());
        save (editor, "editor-presets-edit-mode-" + themeName (theme) + ".png");
    }
}

TEST (EditorPresetsGalleryTest, TheTopBarWithADirtyPreset)
{
    for (const auto theme : { 0, 1 })
    {
        ThemedEditor rig (theme);
        auto& editor = rig.editor();
        ASSERT_TRUE (editor.canvas->writePreset ("Evening Set"));
        editor.setActivePresetName ("Evening Set");
        editor.markLayoutDirty (true);

        ASSERT_TRUE (editor.saveLayoutButton.isVisible());
        const auto image = save (editor, "editor-presets-dirty-top-bar-" + themeName (theme) + ".png");
        saveGalleryPng (image.getClippedImage ({ 0, 0, image.getWidth(), 46 }),
                        "editor-presets-dirty-top-bar-strip-" + themeName (theme) + ".png");
    }
}

TEST (EditorPresetsGalleryTest, TheReplaceAndRefusedNameCards)
{
    for (const auto theme : { 0, 1 })
    {
        ThemedEditor rig (theme);
        auto& editor = rig.editor();
        ASSERT_TRUE (editor.canvas->writePreset ("Studio"));

        editor.showSaveLayoutAsPrompt ({});
        auto* field = dynamic_cast<juce::TextEditor*> (editor.promptDialog.findChildWithID ("textField"));
        ASSERT_NE (field, nullptr);
        field->setText ("Studio", false);
        editor.promptDialog.accept();
        ASSERT_TRUE (editor.promptDialog.isConfirmMode());
        save (editor, "editor-presets-replace-card-" + themeName (theme) + ".png");
        editor.promptDialog.cancel();

        editor.showSaveLayoutAsPrompt ({});
        field->setText ("../Studio", false);
        editor.promptDialog.accept();
        ASSERT_TRUE (editor.promptDialog.isVisible());
        save (editor, "editor-presets-refused-name-card-" + themeName (theme) + ".png");
        editor.promptDialog.cancel();
    }
}
