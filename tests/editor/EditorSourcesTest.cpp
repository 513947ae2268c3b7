/*
 * Operates the editor's source controls, menus, file drops and panic, and checks the result in the
 * editor, the processor and its MIDI player. Most tests share a fixture whose editor starts with
 * no layout change marked, so a mark seen later comes from the action under test. Handlers are
 * called directly, as a click, a menu or the processor would call them, and messages are pumped
 * only where a result arrives later. Menu handlers receive the list that was on screen together
 * with the chosen id. Tests that need another wrapper, running audio blocks or a prepared plug-in
 * list build their own harness.
 */
#include "editor/EditorHarness.h"

#include "tests/instruments/HostTestSupport.h"

#include "support/Gallery.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/RecordingDesktopFiles.h"
#include "support/SmallMidiFile.h"
#include "support/StringArrayPrinter.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

using namespace tonefold::test;
using namespace sourcemenus;

namespace
{
// Given as UTF-8 bytes through CharPointer_UTF8, because juce::String expects a plain char literal
// to be ASCII.
const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

// Describes a plug-in without creating any file for it. The path and both ids derive from the
// name, so different names stay separate entries in a KnownPluginList, which replaces an entry
// that has the same file and id.
juce::PluginDescription instrumentPlugin (const juce::String& name, const juce::File& folder)
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = name;
    d.pluginFormatName = "VST3";
    d.isInstrument = true;
    d.fileOrIdentifier = folder.getChildFile (name + ".vst3").getFullPathName();
    d.uniqueId = name.hashCode();
    d.deprecatedUid = name.hashCode();
    d.manufacturerName = "Test";
    d.version = "1.0";
    return d;
}

// Holds one harness with an open editor, and the helpers that read and reset the two marks of a
// changed layout.
class EditorSourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness.skipFactoryLayouts();
        editor = &harness.openEditor();
        // Opening an editor may itself leave marks, so both are reset before the test body runs.
        editor->pendingLayoutSaveAt = 0;
        editor->activePresetDirty = false;
    }

    // True only when a save is scheduled and the active preset is flagged as well, so expecting
    // true checks both marks.
    bool layoutChanged() const   { return editor->pendingLayoutSaveAt != 0 && editor->activePresetDirty; }

    void clearLayoutChange()
    {
        editor->pendingLayoutSaveAt = 0;
        editor->activePresetDirty = false;
    }

    juce::String toastText()   { return editor->recordOverlay.getToast().getText(); }

    EditorHarness harness;
    // Not owned: the harness destroys the editor. After closeEditor() the pointer is stale until a
    // test assigns the newly opened one.
    TonefoldEditor* editor = nullptr;
};
} // namespace

//==============================================================================
TEST_F (EditorSourcesTest, TheSourceControlsAreWiredAndEnabled)
{
    // The element type is spelled out because the list mixes switches and buttons, from which no
    // common pointer type could be deduced.
    for (auto* control : std::initializer_list<juce::Component*> { &editor->sourceSwitch, &editor->instrumentKindSwitch,
                                                                   &editor->pluginButton, &editor->scanButton,
                                                                   &editor->midiInButton, &editor->audioButton,
                                                                   &editor->midiFileButton, &editor->ejectButton,
                                                                   &editor->moreButton, &editor->instrumentButton })
        EXPECT_TRUE (control->isEnabled());

    // No plug-in is hosted: there is no editor to open.
    EXPECT_FALSE (editor->openPluginButton.isEnabled());

    for (auto* button : { &editor->pluginButton, &editor->openPluginButton, &editor->scanButton, &editor->midiInButton,
                          &editor->audioButton, &editor->midiFileButton, &editor->ejectButton, &editor->moreButton,
                          &editor->instrumentButton })
        EXPECT_NE (button->onClick, nullptr) << button->getButtonText();

    EXPECT_NE (editor->sourceSwitch.onChange, nullptr);
    EXPECT_NE (editor->instrumentKindSwitch.onChange, nullptr);

    // The processor's callbacks report to this editor.
    auto& p = *harness.processor;
    // Opening the editor in SetUp() filled these; the shutdown tests cover that closing it empties
    // them.
    EXPECT_NE (p.sampledInstrument.onLoadFinished, nullptr);
    EXPECT_NE (p.externalInstrument.onScanProgress, nullptr);
    EXPECT_NE (p.externalInstrument.onScanFinished, nullptr);
    EXPECT_NE (p.externalInstrument.onPluginLoaded, nullptr);
    EXPECT_NE (p.externalInstrument.onNotice, nullptr);
    EXPECT_NE (p.externalInstrument.onBeforeUnload, nullptr);

    // The plug-in has no device manager: the captions stay the plain ones.
    EXPECT_EQ (editor->midiInButton.getButtonText(), "MIDI in");
    EXPECT_EQ (editor->audioButton.getButtonText(), "Audio");
}

TEST_F (EditorSourcesTest, TheSourceSwitchStoresAndMarksOnlyRealChanges)
{
    // The steps run on one editor, so each starts where the last one ended. The fourth moves to 3
    // and leaves lastSourceMode at 1, so the fifth, back to 1, marks nothing. The sixth stores 0
    // in place of 1 and does.
    struct Step
    {
        int index;
        int sourceMode, lastSourceMode;
        bool marksLayout;
    };

    // From "PLUG": "FILE" is never stored; going back to the segment left keeps the layout clean.
    const Step steps[] = {
        { 3, 3, 2, false },
        { 2, 2, 2, false },
        { 1, 1, 1, true },
        { 3, 3, 1, false },
        { 1, 1, 1, false },
        { 0, 0, 0, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.index);
        // Resets only the marks and not the source, so the check below sees what this step alone
        // did.
        clearLayoutChange();
        editor->sourceSwitch.onChange (step.index);
        EXPECT_EQ (editor->sourceMode, step.sourceMode);
        EXPECT_EQ (editor->lastSourceMode, step.lastSourceMode);
        // The handler was called without a click, so it must move the switch to the new segment
        // itself.
        EXPECT_EQ (editor->sourceSwitch.getSelectedIndex(), step.sourceMode);
        EXPECT_EQ (layoutChanged(), step.marksLayout);
    }
}

TEST_F (EditorSourcesTest, TheInstrumentKindSwitchSetsTheSoundSourceAndAlwaysMarks)
{
    auto& p = *harness.processor;

    editor->instrumentKindSwitch.onChange (1);
    EXPECT_EQ (editor->pluginMode, 1);
    // The choice is held twice, as pluginMode in the editor and as the atomic soundSource in the
    // processor, and the handler has to set both.
    EXPECT_EQ (p.soundSource.load(), 1);
    EXPECT_TRUE (layoutChanged());

    // The same choice again still saves the layout.
    clearLayoutChange();
    editor->instrumentKindSwitch.onChange (1);
    EXPECT_TRUE (layoutChanged());

    editor->instrumentKindSwitch.onChange (0);
    EXPECT_EQ (p.soundSource.load(), 0);
    EXPECT_EQ (editor->instrumentKindSwitch.getSelectedIndex(), 0);
}

TEST_F (EditorSourcesTest, APluginInstanceShowsTheInstrumentItPlaysNotTheOneAnotherInstanceChose)
{
    // Another instance chose the hosted plug-in; the working layout all instances share says so.
    editor->instrumentKindSwitch.onChange (1);
    // Stores a layout that says 1, which will contradict the new processor's own 0.
    ASSERT_TRUE (editor->canvas->saveWorkingLayout());
    harness.closeEditor();

    // This instance's own state plays the internal instrument.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    // An AudioProcessor picks up its wrapper type while it is constructed, so the type is set just
    // before and put back just after, where it cannot affect a later processor.
    harness.processor = std::make_unique<TonefoldProcessor> (harness.folder.get());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (harness.processor->soundSource.load(), 0);

    editor = &harness.openEditor();
    EXPECT_EQ (editor->pluginMode, 0);
    EXPECT_EQ (editor->instrumentKindSwitch.getSelectedIndex(), 0);
    // Opening must not push the stored layout's choice into the processor, since that would change
    // what this instance plays.
    EXPECT_EQ (harness.processor->soundSource.load(), 0);

    // The host restores a state that plays the hosted plug-in while the editor is open.
    harness.processor->soundSource = 1;
    // Called directly instead of waiting for the timer. The change travels from processor to
    // editor here, so soundSource must still be 1 afterwards.
    editor->timerCallback();
    EXPECT_EQ (editor->pluginMode, 1);
    EXPECT_EQ (editor->instrumentKindSwitch.getSelectedIndex(), 1);
    EXPECT_EQ (harness.processor->soundSource.load(), 1);
}

TEST_F (EditorSourcesTest, ScanProgressDrivesTheScanButtonAndRefreshesThePluginChoices)
{
    // One progress report and the button state it must give. With 3 of 10 the caption counts and
    // the button is disabled; 0 of 0 and 10 of 10 both read as no scan. A name in inFlight changes
    // only the tooltip.
    struct Step
    {
        int done, total;
        juce::String inFlight;
        juce::String caption;
        bool enabled;
        juce::String tooltip;
    };

    const Step steps[] = {
        { 0, 0, {}, "Scan", true, "Rescan plugin folders" },
        { 3, 10, {}, "3/10", false, "Rescan plugin folders" },
        { 4, 10, "Lead.vst3 (2 s)", "4/10", false, "Scanning: Lead.vst3 (2 s)" },
        { 10, 10, {}, "Scan", true, "Rescan plugin folders" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.caption);
        harness.processor->externalInstrument.onScanProgress (step.done, step.total, step.inFlight);
        EXPECT_EQ (editor->scanButton.getButtonText(), step.caption);
        EXPECT_EQ (editor->scanButton.isEnabled(), step.enabled);
        EXPECT_EQ (editor->scanButton.getTooltip(), step.tooltip);
    }

    // A finished scan reads as none running.
    EXPECT_EQ (editor->scanStatus.done, 0);
    EXPECT_EQ (editor->scanStatus.total, 0);

    // The end of a scan refreshes the choices even when the count did not change meanwhile.
    auto& known = harness.processor->externalInstrument.getKnownPlugins();
    known.addType (instrumentPlugin ("Lead", harness.folder.get()));
    // Makes the remembered count match the list, so a comparison of counts sees nothing new. The
    // choices can then fill only because 10 of 10 ends the scan.
    editor->knownPluginCount = known.getNumTypes();
    ASSERT_TRUE (editor->pluginChoices.isEmpty());
    harness.processor->externalInstrument.onScanProgress (10, 10, {});
    ASSERT_EQ (editor->pluginChoices.size(), 1);
    EXPECT_EQ (editor->pluginChoices[0].name, "Lead");

    // During a scan, a new plug-in in the list refreshes them at once.
    known.addType (instrumentPlugin ("Pad", harness.folder.get()));
    // The list now has two entries against a remembered count of one, and that difference triggers
    // the refresh in the middle of the scan.
    harness.processor->externalInstrument.onScanProgress (5, 10, {});
    EXPECT_EQ (editor->pluginChoices.size(), 2);
}

TEST_F (EditorSourcesTest, NoticesAreLoggedAndShownAndALoadedPluginMarksTheLayout)
{
    LogCapture log;
    harness.processor->externalInstrument.onNotice ("Plugin crashed during preparation");
    // The log line carries a prefix that names the source, while the toast shows the bare text.
    EXPECT_TRUE (log.contains ("External instrument: Plugin crashed during preparation"));
    EXPECT_EQ (toastText(), "Plugin crashed during preparation");

    // Called with no plug-in hosted, so the caption stays at its placeholder, yet the layout is
    // still marked for saving.
    harness.processor->externalInstrument.onPluginLoaded();
    EXPECT_TRUE (layoutChanged());
    EXPECT_EQ (editor->pluginButton.getButtonText(), "Select plugin");
}

TEST_F (EditorSourcesTest, InternalInstrumentResultsActOnTheListTheUserSaw)
{
    auto& p = *harness.processor;
    // The list as it was when the menu opened. Ids are resolved against it, not against a fresh
    // search of the disk.
    juce::Array<InternalInstrumentInfo> shown;
    shown.add ({ "synth", "Synth", {} });
    shown.add ({ "gone", "Gone", "/nowhere/gone.sfz" });

    // Out of range, dismissed and unknown ids change nothing.
    for (int id : { 0, 1, 99, 102, 150, -5 })
    {
        editor->handleInternalInstrumentMenuResult (id, shown);
        EXPECT_FALSE (layoutChanged()) << id;
    }

    // An instrument's id is firstInstrumentId plus its index, so this one picks "synth" and the
    // next one up picks "gone".
    editor->handleInternalInstrumentMenuResult (firstInstrumentId, shown);
    EXPECT_EQ (p.internalInstrument.get(), "synth");
    EXPECT_EQ (editor->instrumentButton.getButtonText(), "Synth");
    EXPECT_TRUE (layoutChanged());

    // An instrument no longer on disk is stored, and the caption falls back to "Synth".
    editor->handleInternalInstrumentMenuResult (firstInstrumentId + 1, shown);
    EXPECT_EQ (p.internalInstrument.get(), "gone");
    EXPECT_EQ (editor->instrumentButton.getButtonText(), "Synth");

    clearLayoutChange();
    // This item has the same effect as choosing segment 1 of the kind switch.
    editor->handleInternalInstrumentMenuResult (externalPluginId, shown);
    EXPECT_EQ (editor->pluginMode, 1);
    EXPECT_EQ (p.soundSource.load(), 1);
    EXPECT_TRUE (layoutChanged());
}

TEST_F (EditorSourcesTest, APluginChosenFromAMenuThatAScanReplacedIsTheOneTheUserSaw)
{
    auto& external = harness.processor->externalInstrument;
    auto& known = external.getKnownPlugins();
    const auto folder = harness.folder.get();

    known.addType (instrumentPlugin ("Lead", folder));
    known.addType (instrumentPlugin ("Pad", folder));
    editor->updateSelectPluginButton();
    // A copy, so it keeps its two entries when the editor rebuilds pluginChoices below.
    const auto shown = editor->pluginChoices;
    ASSERT_EQ (shown.size(), 2);
    const auto seen = shown[1].name;

    // A scan finds another plug-in that sorts first, while the menu is open.
    known.addType (instrumentPlugin ("Bass", folder));
    editor->updateSelectPluginButton();
    ASSERT_EQ (editor->pluginChoices.size(), 3);
    // Index 1 was "Pad" when the menu opened; with "Bass" sorted in front it is now "Lead". The
    // check makes sure that the two lists really disagree about the id used below.
    ASSERT_NE (editor->pluginChoices[1].name, seen);

    juce::String noticed;
    // Takes the place of the editor's own handler, so notices end up in this string and not in the
    // toast.
    external.onNotice = [&noticed] (const juce::String& text) { noticed = text; };
    // The id means index 1 of the list passed in, so "Pad" must be requested. Resolving it against
    // the current choices would load "Lead".
    editor->handlePluginMenuResult (firstPluginId + 1, shown);

    // The loading marker names the plug-in being created until its creation ends.
    const auto marker = external.loadingMarkerFile();
    // No plug-in file was created at the described path, so the test cannot wait for a successful
    // load. The marker is what shows which plug-in was requested.
    EXPECT_TRUE (marker.loadFileAsString().contains (seen)) << marker.loadFileAsString() << " / " << noticed;
    EXPECT_FALSE (noticed.contains ("not among the scanned plugins")) << noticed;

    // Out-of-range ids do nothing.
    noticed.clear();
    // Index 5 lies beyond the two entries shown, and 0 is a dismissed menu.
    editor->handlePluginMenuResult (firstPluginId + 5, shown);
    editor->handlePluginMenuResult (0, shown);
    EXPECT_TRUE (noticed.isEmpty());
}

TEST_F (EditorSourcesTest, MainMenuResultsOutOfRangeDoNothingAndTheKindItemsSwitch)
{
    // Left empty, so no id can pick an entry from any of the lists.
    TonefoldEditor::MainMenuLists lists;

    for (int id : { 100, 150, 200, 250, 300, 350, 407, 999 })
    {
        editor->handleMainMenuResult (id, lists);
        EXPECT_FALSE (layoutChanged()) << id;
    }

    editor->handleMainMenuResult (mainExternalPluginId, lists);
    EXPECT_EQ (editor->pluginMode, 1);
    EXPECT_EQ (harness.processor->soundSource.load(), 1);
    EXPECT_TRUE (layoutChanged());
    EXPECT_GT (editor->pendingLayoutSaveAt, 0u);

    // Switches back to the internal sound without using the lists, just as the external item above
    // does.
    editor->handleMainMenuResult (mainInternalSynthId, lists);
    EXPECT_EQ (harness.processor->soundSource.load(), 0);
}

TEST_F (EditorSourcesTest, APanicWithoutAudioShowsNoStuckNotesAndKeepsTheRequest)
{
    LogCapture log;
    // Set by hand, so the check below can tell that the panic cleared it.
    editor->chordRoad.captureHoldingSeen = true;
    editor->resetStuckNotes();

    // The request is a flag for the audio side. No block runs in this test, so nothing takes it
    // up.
    EXPECT_TRUE (harness.processor->releaseAllNotesRequest.load());
    EXPECT_FALSE (editor->chordRoad.captureHoldingSeen);

    // The notice comes after a delay through the message loop, so messages are pumped until its
    // line is logged, for 3 seconds at most.
    EXPECT_TRUE (runMessagesUntil ([&] { return log.contains ("Panic: released 0 note(s)"); }, 3000));
    EXPECT_EQ (toastText(), "No stuck notes");
    // Showing the notice must not withdraw the request, or notes held in the processor would miss
    // their release once blocks run again.
    EXPECT_TRUE (harness.processor->releaseAllNotesRequest.load());
}

TEST_F (EditorSourcesTest, APanicAfterTheEditorIsGoneDoesNothing)
{
    LogCapture log;
    editor->resetStuckNotes();
    harness.closeEditor();

    // The delayed notice finds no editor.
    juce::Thread::sleep (200);
    // The sleep dispatches no messages, so a notice that fell due during it is still waiting. The
    // condition is always false, which keeps the pump running for the full 300 ms.
    runMessagesUntil ([] { return false; }, 300);
    EXPECT_FALSE (log.contains ("Panic: released 0 note(s)"));
}

TEST (EditorSourcesPanicTest, APanicWithBlocksRunningCountsTheReleasedNotes)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& p = *harness.processor;
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Runs one block of silence with whatever MIDI has been queued, then empties the queue so that
    // a note-on is sent just once.
    const auto runBlock = [&]
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
    };

    runBlock();   // the first block after a prepare releases everything
    auto& editor = harness.openEditor();

    // One note and three notes, because the toast has a singular and a plural form while the log
    // line uses "note(s)" for both.
    for (const auto& c : { std::pair<std::vector<int>, juce::String> { { 60 }, "Released 1 stuck note" },
                           std::pair<std::vector<int>, juce::String> { { 60, 64, 67 }, "Released 3 stuck notes" } })
    {
        SCOPED_TRACE (c.second);

        for (auto note : c.first)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);

        // Makes the notes sound before the panic; no note-off is ever sent for them.
        runBlock();

        // A new capture for each round, so a line from the round before cannot satisfy the wait.
        LogCapture log;
        editor.resetStuckNotes();
        // The block has to run between the request and the delayed notice: it releases the notes,
        // and the notice reports how many there were.
        runBlock();

        const auto line = "Panic: released " + juce::String ((int) c.first.size()) + " note(s)";
        EXPECT_TRUE (runMessagesUntil ([&] { return log.contains (line); }, 3000));
        EXPECT_EQ (editor.recordOverlay.getToast().getText(), c.second);
    }

    harness.closeEditor();
    p.releaseResources();
}

//==============================================================================
TEST_F (EditorSourcesTest, DragAndDropShowsTheHintAndLoadsTheFirstMidiFile)
{
    const auto folder = harness.folder.get();
    // The capital extension and ".midi" below check that neither letter case nor the longer form
    // keeps a file from being recognised.
    const auto upper = writeHeldNoteMidiFile (folder.getChildFile ("Song.MID"));
    const auto second = writeHeldNoteMidiFile (folder.getChildFile ("Other.midi"));
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not midi");

    // In and out again: the hint comes and goes, nothing loads.
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ text.getFullPathName() }));
    // One MIDI file among the dragged files is enough to raise interest.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ text.getFullPathName(), upper.getFullPathName() }));
    editor->fileDragEnter ({ text.getFullPathName() }, 10, 10);
    EXPECT_FALSE (editor->dragHintVisible);
    editor->fileDragEnter ({ upper.getFullPathName() }, 10, 10);
    EXPECT_TRUE (editor->dragHintVisible);
    editor->fileDragExit ({ upper.getFullPathName() });
    EXPECT_FALSE (editor->dragHintVisible);
    EXPECT_TRUE (harness.processor->playerFile.get().isEmpty());

    // A drop without a MIDI file clears the hint and loads nothing.
    editor->fileDragEnter ({ upper.getFullPathName() }, 10, 10);
    // No fileDragExit() precedes the drop, so filesDropped() has to remove the hint itself, even
    // when it finds nothing to load.
    editor->filesDropped ({ text.getFullPathName() }, 10, 10);
    EXPECT_FALSE (editor->dragHintVisible);
    EXPECT_TRUE (harness.processor->playerFile.get().isEmpty());

    // Text and MIDI together: the MIDI file; two MIDI files: the first.
    editor->filesDropped ({ text.getFullPathName(), upper.getFullPathName(), second.getFullPathName() }, 10, 10);
    EXPECT_EQ (harness.processor->playerFile.get(), upper.getFullPathName());
    EXPECT_EQ (editor->midiFileButton.getButtonText(), "Song.MID");
    EXPECT_EQ (editor->sourceMode, 3);
    // Loading selects the file source but keeps the previous one in lastSourceMode, just as the
    // source switch does for index 3.
    EXPECT_EQ (editor->lastSourceMode, 2);
    EXPECT_TRUE (editor->statusBar.isTransportVisible());
    EXPECT_EQ (editor->midiFileButton.getDotColour(), 0xff5fd0bdu);
    EXPECT_EQ (harness.processor->prefs.midiBrowsePath, upper.getFullPathName());
    EXPECT_EQ (toastText(), "Loaded Song.MID");
}

TEST_F (EditorSourcesTest, AFailedLoadKeepsThePreviousFileAndEjectClearsIt)
{
    const auto folder = harness.folder.get();
    const auto good = writeHeldNoteMidiFile (folder.getChildFile ("Blues 120 bpm.mid"));
    const auto corrupt = folder.getChildFile ("Broken.mid");
    // Begins with the four letters of a MIDI header but has no valid content after them, so the
    // load fails while reading and not for lack of a file.
    corrupt.replaceWithText ("MThd but not really");

    editor->loadMidiFile (good);
    ASSERT_EQ (harness.processor->playerFile.get(), good.getFullPathName());

    editor->loadMidiFile (corrupt);
    // The name, the caption and the player's loaded flag must all still describe the old file; a
    // failed load may not leave them half changed.
    EXPECT_EQ (harness.processor->playerFile.get(), good.getFullPathName());
    EXPECT_EQ (editor->midiFileButton.getButtonText(), "Blues 120 bpm.mid");
    EXPECT_TRUE (harness.processor->player.loaded.load());
    // The wording of the failure is left open: the toast has to say something, but not that a file
    // was loaded.
    EXPECT_FALSE (toastText().startsWith ("Loaded"));
    EXPECT_TRUE (toastText().isNotEmpty());

    // The chooser's result: a folder or a missing file is ignored.
    editor->chooseMidiFileResult (folder);
    editor->chooseMidiFileResult (folder.getChildFile ("missing.mid"));
    // An empty File is what a cancelled JUCE file chooser returns.
    editor->chooseMidiFileResult ({});
    EXPECT_EQ (harness.processor->playerFile.get(), good.getFullPathName());

    editor->ejectMidiFile();
    EXPECT_TRUE (harness.processor->playerFile.get().isEmpty());
    EXPECT_FALSE (harness.processor->player.loaded.load());
    EXPECT_EQ (editor->midiFileButton.getButtonText(), "No file");
    EXPECT_EQ (editor->midiFileButton.getDotColour(), ThemePalette::scrollbarThumb.getARGB());
    EXPECT_FALSE (editor->statusBar.isTransportVisible());

    // The chooser opens where the ejected file was.
    EXPECT_EQ (harness.processor->prefs.midiBrowsePath, good.getFullPathName());
}

TEST_F (EditorSourcesTest, MidiFileMenuResultsDriveThePlayer)
{
    const auto file = writeHeldNoteMidiFile (harness.folder.get().getChildFile ("Tune.mid"));
    editor->loadMidiFile (file);
    auto& player = harness.processor->player;

    editor->handleMidiFileMenuResult (playPauseId);
    EXPECT_TRUE (player.playing.load());

    editor->handleMidiFileMenuResult (stopId);
    EXPECT_FALSE (player.playing.load());
    EXPECT_TRUE (player.loaded.load());

    // Loop and drum mute are toggles, so the old value is read first and the test does not depend
    // on their defaults.
    const auto loop = player.loop.load();
    editor->handleMidiFileMenuResult (loopId);
    EXPECT_NE (player.loop.load(), loop);

    const auto drums = player.muteChannel10.load();
    editor->handleMidiFileMenuResult (muteDrumsId);
    EXPECT_NE (player.muteChannel10.load(), drums);

    // Unhandled ids, which in particular must not eject the file; the loaded flag is checked after
    // them.
    for (int id : { 0, 1, 399, 407 })
        editor->handleMidiFileMenuResult (id);

    EXPECT_TRUE (player.loaded.load());

    {
        // Revealed through the desktop's opener like every other file, never through a shell.
        RecordingDesktopFiles desktop;
        // While this object is in scope the request is recorded, so the test can compare both the
        // action and the file.
        editor->handleMidiFileMenuResult (revealFileId);
        ASSERT_EQ (desktop.calls.size(), 1u);
        EXPECT_EQ (desktop.calls[0].first, DesktopFileAction::reveal);
        EXPECT_EQ (desktop.calls[0].second, file);
    }

    editor->handleMidiFileMenuResult (ejectFileId);
    EXPECT_FALSE (player.loaded.load());
}

TEST (EditorSourcesWindowTest, TheApplicationWindowTitleNamesTheLoadedFile)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();

    // The name to extend is the window's own: loading appends a dash and the file name, and
    // ejecting must restore exactly "Tonefold".
    juce::DocumentWindow window ("Tonefold", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setContentNonOwned (&editor, true);

    const auto file = writeHeldNoteMidiFile (harness.folder.get().getChildFile ("Blues 120 bpm.mid"));
    editor.loadMidiFile (file);
    EXPECT_EQ (window.getName(), "Tonefold " + emDash + " Blues 120 bpm.mid");

    editor.ejectMidiFile();
    EXPECT_EQ (window.getName(), "Tonefold");

    // The editor is detached before the harness deletes it, since the window holds it without
    // owning it.
    window.clearContentComponent();
    harness.closeEditor();
}

//==============================================================================
TEST (HostedPluginWindowTest, TheCloseButtonAsksTheOwnerWhichMayDeleteTheWindow)
{
    std::unique_ptr<HostedPluginWindow> window = std::make_unique<HostedPluginWindow> ("Lead");
    EXPECT_EQ (window->getName(), "Lead");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff1e1e1e));

    // Without a callback the button does nothing.
    window->closeButtonPressed();
    ASSERT_NE (window, nullptr);

    int calls = 0;
    // The callback destroys the window whose method is still running, so closeButtonPressed() may
    // not touch the window after calling it. The count goes up before the reset, because the reset
    // also destroys the function object holding these captures.
    window->onClose = [&] { ++calls; window.reset(); };
    window->closeButtonPressed();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (window, nullptr);
}

TEST_F (EditorSourcesTest, WithoutAHostedPluginNoWindowOpensAndAnUnloadClosesAnOpenOne)
{
    editor->openHostedPluginWindow();
    EXPECT_EQ (editor->hostedPluginWindow, nullptr);
    EXPECT_FALSE (layoutChanged());

    // The holder asks before its plug-in goes: the window showing its editor closes first.
    editor->hostedPluginWindow = std::make_unique<HostedPluginWindow> ("Lead");
    harness.processor->externalInstrument.onBeforeUnload();
    EXPECT_EQ (editor->hostedPluginWindow, nullptr);
}

TEST (EditorPluginOpenButtonTest, OpenIsEnabledOnlyWhileAPluginIsHosted)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    TempFolder plugins;
    copyTestPlugin ("ToneTestSine", plugins.get());

    {
        // Scans in a scope of its own and saves its result in the harness folder. The scanner is
        // gone before the processor that reads this list is created.
        ExternalInstrument scanner (hostEnvironment (harness.folder.get(), plugins.get(), harness.file ("no-scanner")));
        scanner.initialise();
        ASSERT_TRUE (scanAndWait (scanner, ScanMode::fast));
    }

    // A processor that reads the list the scan wrote, showing the plug-in kind.
    harness.processor = std::make_unique<TonefoldProcessor> (harness.folder.get());
    harness.processor->soundSource = 1;
    auto& e = harness.openEditor();
    // Wide enough for the top bar to have room for the button, which the visibility check confirms
    // before the pictures are taken.
    e.setSize (1400, 600);
    ASSERT_TRUE (e.openPluginButton.isVisible());

    const auto topBar = [&e] (const char* name)
    { saveGalleryPng (e.createComponentSnapshot ({ 0, 0, 1400, 48 }, true, 1.0f), name); };

    EXPECT_FALSE (e.openPluginButton.isEnabled());
    topBar ("editor-top-bar-no-plugin.png");

    auto& external = harness.processor->externalInstrument;
    const auto types = external.getInstrumentTypes();
    // Just the one copied plug-in may be listed, otherwise types[0] could be a different one.
    ASSERT_EQ (types.size(), 1);
    external.selectPlugin (types[0]);
    // Selecting only starts the load, which completes through messages, so they are pumped for up
    // to 10 seconds.
    ASSERT_TRUE (runMessagesUntil ([&] { return external.hasPlugin(); }, 10000));
    EXPECT_TRUE (e.openPluginButton.isEnabled());
    topBar ("editor-top-bar-plugin-hosted.png");

    // The plug-in going away takes the button with it.
    external.unloadPlugin();
    // No messages are pumped after the unload, so the button has to be disabled within the call
    // itself.
    EXPECT_FALSE (e.openPluginButton.isEnabled());
}
