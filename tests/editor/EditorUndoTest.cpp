/*
 * Checks that undo and redo in the editor act on the canvas alone. For each of two wrappers it
 * loads a MIDI file, records the source, instrument and mode values, lays out two widgets and
 * tidies them up. Ctrl+Z must then give back the exact earlier canvas text and Ctrl+Shift+Z the
 * tidied one, while the recorded values stay put. The comparison works on text, so a change in any
 * written widget attribute counts.
 */
#include "editor/EditorHarness.h"

#include "support/SmallMidiFile.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
juce::KeyPress ctrlKey (int code, bool shift = false)
{
    const auto modifiers = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

/** The canvas part of the layout: the grid and the widgets with their places and settings. */
juce::String canvasPart (WidgetCanvas& canvas)
{
    const auto layout = canvas.writeLayout (false);
    juce::String text;

    for (const auto* child : layout->getChildIterator())
        text << child->toString (juce::XmlElement::TextFormat().singleLine()) << "\n";

    // Only the cols and rows attributes of the root go into the text, so a difference in its other
    // attributes cannot fail the comparison.
    return layout->getStringAttribute ("cols") + "x" + layout->getStringAttribute ("rows") + "\n" + text;
}
} // namespace

TEST (EditorUndoTest, UndoingATidyUpBringsBackTheLayoutAndLeavesTheSourceAndInstrumentAlone)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        EditorHarness harness (wrapper);
        harness.skipFactoryLayouts();
        auto& editor = harness.openEditor();
        editor.setSize (1200, 800);

        // Playing a file: the source is FILE, the mode to go back to is PLUG with the synthesiser.
        editor.loadMidiFile (writeHeldNoteMidiFile (harness.file ("Blues.mid")));
        // The switch to the file source must have happened before the values below are read, or
        // they would describe the state before the load.
        ASSERT_EQ (editor.sourceMode, 3);
        const auto sourceBefore = harness.processor->soundSource.load();
        const auto returnBefore = editor.lastSourceMode;
        const auto pluginModeBefore = editor.pluginMode;
        const auto instrumentBefore = harness.processor->internalInstrument.get();

        auto& canvas = *editor.canvas;
        canvas.clearAll();
        canvas.addWidget ("chordName", 3.0f, 2.0f, 4.0f, 3.0f, {});
        canvas.addWidget ("keyboard", 1.0f, 7.0f, 9.0f, 3.0f, {});
        canvas.setEditMode (true);
        // The setup steps are dropped from the history, which leaves the tidy-up as the one step
        // for Ctrl+Z to take back.
        canvas.clearUndoHistory();
        const auto untidy = canvasPart (canvas);

        editor.editBar.onTidyUp();
        // If the tidy-up moved nothing, the undo check below would pass without proving anything.
        ASSERT_NE (canvasPart (canvas), untidy);
        const auto tidy = canvasPart (canvas);

        ASSERT_TRUE (editor.keyPressed (ctrlKey ('z')));
        EXPECT_EQ (canvasPart (canvas), untidy);
        EXPECT_EQ (editor.sourceMode, 3);
        EXPECT_EQ (editor.sourceSwitch.getSelectedIndex(), 3);
        EXPECT_EQ (harness.processor->soundSource.load(), sourceBefore);
        EXPECT_EQ (editor.lastSourceMode, returnBefore);
        EXPECT_EQ (editor.pluginMode, pluginModeBefore);
        EXPECT_EQ (harness.processor->internalInstrument.get(), instrumentBefore);
        EXPECT_TRUE (harness.processor->player.loaded.load());

        // Redo likewise moves the widgets only.
        ASSERT_TRUE (editor.keyPressed (ctrlKey ('z', true)));
        EXPECT_EQ (canvasPart (canvas), tidy);
        EXPECT_EQ (editor.sourceMode, 3);
        EXPECT_EQ (harness.processor->soundSource.load(), sourceBefore);
    }
}
