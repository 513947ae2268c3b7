/*
 * Hands key presses straight to the editor's keyPressed and checks two things: the return value,
 * which tells whether the editor took the key, and the state the key should or should not have
 * changed. The fixture builds a fresh editor for each test, without factory presets, so canvas
 * contents, player and metronome start from a known point. Keys refused with false matter as much
 * as those taken, because JUCE then offers them to other components.
 */
#include "editor/EditorHarness.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
// JUCE's command modifier is the Command key on macOS and Ctrl elsewhere, so these tests follow
// the platform.
const auto ctrl = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;

// The text character is 0, which leaves the editor just the key code and the modifiers to go by.
juce::KeyPress key (int code, int modifiers = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

class EditorKeysTest : public ::testing::Test
{
protected:
    EditorKeysTest()
    {
        // The marker has to be in the folder before the editor opens, or the factory layouts could
        // be seeded.
        harness.skipFactoryLayouts();
        editor = &harness.openEditor();
        editor->setSize (1200, 800);
    }

    /** The canvas in edit mode with n widgets, none selected. */
    WidgetCanvas& editingWith (int n)
    {
        auto& canvas = *editor->canvas;

        canvas.clearAll();

        // Widgets are 4 units wide and stand side by side at x = 0, 4, 8, so none overlap.
        for (int i = 0; i < n; ++i)
            canvas.addWidget ("chordName", (float) (i * 4), 0.0f, 4.0f, 3.0f, {});

        canvas.setEditMode (true);
        // Adding the widgets must not be undoable, or Ctrl+Z in a test could remove them instead
        // of reverting the test's own step.
        canvas.clearUndoHistory();
        return canvas;
    }

    void showModalCard()
    {
        editor->promptDialog.showConfirm ("Title", "Message", "OK", "Cancel");
        // A failed ASSERT returns from this helper alone; the calling test would carry on.
        ASSERT_TRUE (editor->promptDialog.isVisible());
    }

    EditorHarness harness;
    // Owned by the harness; it dangles once the harness closes or reopens its editor.
    TonefoldEditor* editor = nullptr;
};
} // namespace

TEST_F (EditorKeysTest, CtrlSRunsTheSaveButtonsClickInEitherCase)
{
    int clicks = 0;

    // Without a click action the key is still taken.
    EXPECT_TRUE (editor->keyPressed (key ('s', ctrl)));

    // Replaces the button's action, so the count covers the three presses below and leaves out the
    // one above.
    editor->saveLayoutButton.onClick = [&clicks] { ++clicks; };
    EXPECT_TRUE (editor->keyPressed (key ('s', ctrl)));
    EXPECT_TRUE (editor->keyPressed (key ('S', ctrl)));
    EXPECT_TRUE (editor->keyPressed (key ('S', ctrl | shift)));
    EXPECT_EQ (clicks, 3);

    // A plain S is not the shortcut.
    EXPECT_FALSE (editor->keyPressed (key ('s')));
    EXPECT_EQ (clicks, 3);
}

TEST_F (EditorKeysTest, KeysWhoseCommandsAreNotHereAreLeftToOthers)
{
    for (const auto& k : { key ('d', alt), key ('x'), key ('o'),
                           key (juce::KeyPress::F1Key) })
        EXPECT_FALSE (editor->keyPressed (k)) << k.getTextDescription();
}

TEST_F (EditorKeysTest, CtrlOOpensTheMidiFileChooser)
{
    // Starting from null shows that the key press itself made the chooser.
    ASSERT_EQ (editor->midiFileChooser, nullptr);
    EXPECT_TRUE (editor->keyPressed (key ('O', ctrl)));
    EXPECT_NE (editor->midiFileChooser, nullptr);
    editor->midiFileChooser.reset();
}

TEST_F (EditorKeysTest, ShiftSpaceStartsAndStopsTheMetronomeUnlessACardIsShowing)
{
    auto& metronome = harness.processor->metronome;
    ASSERT_FALSE (metronome.isRunning());

    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::spaceKey, shift)));
    EXPECT_TRUE (metronome.isRunning());
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::spaceKey, shift)));
    EXPECT_FALSE (metronome.isRunning());

    // An extra Ctrl makes it a different key, which is refused and leaves the metronome stopped.
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::spaceKey, shift | ctrl)));
    EXPECT_FALSE (metronome.isRunning());

    showModalCard();
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::spaceKey, shift)));
    EXPECT_FALSE (metronome.isRunning());
}

TEST_F (EditorKeysTest, SpacePlaysAndPausesOnlyALoadedFile)
{
    auto& player = harness.processor->player;
    const auto space = key (juce::KeyPress::spaceKey);

    EXPECT_FALSE (editor->keyPressed (space));
    EXPECT_FALSE (player.playing.load());

    // Setting the flag by hand is enough for the key to act; no file is read.
    player.loaded = true;
    EXPECT_TRUE (editor->keyPressed (space));
    EXPECT_TRUE (player.playing.load());
    EXPECT_TRUE (editor->keyPressed (space));
    EXPECT_FALSE (player.playing.load());

    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::spaceKey, alt)));

    showModalCard();
    EXPECT_FALSE (editor->keyPressed (space));
    EXPECT_FALSE (player.playing.load());
    player.loaded = false;
}

TEST_F (EditorKeysTest, EditingKeysActOnlyInEditMode)
{
    auto& canvas = editingWith (3);
    ASSERT_EQ (canvas.getNumFrames(), 3);

    EXPECT_TRUE (editor->keyPressed (key ('a', ctrl)));
    EXPECT_EQ ((int) canvas.getSelection().size(), 3);

    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::deleteKey)));
    EXPECT_EQ (canvas.getNumFrames(), 0);

    // Undo takes the count from 0 back to 3, and redo brings it to 0 again.
    EXPECT_TRUE (editor->keyPressed (key ('z', ctrl)));
    EXPECT_EQ (canvas.getNumFrames(), 3);
    EXPECT_TRUE (editor->keyPressed (key ('Z', ctrl | shift)));
    EXPECT_EQ (canvas.getNumFrames(), 0);

    // Empty stacks: the key is still taken and nothing changes.
    EXPECT_TRUE (editor->keyPressed (key ('z', ctrl | shift)));
    EXPECT_EQ (canvas.getNumFrames(), 0);

    // A modifier turns Backspace into something else.
    editingWith (2);
    canvas.selectAll();
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::backspaceKey, shift)));
    EXPECT_EQ (canvas.getNumFrames(), 2);
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (canvas.getNumFrames(), 0);

    // The canvas is empty after the last delete, so it is refilled: an unchanged count of 2 then
    // shows that Delete did nothing outside edit mode.
    editingWith (2);
    canvas.setEditMode (false);

    for (const auto& k : { key ('a', ctrl), key ('z', ctrl), key (juce::KeyPress::deleteKey), key (']', ctrl), key ('[', ctrl) })
        EXPECT_FALSE (editor->keyPressed (k)) << k.getTextDescription();

    EXPECT_EQ (canvas.getNumFrames(), 2);
}

TEST_F (EditorKeysTest, BracketsMoveTheSelectionInZOrder)
{
    auto& canvas = editingWith (3);
    auto* first = canvas.getFrame (0);
    ASSERT_NE (first, nullptr);

    canvas.selectOnly (first);

    // Index 0 is the back and 2 the front. Each step starts where the previous one left the frame,
    // so the order matters: 0, 1, 2, 1, 0, 2, 0.
    struct Step { juce::KeyPress k; int expectedIndex; };
    const Step steps[] {
        { key (']', ctrl), 1 },             // forward one
        { key ('}', ctrl | shift), 2 },     // to the front (the shifted bracket arrives as a brace)
        { key ('[', ctrl), 1 },             // backward one
        { key ('{', ctrl | shift), 0 },     // to the back
        { key (']', ctrl | shift), 2 },
        { key ('[', ctrl | shift), 0 },
    };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (editor->keyPressed (s.k)) << s.k.getTextDescription();
        EXPECT_EQ (canvas.indexOfFrame (first), s.expectedIndex) << s.k.getTextDescription();
    }
}

TEST_F (EditorKeysTest, EscapeWithNothingToLeaveIsNotTaken)
{
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::escapeKey)));

    // Shift+Escape must leave focus mode on, so that the plain Escape after it has something to
    // leave.
    editor->setFocusMode (true);
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::escapeKey, shift)));
    EXPECT_TRUE (editor->focusMode);
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->focusMode);
    EXPECT_FALSE (editor->focusApplied);
}
