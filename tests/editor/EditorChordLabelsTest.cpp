/*
 * Sends MIDI blocks through the processor and steps the editor's timer by hand, to check how
 * chords, shortcuts and requests reach the chord-label dialog. Every clock of the editor reads one
 * variable, and a played chord is a processed block followed by a single frame. A capture is armed
 * with a target, waits for a chord to be released and then goes to the options panel or the
 * dialog, an open dialog coming first. A saved label has to reach the preferences, the active
 * definitions, the panel and the file. The fixture clears the active definitions when it ends.
 */
#include "editor/EditorHarness.h"

#include "theory/ActiveChordDefinitions.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
using Notes = std::vector<int>;

// The intervals above the lowest note are 0, 4, 7 here and 0, 3, 7 for the other chord, so the two
// are different shapes and a label for one does not match the other.
const Notes cMajor { 60, 64, 67 };
const Notes dMinor { 62, 65, 69 };

const auto alt = juce::ModifierKeys::altModifier;

/** An editor on clocks that move only when the test says, its processor playing blocks of MIDI. */
class EditorChordLabelsTest : public ::testing::Test
{
protected:
    EditorChordLabelsTest()
    {
        harness.skipFactoryLayouts();
        // The clocks are replaced before the editor is opened with them. All three read nowMs, so
        // they cannot drift apart.
        clocks.highResolutionMs = [this] { return nowMs; };
        clocks.millisecondCounter = [this] { return (juce::uint32) nowMs; };
        clocks.wallClockMs = [this] { return (juce::int64) nowMs; };
        editor = &harness.openEditor (clocks);
        editor->setSize (1100, 740);
        // The processor has to be prepared before its first block; play() uses the same 256
        // samples.
        harness.processor->prepareToPlay (48000.0, 256);
    }

    ~EditorChordLabelsTest() override
    {
        harness.processor->releaseResources();
        // The active definitions do not belong to the harness and would otherwise carry over into
        // the next test.
        setActiveChordDefinitions ({});
    }

    TonefoldProcessor& processor()   { return *harness.processor; }
    ChordRoad& road()                        { return editor->chordRoad; }

    /** One audio block that presses (on) or releases the notes, then one frame. */
    void play (const Notes& notes, bool on = true)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        // All events sit at sample 0 of the block, so the notes of a chord start or end together.
        for (auto note : notes)
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                              : juce::MidiMessage::noteOff (1, note), 0);

        // The block comes before the frame, because the frame has to see the notes the block has
        // just changed.
        processor().processBlock (buffer, midi);
        tick();
    }

    void release (const Notes& notes)   { play (notes, false); }

    /** A chord pressed and let go, a frame each. */
    void strike (const Notes& notes)
    {
        play (notes);
        release (notes);
    }

    // Moves the clock first and then runs one timer callback. A long interval is therefore a
    // single jump: tick (5000.0) is one late frame, not the hundreds that 16 ms steps would need.
    void tick (double afterMs = 16.0)
    {
        nowMs += afterMs;
        editor->timerCallback();
    }

    // Starts from an empty reading and sets a fixed id, so a test can tell by name which
    // definition is in force.
    static ChordDefinition definitionFor (const Notes& notes, const juce::String& id)
    {
        auto definition = ChordDefinition::fromReading ({}, notes);
        definition.id = id;
        definition.normalise();
        return definition;
    }

    ChordLabelDialog& dialog()   { return editor->labelDialog; }

    EditorHarness harness;
    // Starts as the system's clocks; the constructor then replaces the three the tests control.
    EditorClocks clocks = EditorClocks::system();
    double nowMs = 100000.0;
    // Owned by the harness; this is only a shortcut to it.
    TonefoldEditor* editor = nullptr;
};
} // namespace

//==============================================================================
TEST_F (EditorChordLabelsTest, TheDialogsAreHiddenChildrenInFrontOfThePromptCard)
{
    ASSERT_EQ (dialog().getParentComponent(), editor);
    ASSERT_EQ (editor->bugReportDialog.getParentComponent(), editor);
    EXPECT_FALSE (dialog().isVisible());
    EXPECT_FALSE (editor->bugReportDialog.isVisible());

    // Added after the prompt card: the bug report, then the chord-label dialog.
    const auto prompt = editor->getIndexOfChildComponent (&editor->promptDialog);
    const auto report = editor->getIndexOfChildComponent (&editor->bugReportDialog);
    const auto label = editor->getIndexOfChildComponent (&dialog());
    // A higher child index is nearer the front in JUCE, so the chord-label dialog covers the other
    // two.
    EXPECT_LT (prompt, report);
    EXPECT_LT (report, label);
}

TEST_F (EditorChordLabelsTest, TheCanvasOpensTheDialogForANewOrAnExistingLabel)
{
    using Request = VizWidget::ChordLabelRequest;

    // A new label for any chord of two or more pitch classes.
    editor->handleChordLabelRequest ({ Request::AddLabel, cMajor, {} });
    ASSERT_TRUE (dialog().isVisible());
    EXPECT_FALSE (dialog().editingExisting);
    EXPECT_EQ (dialog().editor.model.notes, cMajor);
    EXPECT_EQ (dialog().getBounds(), editor->getLocalBounds()) << "the dialog covers the editor";
    dialog().setVisible (false);

    // Editing needs a label in force for the shape.
    editor->handleChordLabelRequest ({ Request::EditLabel, cMajor, {} });
    EXPECT_FALSE (dialog().isVisible()) << "no label in force: nothing opens";

    const auto mine = definitionFor (cMajor, "mine");
    // Puts the label in force, which the edit request looks for. The same request without it
    // opened nothing just above.
    editor->applyChordDefinitions ({ mine });
    editor->handleChordLabelRequest ({ Request::EditLabel, cMajor, {} });
    ASSERT_TRUE (dialog().isVisible());
    EXPECT_TRUE (dialog().editingExisting);
    EXPECT_EQ (dialog().editor.model.definition.id, "mine");
    dialog().setVisible (false);

    // One pitch class is no chord.
    for (const auto& single : { Notes { 60 }, Notes { 48, 60, 72 }, Notes {} })
    {
        // What counts is pitch classes, not notes: 48, 60 and 72 are three notes, but all are 0
        // modulo 12. The empty list must be harmless as well.
        editor->handleChordLabelRequest ({ Request::AddLabel, single, {} });
        EXPECT_FALSE (dialog().isVisible()) << single.size() << " notes";
    }
}

TEST_F (EditorChordLabelsTest, TheDefinitionsShortcutOpensTheOptionsOnTheirPage)
{
    editor->optionsPanel.selectPage (1);

    editor->handleChordLabelRequest ({ VizWidget::ChordLabelRequest::GoToDefinitions, cMajor, {} });

    EXPECT_NE (editor->optionsWindow, nullptr);
    EXPECT_EQ (editor->optionsPanel.currentPage, OptionsPageId::chordDefinitions);
    EXPECT_FALSE (dialog().isVisible());
}

//==============================================================================
TEST_F (EditorChordLabelsTest, ThePanelsCaptureCardReceivesTheNextReleasedChord)
{
    auto& panel = editor->optionsPanel;
    // The card has to be listening and the capture armed for it; both are set by hand here,
    // without the panel's button.
    panel.chordCaptureState = ChordCaptureState::listening;
    road().armCapture (ChordRoad::optionsCaptureCard);

    play ({ 60 });
    release ({ 60 });
    EXPECT_TRUE (road().chordCaptureArmed) << "a single note keeps the capture waiting";

    // The result is delivered on the release, which strike() includes.
    strike (cMajor);

    EXPECT_FALSE (road().chordCaptureArmed);
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::captured);
    EXPECT_EQ (panel.capturedNotes, cMajor);
    EXPECT_FALSE (dialog().isVisible());
}

TEST_F (EditorChordLabelsTest, ACaptureForACardThatStoppedListeningGoesNowhere)
{
    auto& panel = editor->optionsPanel;
    panel.chordCaptureState = ChordCaptureState::idle;
    road().armCapture (ChordRoad::optionsCaptureCard);

    strike (cMajor);

    // The chord uses up the capture even though nobody takes it; otherwise it would wait on and
    // take some later chord.
    EXPECT_FALSE (road().chordCaptureArmed) << "disarmed without a result";
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::idle);
    EXPECT_TRUE (panel.capturedNotes.empty());
    EXPECT_FALSE (dialog().isVisible());
}

TEST_F (EditorChordLabelsTest, AnOpenDialogTakesACaptureArmedForThePanel)
{
    editor->openChordLabelDialog (dMinor);
    ASSERT_TRUE (dialog().isVisible());

    editor->optionsPanel.chordCaptureState = ChordCaptureState::listening;
    road().armCapture (ChordRoad::optionsCaptureCard);
    strike (cMajor);

    EXPECT_EQ (dialog().editor.model.notes, cMajor);
    // The visible dialog takes the chord although the capture was armed for the card, whose state
    // is left as it was.
    EXPECT_EQ (editor->optionsPanel.chordCaptureState, ChordCaptureState::listening);
}

//==============================================================================
TEST_F (EditorChordLabelsTest, AltDLabelsTheSoundingOrTheRecentChord)
{
    const juce::KeyPress altD ('d', juce::ModifierKeys (alt), 0);

    EXPECT_FALSE (editor->keyPressed (altD)) << "nothing played yet";

    // While it sounds.
    play (cMajor);
    // Set to the other target on purpose, so that the check below shows the shortcut changing it.
    road().chordCaptureTarget = ChordRoad::optionsCaptureCard;
    ASSERT_TRUE (editor->keyPressed (altD));
    ASSERT_TRUE (dialog().isVisible());
    EXPECT_EQ (dialog().editor.model.notes, cMajor);
    EXPECT_FALSE (dialog().editingExisting);
    EXPECT_EQ (road().chordCaptureTarget, ChordRoad::chordLabelDialog) << "a recapture goes to the dialog";

    // With the dialog up the key is the dialog's: the editor leaves it alone.
    EXPECT_FALSE (editor->keyPressed (altD));
    dialog().setVisible (false);
    release (cMajor);

    // Five seconds after the release the last chord still counts; seven seconds do not.
    tick (5000.0);
    // The key may also arrive as a capital letter, and has to work the same way.
    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('D', juce::ModifierKeys (alt), 0)));
    EXPECT_EQ (dialog().editor.model.notes, cMajor);
    dialog().setVisible (false);

    // Adds to the 5000 ms above, which makes about seven seconds since the release.
    tick (2000.0);
    EXPECT_FALSE (editor->keyPressed (altD));
    EXPECT_FALSE (dialog().isVisible());

    // A label in force is opened for editing.
    editor->applyChordDefinitions ({ definitionFor (dMinor, "dm") });
    play (dMinor);
    ASSERT_TRUE (editor->keyPressed (altD));
    EXPECT_TRUE (dialog().editingExisting);
    EXPECT_EQ (dialog().editor.model.definition.id, "dm");
}

TEST_F (EditorChordLabelsTest, AltDWaitsWhileThePromptCardShowsOrCtrlIsHeld)
{
    // The chord sounds throughout the test, so only the extra modifier or the prompt card can be
    // the reason for a refusal.
    play (cMajor);

    // JUCE's commandModifier is Ctrl on Windows and Linux and the Command key on macOS.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('d', juce::ModifierKeys (alt | juce::ModifierKeys::commandModifier), 0)));
    EXPECT_FALSE (dialog().isVisible());

    editor->promptDialog.showConfirm ("Title", "Message", "OK", "Cancel");
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('d', juce::ModifierKeys (alt), 0)));
    EXPECT_FALSE (dialog().isVisible());
}

//==============================================================================
TEST_F (EditorChordLabelsTest, RecaptureHidesTheDialogAndReopensItForTheNextChord)
{
    editor->openChordLabelDialog (cMajor);
    ASSERT_TRUE (dialog().isVisible());

    // Twice in a row: still one armed capture, for the dialog, with an empty latch.
    dialog().editor.onRecapture();
    // Pressed but not released, so the first capture has already seen notes when the second
    // recapture begins. The checks below make sure that nothing of them is left over.
    play (dMinor);
    dialog().editor.onRecapture();

    EXPECT_FALSE (dialog().isVisible());
    EXPECT_TRUE (road().chordCaptureArmed);
    EXPECT_EQ (road().chordCaptureTarget, ChordRoad::chordLabelDialog);
    EXPECT_TRUE (road().captureLatch.latchedNotes.empty());
    EXPECT_FALSE (road().captureHoldingSeen);

    // The chord held across the second recapture is captured on its release.
    tick();
    release (dMinor);
    ASSERT_TRUE (dialog().isVisible());
    EXPECT_EQ (dialog().editor.model.notes, dMinor);
    EXPECT_FALSE (road().chordCaptureArmed);

    // A single note never reopens it.
    dialog().editor.onRecapture();
    // Two notes an octave apart are one pitch class, so the capture keeps waiting.
    play ({ 60, 72 });
    release ({ 60, 72 });
    EXPECT_FALSE (dialog().isVisible());
    EXPECT_TRUE (road().chordCaptureArmed);
}

TEST_F (EditorChordLabelsTest, CancellingAfterARecaptureDisarmsIt)
{
    editor->openChordLabelDialog (cMajor);
    dialog().editor.onRecapture();
    ASSERT_TRUE (road().chordCaptureArmed);

    // The capture reopens the dialog; Escape cancels it.
    strike (dMinor);
    ASSERT_TRUE (dialog().isVisible());
    // The capture that reopened the dialog is used up, so another is armed to give Escape
    // something to disarm.
    road().armCapture (ChordRoad::chordLabelDialog);
    ASSERT_TRUE (dialog().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    EXPECT_FALSE (dialog().isVisible());
    EXPECT_FALSE (road().chordCaptureArmed);
    EXPECT_EQ (road().chordCaptureTarget, ChordRoad::chordLabelDialog) << "cancel leaves the target";

    strike (cMajor);
    EXPECT_FALSE (dialog().isVisible()) << "the next chord opens nothing";
    // Neither the captured chord nor the cancelled dialog stored a definition.
    EXPECT_EQ (processor().prefs.chordDefinitions.size(), 0u);
}

//==============================================================================
TEST_F (EditorChordLabelsTest, SavingForThisSessionStoresTheLabelEverywhere)
{
    editor->openChordLabelDialog (cMajor);
    // Armed by hand, so that the check after saving shows that a save ends a waiting capture, as
    // cancelling does.
    road().armCapture (ChordRoad::chordLabelDialog);
    // Index 1 is the session scope, which the model must take over before Return saves it.
    dialog().editor.scopeControl.setSelectedIndex (1, true);
    ASSERT_TRUE (dialog().editor.model.sessionOnly);

    ASSERT_TRUE (dialog().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    EXPECT_FALSE (dialog().isVisible());
    EXPECT_FALSE (road().chordCaptureArmed);

    const auto& list = processor().prefs.chordDefinitions;
    ASSERT_EQ (list.size(), 1u);
    EXPECT_TRUE (list[0].session);
    EXPECT_TRUE (list[0].on);

    // In force now, in the panel's list, and in the preferences file.
    const auto active = findActiveChordDefinition (cMajor);
    ASSERT_TRUE (active.has_value());
    // The id is not known beforehand, so the stored entry's id is what the other places are
    // compared with.
    EXPECT_EQ (active->id, list[0].id);
    ASSERT_EQ (editor->optionsPanel.chordDefinitions.size(), 1u);
    EXPECT_EQ (editor->optionsPanel.chordDefinitions[0].id, list[0].id);

    const auto xml = juce::parseXML (processor().prefsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains (list[0].id));
}

TEST_F (EditorChordLabelsTest, SavingAShapeWithTwoDefinitionsLeavesOneOn)
{
    auto first = definitionFor (cMajor, "first");
    auto second = definitionFor (cMajor, "second");
    second.quality = ChordQuality::Minor;   // another content, so the two are told apart
    second.on = false;
    editor->applyChordDefinitions ({ first, second });

    // A copy with the same id and only the switch changed: saving it has to replace the stored one
    // and turn "first" off.
    auto edited = second;
    edited.on = true;
    ASSERT_NE (dialog().onSave, nullptr);
    // Called directly, without the dialog showing. The false says that the label is not for this
    // session only.
    dialog().onSave (edited, false);

    int on = 0;

    // The condition covers both comparisons, so an entry counts only if it has the shape and is
    // on.
    for (const auto& definition : processor().prefs.chordDefinitions)
        on += definition.mask == first.mask && definition.on ? 1 : 0;

    EXPECT_EQ (on, 1);
    EXPECT_EQ (processor().prefs.chordDefinitions.size(), 2u) << "the edited one replaced, nothing added";
    EXPECT_EQ (findActiveChordDefinition (cMajor)->id, "second");
    EXPECT_FALSE (processor().prefs.chordDefinitions[0].session);
}

TEST_F (EditorChordLabelsTest, TheDialogFollowsTheEditorsSizeWhileItShows)
{
    editor->openChordLabelDialog (cMajor);
    // The size changes while the dialog is visible, and its bounds must follow at once so that it
    // still covers the editor.
    editor->setSize (900, 600);
    EXPECT_EQ (dialog().getBounds(), juce::Rectangle<int> (0, 0, 900, 600));

    dialog().setVisible (false);
    editor->setSize (1000, 700);
    EXPECT_EQ (dialog().getBounds(), juce::Rectangle<int> (0, 0, 900, 600)) << "a hidden dialog is left alone";
}
