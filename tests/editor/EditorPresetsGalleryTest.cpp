/*
 * Puts the editor into the states that belong to layout presets and saves a picture of each, once
 * with theme 0 and once with theme 1. Each pass builds a fresh PresetsEditor, so nothing done
 * under one theme shows up under the other. The state is asserted before its picture is taken, so
 * a step that did not work ends the test rather than storing a misleading picture.
 */
#include "editor/EditorHarness.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A themed editor at the size of the pictures. */
struct PresetsEditor : ThemedEditor
{
    explicit PresetsEditor (int theme) : ThemedEditor (theme)   { editor().setSize (1280, 760); }
};
} // namespace

TEST (EditorPresetsGalleryTest, EditModeWithInspectorAndPalette)
{
    for (const auto theme : { 0, 1 })
    {
        PresetsEditor rig (theme);
        auto& editor = rig.editor();
        auto& canvas = *editor.canvas;

        editor.editButton.triggerClick();
        // triggerClick() only posts the click, so edit mode starts once messages are pumped.
        runMessagesUntil ([&] { return canvas.isInEditMode(); }, 2000);
        canvas.selectOnly (canvas.getFrame (0));
        canvas.getFrame (0)->onSettingsRequested (canvas.getFrame (0));
        editor.editBar.onAddWidget();

        ASSERT_TRUE (editor.inspector.isVisible());
        ASSERT_TRUE (editor.palette.isVisible());
        saveGallerySnapshot (editor, "editor-presets-edit-mode-" + themeName (theme) + ".png", 1.0f);
    }
}

TEST (EditorPresetsGalleryTest, TheTopBarWithADirtyPreset)
{
    for (const auto theme : { 0, 1 })
    {
        PresetsEditor rig (theme);
        auto& editor = rig.editor();
        ASSERT_TRUE (editor.canvas->writePreset ("Evening Set"));
        editor.setActivePresetName ("Evening Set");
        // A name alone does not show the save button; the dirty flag does.
        editor.markLayoutDirty (true);

        ASSERT_TRUE (editor.saveLayoutButton.isVisible());
        const auto image = saveGallerySnapshot (editor, "editor-presets-dirty-top-bar-" + themeName (theme) + ".png", 1.0f);
        saveGalleryPng (image.getClippedImage ({ 0, 0, image.getWidth(), 46 }),
                        "editor-presets-dirty-top-bar-strip-" + themeName (theme) + ".png");
    }
}

TEST (EditorPresetsGalleryTest, TheReplaceAndRefusedNameCards)
{
    for (const auto theme : { 0, 1 })
    {
        PresetsEditor rig (theme);
        auto& editor = rig.editor();
        ASSERT_TRUE (editor.canvas->writePreset ("Studio"));

        editor.showSaveLayoutAsPrompt ({});
        auto* field = dynamic_cast<juce::TextEditor*> (editor.promptDialog.findChildWithID ("textField"));
        ASSERT_NE (field, nullptr);
        field->setText ("Studio", false);
        editor.promptDialog.accept();
        // Accepting a name that is taken writes nothing yet: the same card turns into a question.
        ASSERT_TRUE (editor.promptDialog.isConfirmMode());
        saveGallerySnapshot (editor, "editor-presets-replace-card-" + themeName (theme) + ".png", 1.0f);
        editor.promptDialog.cancel();

        editor.showSaveLayoutAsPrompt ({});
        // The field found for the first card is used again, which relies on the dialog keeping one
        // text field for all its cards.
        field->setText ("../Studio", false);
        editor.promptDialog.accept();
        ASSERT_TRUE (editor.promptDialog.isVisible());
        saveGallerySnapshot (editor, "editor-presets-refused-name-card-" + themeName (theme) + ".png", 1.0f);
        editor.promptDialog.cancel();
    }
}
