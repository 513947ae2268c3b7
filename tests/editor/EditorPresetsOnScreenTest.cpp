/*
 * Runs the layouts menu and the name card with the editor showing in a real window, where popups,
 * focus and key presses behave as they do for a user. OnScreenRig opens the editor, puts it in the
 * window and waits until it shows; the tests then act and pump messages until the expected result
 * arrives or the time runs out. Preset names travel from the menu or the text field to the
 * editor's active name and the button text.
 */
#include "editor/EditorHarness.h"

#include "support/MessagePump.h"
#include "support/OpenMenus.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The plug-in editor in a window on the (virtual) desktop. */
struct OnScreenRig
{
    // Factory layouts must be skipped before the editor opens, so the presets a test writes are
    // the only ones in the menu.
    OnScreenRig()
    {
        harness.skipFactoryLayouts();
        harness.openEditor();
        window.show (*harness.editor);
        runMessagesUntil ([&] { return harness.editor->isShowing(); }, 5000);
    }

    // Closes the editor while the window still exists: the members go only after this body, the
    // window first and the harness last.
    ~OnScreenRig()
    {
        harness.closeEditor();
    }

    TonefoldEditor& editor()   { return *harness.editor; }

    EditorHarness harness;
    TestDocumentWindow window { false };
};

// Calls keyPressed() directly with key code 0 and the character as text, so typing needs no
// keyboard focus.
void typeText (juce::Component& target, const juce::String& text)
{
    for (auto c : text)
        target.keyPressed (juce::KeyPress (0, {}, c));
}
} // namespace

TEST (EditorPresetsOnScreenTest, TheLayoutsMenuOpensBelowItsButtonAndDismissesQuietly)
{
    OnScreenRig rig;
    ASSERT_TRUE (rig.editor().canvas->writePreset ("Alpha"));
    const auto framesBefore = rig.editor().canvas->getNumFrames();

    rig.editor().layoutButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    auto* menu = openMenuWindow();
    EXPECT_GE (menu->getScreenY(), rig.editor().layoutButton.getScreenBounds().getY());

    pressKeys (*menu, { juce::KeyPress::escapeKey });
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() == nullptr; }, 5000));

    // Give a late result the chance to arrive: a dismissed menu changes nothing.
    runMessagesUntil ([] { return false; }, 100);
    EXPECT_EQ (rig.editor().activePresetName, "");
    EXPECT_FALSE (rig.editor().promptDialog.isVisible());
    EXPECT_EQ (rig.editor().canvas->getNumFrames(), framesBefore);
}

TEST (EditorPresetsOnScreenTest, ChoosingFromTheMenuByKeysOpensThePreset)
{
    OnScreenRig rig;
    ASSERT_TRUE (rig.editor().canvas->writePreset ("Alpha"));

    rig.editor().layoutButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));

    // The first selectable item is the only preset.
    pressKeys (*openMenuWindow(), { juce::KeyPress::downKey, juce::KeyPress::returnKey });
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.editor().activePresetName == "Alpha"; }, 5000));
    EXPECT_EQ (rig.editor().layoutButton.getButtonText(), "ALPHA");
}

TEST (EditorPresetsOnScreenTest, APromptFocusedAndTypedByKeyPressesSavesTheLayout)
{
    OnScreenRig rig;
    auto& e = rig.editor();

    // Calling onClick directly opens the card at once, without pumping messages.
    e.saveLayoutButton.onClick();
    ASSERT_TRUE (e.promptDialog.isVisible());
    auto* field = dynamic_cast<juce::TextEditor*> (e.promptDialog.findChildWithID ("textField"));
    ASSERT_NE (field, nullptr);
    runMessagesUntil ([&] { return field->hasKeyboardFocus (false); }, 2000);

    // With everything selected, the first typed character replaces the suggested name instead of
    // adding to it.
    field->selectAll();
    typeText (*field, "Night");
    EXPECT_EQ (field->getText(), "Night");
    // Return goes to the field itself, so this also covers the link from the field to accepting
    // the card.
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (runMessagesUntil ([&] { return e.activePresetName == "Night"; }, 5000));
    EXPECT_FALSE (e.promptDialog.isVisible());
    EXPECT_TRUE (rig.harness.file ("presets/Night.xml").existsAsFile());
    EXPECT_EQ (e.layoutButton.getButtonText(), "NIGHT");
}
