/*
 * Calls the panel's callbacks for chord holding, chord definitions, chord capture, the status bar,
 * focus mode and stuck notes, and checks where each one leaves its result. The hold rules and the
 * chord definitions live twice, in process-wide state and in the preferences, and both copies must
 * follow. Status bar settings travel in the processor state, while an armed capture is stored
 * nowhere. Since the process-wide part outlasts an editor, every rig saves it first and restores
 * it last, and tests that check persistence reopen a new processor on the same folder.
 */
#include "editor/EditorHarness.h"

#include "processor/TonefoldPrefs.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/RepaintCounter.h"
#include "theory/ActiveChordDefinitions.h"
#include "theory/HoldSettings.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
using Editor = TonefoldEditor;
using Processor = TonefoldProcessor;

/** Puts the process-wide chord rules back as they were. */
struct ChordGlobalsScope
{
    // Works with the initialisers below: they read the rules when the object is created, and this
    // writes them back when it goes, even if a failed assertion has left the test early.
    ~ChordGlobalsScope()
    {
        setHoldLastChord (holdLast);
        setHoldLabelOnly (labelOnly);
        setHoldFadeHeld (fadeHeld);
        setKeepBassNote (keepBass);
        setActiveChordDefinitions (definitions);
    }

    bool holdLast = isHoldLastChord(), labelOnly = isHoldLabelOnly(), fadeHeld = isHoldFadeHeld(), keepBass = isKeepBassNote();
    // A copy of the list itself. Holding on to the pointer would not be enough to be sure of the
    // old content once a test replaces the active definitions.
    ChordDefinitionList definitions = *activeChordDefinitions();
};

/** A plug-in editor in a fresh folder with its working layout written, the active preset clean
    and no preferences file yet. */
struct ChordsRig
{
    ChordsRig()
    {
        harness.skipFactoryLayouts();
        harness.openEditor();
        // Writes the layout now, so that there is a text to compare with later. That text is read
        // as the last step, after everything here that could still touch the file.
        editor().canvas->saveWorkingLayout();
        editor().markLayoutDirty (false);
        editor().pendingLayoutSaveAt = 0;
        // With the file gone, its existence after a callback is proof that this callback wrote the
        // preferences.
        prefsFile().deleteFile();
        layoutBefore = layoutText();
    }

    /** As a host does: the state is kept, and a new processor on the same folder takes it back
        and opens its editor. */
    void reopen()
    {
        // The state has to be taken while the old processor exists. References a test holds to the
        // old editor, its road or its status bar are dead once this function returns, so fetch
        // them again.
        juce::MemoryBlock state;
        harness.processor->getStateInformation (state);
        harness.closeEditor();
        harness.processor.reset();

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        harness.processor = std::make_unique<Processor> (harness.folder.get());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // Given back before the editor opens, so that the editor is built from the restored
        // settings and not from the defaults.
        harness.processor->setStateInformation (state.getData(), (int) state.getSize());
        harness.openEditor();
    }

    TonefoldPrefs readPrefs() const
    {
        TonefoldPrefs prefs;
        // An EXPECT and not an ASSERT, because a fatal GoogleTest assertion can only stand in a
        // function that returns void. After a failure the caller still receives the object.
        EXPECT_EQ (prefs.load (prefsFile()), TonefoldPrefs::LoadResult::loaded);
        return prefs;
    }

    /** Neither the working layout nor the active preset's changed state moved. */
    void expectLayoutUntouched() const
    {
        EXPECT_EQ (layoutText(), layoutBefore);
        EXPECT_FALSE (harness.editor->activePresetDirty);
        EXPECT_FALSE (harness.file ("active-preset-dirty").existsAsFile());
        // The unchanged text shows that nothing was written so far; the zero shows that no save is
        // waiting to write it later.
        EXPECT_EQ (harness.editor->pendingLayoutSaveAt, 0u);
    }

    Editor& editor()             { return *harness.editor; }
    Processor& processor()       { return *harness.processor; }
    OptionsPanel& panel()        { return harness.editor->optionsPanel; }
    ChordRoad& road()            { return harness.editor->chordRoad; }
    juce::File prefsFile() const { return harness.file ("prefs.xml"); }
    juce::String layoutText() const   { return harness.file ("layout.xml").loadFileAsString(); }

    // Declared first so that it reads the rules before any editor opens and restores them after
    // the harness, with its editor and processor, has been destroyed.
    ChordGlobalsScope globals;
    EditorHarness harness;
    LogCapture log;
    juce::String layoutBefore;
};

ChordDefinition minorSeventhLabel()
{
    ChordDefinition d;
    d.id = "0c7f4c1e-1111-4222-8333-944455556666";
    // Bit n stands for the note n semitones above the root. Bits 0, 3, 7 and 10 are set, the same
    // four steps that the interval set below lists.
    d.mask = 0b010010001001;   // root, minor third, fifth, minor seventh
    d.root = 0;
    d.quality = ChordQuality::Minor7;
    d.intervals = IntervalSet { 0, 3, 7, 10 };
    d.normalise();
    return d;
}
} // namespace

//==============================================================================
TEST (EditorOptionsChordsTest, HoldRulesGoToTheProcessWideRuleAndThePreferences)
{
    struct Row
    {
        const char* name;
        std::function<void (OptionsPanel&, bool)> fire;
        std::function<bool()> global;
        // A pointer to the member lets the same loop read one setting both from the live
        // preferences and from those loaded from the file.
        bool TonefoldPrefs::* stored;
        bool bumpsGeneration;   // the latches refresh when the value changes
    };

    const std::vector<Row> rows {
        { "hold last chord", [] (OptionsPanel& p, bool on) { p.onHoldLastChordChanged (on); }, isHoldLastChord, &TonefoldPrefs::holdLastChord, false },
        { "hold the label only", [] (OptionsPanel& p, bool on) { p.onHoldLabelOnlyChanged (on); }, isHoldLabelOnly, &TonefoldPrefs::holdLabelOnly, true },
        { "fade held notes", [] (OptionsPanel& p, bool on) { p.onFadeHeldNotesChanged (on); }, isHoldFadeHeld, &TonefoldPrefs::holdFadeHeld, true },
        { "keep the bass note", [] (OptionsPanel& p, bool on) { p.onKeepBassNoteChanged (on); }, isKeepBassNote, &TonefoldPrefs::keepBassNote, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ChordsRig rig;
        // Holds for each row because the rig of the row before has put the rules back. Without a
        // false start, switching on would be no change and the generation could not move.
        ASSERT_FALSE (row.global());

        // Read after the rig has opened its editor, since only the difference made by the callback
        // counts, not the absolute number.
        auto generation = holdSettingsGeneration();
        row.fire (rig.panel(), true);

        EXPECT_TRUE (row.global());
        EXPECT_TRUE (rig.processor().prefs.*row.stored);
        EXPECT_EQ (holdSettingsGeneration() - generation, row.bumpsGeneration ? 1 : 0);
        ASSERT_TRUE (rig.prefsFile().existsAsFile());
        EXPECT_TRUE (rig.readPrefs().*row.stored);
        rig.expectLayoutUntouched();

        // The same value again: the preferences are written, no latch is made to refresh.
        rig.prefsFile().deleteFile();
        generation = holdSettingsGeneration();
        row.fire (rig.panel(), true);
        EXPECT_EQ (holdSettingsGeneration(), generation);
        EXPECT_TRUE (rig.prefsFile().existsAsFile());

        // A new processor and editor read the rule back from the preferences.
        setHoldLastChord (false);
        // The process-wide rules would survive the old processor. Clearing all four means that a
        // rule found on after reopening has been read back and was not simply left over.
        setHoldLabelOnly (false);
        setHoldFadeHeld (false);
        setKeepBassNote (false);
        rig.reopen();
        EXPECT_TRUE (rig.processor().prefs.*row.stored);
        EXPECT_TRUE (row.global());

        generation = holdSettingsGeneration();
        rig.panel().onHoldLabelOnlyChanged (false);
        rig.panel().onFadeHeldNotesChanged (false);
        row.fire (rig.panel(), false);
        EXPECT_FALSE (row.global());
        EXPECT_FALSE (rig.readPrefs().*row.stored);
    }
}

TEST (EditorOptionsChordsTest, ChordDefinitionsReplaceBothListsAndTheirElement)
{
    ChordsRig rig;
    const auto label = minorSeventhLabel();

    auto generation = chordDefinitionsGeneration();
    rig.panel().onChordDefinitionsChanged ({ label });

    ASSERT_EQ (rig.processor().prefs.chordDefinitions.size(), 1u);
    EXPECT_EQ (rig.processor().prefs.chordDefinitions.front().id, label.id);
    ASSERT_EQ (activeChordDefinitions()->size(), 1u);
    EXPECT_EQ (activeChordDefinitions()->front().id, label.id);
    EXPECT_GT (chordDefinitionsGeneration(), generation);
    {
        // The raw XML shows that the element is there, and loading the file shows that its content
        // comes back equal. The block keeps the name xml free for the second document below.
        auto xml = juce::parseXML (rig.prefsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_NE (xml->getChildByName ("ChordDefinitions"), nullptr);
        const auto prefs = rig.readPrefs();
        ASSERT_EQ (prefs.chordDefinitions.size(), 1u);
        EXPECT_TRUE (prefs.chordDefinitions.front().sameContent (label));
    }
    rig.expectLayoutUntouched();

    rig.reopen();
    // The process-wide list has not been cleared before reopening, so the checks look at the new
    // processor's own preferences, which can have the entry only by reading it.
    ASSERT_EQ (rig.processor().prefs.chordDefinitions.size(), 1u);
    EXPECT_EQ (rig.processor().prefs.chordDefinitions.front().id, label.id);

    // An empty list empties both lists, and the file then holds no such element at all.
    generation = chordDefinitionsGeneration();
    rig.panel().onChordDefinitionsChanged ({});
    EXPECT_TRUE (rig.processor().prefs.chordDefinitions.empty());
    EXPECT_TRUE (activeChordDefinitions()->empty());
    EXPECT_GT (chordDefinitionsGeneration(), generation);
    auto xml = juce::parseXML (rig.prefsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("ChordDefinitions"), nullptr);
}

TEST (EditorOptionsChordsTest, ArmingTheCaptureRetargetsItToThePanelFromAnEmptyLatch)
{
    ChordsRig rig;
    auto& road = rig.road();

    // The chord-label dialog armed a capture that has latched notes already.
    road.armCapture (ChordRoad::chordLabelDialog);
    // Notes and flags are planted to look like a chord held for the dialog. If arming again kept
    // them, the panel would start out with a chord that was never played for it.
    road.captureLatch.latchedNotes = { 60, 64, 67 };
    road.captureLatch.holding = true;
    road.captureHoldingSeen = true;

    rig.panel().onChordCaptureArmed (true);
    EXPECT_TRUE (road.chordCaptureArmed);
    EXPECT_EQ (road.chordCaptureTarget, (int) ChordRoad::optionsCaptureCard);
    EXPECT_TRUE (road.captureLatch.latchedNotes.empty());
    EXPECT_FALSE (road.captureLatch.holding);
    EXPECT_TRUE (road.captureLatch.refreshPending);
    EXPECT_FALSE (road.captureHoldingSeen);

    // Disarming stops at once and leaves the same clean start behind.
    road.chordCaptureTarget = ChordRoad::chordLabelDialog;
    road.captureLatch.latchedNotes = { 62, 65 };
    road.captureHoldingSeen = true;
    rig.panel().onChordCaptureArmed (false);
    EXPECT_FALSE (road.chordCaptureArmed);
    EXPECT_EQ (road.chordCaptureTarget, (int) ChordRoad::optionsCaptureCard);
    EXPECT_TRUE (road.captureLatch.latchedNotes.empty());
    EXPECT_FALSE (road.captureHoldingSeen);

    EXPECT_FALSE (rig.prefsFile().existsAsFile());
    rig.expectLayoutUntouched();
}

TEST (EditorOptionsChordsTest, TheStatusBarSettingsTravelWithTheProcessorState)
{
    ChordsRig rig;
    auto& e = rig.editor();
    // Gives the editor a definite size before the bar's visibility is checked; the test needs a
    // visible bar to hide.
    e.setSize (1100, 740);
    ASSERT_TRUE (e.statusBar.isVisible());

    rig.panel().onStatusBarVisibleChanged (false);
    EXPECT_FALSE (rig.processor().statusBarVisible);
    EXPECT_FALSE (e.statusBar.isVisible());
    EXPECT_TRUE (e.statusBarArea.isEmpty());
    // The room of the hidden bar goes to the canvas, which now reaches the lower edge of the
    // editor.
    EXPECT_EQ (e.canvas->getBottom(), e.getHeight());

    rig.panel().onStatusBarItemChanged (StatusBar::keyItem, false);
    EXPECT_FALSE (rig.processor().statusBarItem[(size_t) StatusBar::keyItem]);
    EXPECT_FALSE (e.statusBar.isItemVisible (StatusBar::keyItem));

    EXPECT_FALSE (rig.prefsFile().existsAsFile());
    rig.expectLayoutUntouched();

    rig.reopen();
    EXPECT_FALSE (rig.processor().statusBarVisible);
    EXPECT_FALSE (rig.processor().statusBarItem[(size_t) StatusBar::keyItem]);
    EXPECT_FALSE (rig.editor().statusBar.isItemVisible (StatusBar::keyItem));
    // An item that was not touched is still on, so the flags are kept one by one and not switched
    // off as a group.
    EXPECT_TRUE (rig.processor().statusBarItem[(size_t) StatusBar::midiItem]);

    rig.editor().setSize (1100, 740);
    // A component is not laid out again when setSize gives it the size it already has, so the
    // layout is asked for explicitly.
    rig.editor().resized();
    EXPECT_TRUE (rig.editor().statusBarArea.isEmpty());

    rig.panel().onStatusBarVisibleChanged (true);
    EXPECT_TRUE (rig.editor().statusBar.isVisible());
    EXPECT_FALSE (rig.editor().statusBarArea.isEmpty());
}

TEST (EditorOptionsChordsTest, AStatusBarItemOutsideTheSevenOrUnchangedLeavesTheBarAlone)
{
    ChordsRig rig;
    auto& bar = rig.editor().statusBar;
    auto& repaints = RepaintCounter::installOn (bar);
    // A copy of all the flags, used to reset them before each row and to show that a row with an
    // unknown item changed none.
    const auto items = rig.processor().statusBarItem;

    struct Row
    {
        const char* name;
        int item;
        bool shown;
        bool stored;      // the processor's flag for the item changes
        bool repainted;
    };

    // The order matters, because the bar is shared by the rows and keeps its state. The first
    // metronome row hides the item, the next finds it hidden and must not repaint, and the last
    // shows it again.
    const Row rows[] {
        { "item 7 does not exist", 7, false, false, false },
        { "a negative item does not exist", -1, false, false, false },
        { "metronome hidden", StatusBar::metronomeItem, false, true, true },
        { "metronome hidden again: stored, the bar left alone", StatusBar::metronomeItem, false, true, false },
        { "metronome shown", StatusBar::metronomeItem, true, true, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        rig.processor().statusBarItem = items;

        if (row.item == StatusBar::metronomeItem)
            rig.processor().statusBarItem[(size_t) row.item] = ! row.shown;   // shows a store even when the bar matches

        // Drops the repaints counted so far, so that the row is judged on its own call only.
        repaints.take();
        rig.panel().onStatusBarItemChanged (row.item, row.shown);

        if (row.stored)
            EXPECT_EQ (rig.processor().statusBarItem[(size_t) row.item], row.shown);
        else
            EXPECT_EQ (rig.processor().statusBarItem, items);

        EXPECT_EQ (repaints.take() > 0, row.repainted);

        // Items 7 and -1 have no place in the bar, so its state is asked only for an index in
        // range.
        if (row.item >= 0 && row.item < StatusBar::numItems)
        {
            EXPECT_EQ (bar.isItemVisible (row.item), row.shown);
        }
    }
}

TEST (EditorOptionsChordsTest, FocusModeLeavesEditingAndSavesTheLayoutAtOnce)
{
    ChordsRig rig;
    auto& e = rig.editor();
    e.canvas->setEditMode (true);
    // A save is left waiting and the file is removed. No tick runs in this test, so a file found
    // afterwards was written by entering focus mode itself, and the zero deadline shows that the
    // waiting save was used up by it.
    e.scheduleLayoutSave();
    rig.harness.file ("layout.xml").deleteFile();

    rig.panel().onEnterFocusMode();

    EXPECT_TRUE (e.focusMode);
    EXPECT_TRUE (e.focusApplied);
    EXPECT_FALSE (e.canvas->isInEditMode());
    EXPECT_EQ (e.pendingLayoutSaveAt, 0u);
    EXPECT_TRUE (rig.harness.file ("layout.xml").existsAsFile());
}

TEST (EditorOptionsChordsTest, ResetStuckNotesAsksTheNextBlockToReleaseEverything)
{
    ChordsRig rig;
    rig.road().chordLatch.latchedNotes = { 60, 64, 67 };
    // Lowered first, so that the raised flag below can only come from the callback.
    rig.processor().releaseAllNotesRequest = false;

    rig.panel().onResetStuckNotes();

    EXPECT_TRUE (rig.processor().releaseAllNotesRequest.load());
    EXPECT_TRUE (rig.road().chordLatch.latchedNotes.empty());
    rig.expectLayoutUntouched();

    // Without audio nothing is released, and the editor says so shortly after.
    EXPECT_TRUE (runMessagesUntil ([&] { return rig.log.contains ("Panic: released 0 note(s)"); }, 3000));
}
