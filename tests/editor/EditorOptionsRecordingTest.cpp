/*
 * Fires the callbacks of the options panel's recording pages, as well as the editor's
 * folder-chooser results, and checks what reaches the processor, the buttons, the status bar, the
 * toast and the desktop. Each test builds its own RecordingOptionsRig, which opens an editor and
 * remembers the preferences and layout text as they stand at that moment. Many tests finish with
 * onlyProcessorState(), which compares against that memory to show that a recording action left
 * those files alone. Settings that must outlive the session are read a second time from a Reloaded
 * copy of the processor. Clock, clipboard, free space and video recorder are under the test's
 * control.
 */
#include "editor/EditorHarness.h"

#include "support/FakeCapture.h"
#include "support/FakeClipboard.h"
#include "support/LogCapture.h"
#include "support/RecordingDesktopFiles.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** An editor whose processor records into a temporary folder, makes video through a fake
    recorder and reports plenty of free space; hands to the desktop are recorded. */
struct RecordingOptionsRig
{
    // The default is the plug-in wrapper. Tests that need a window of the application's own, such
    // as a video take, pass true and then put the editor on the desktop themselves.
    explicit RecordingOptionsRig (bool standalone = false)
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        harness.skipFactoryLayouts();
        // Both members are tied to the harness, not read once: a test may change freeBytes after
        // construction, and video becomes non-null when a take creates its recorder. The call sits
        // in the constructor body, so the initialisers of these later members have already run.
        harness.recordIntoFolder (video, freeBytes);

        auto& e = harness.openEditor (time.clocks());
        e.recordingClipboard = &clipboard;
        // Start with no layout save scheduled and the preset unmarked, so that
        // onlyProcessorState() reports only what the test itself caused.
        e.pendingLayoutSaveAt = 0;
        e.markLayoutDirty (false);
        // Taken after the editor has opened, so whatever opening writes belongs to the starting
        // point. JUCE reads a missing file as an empty string, so a file that appears later with
        // text in it also counts as a change.
        prefsBefore = prefsText();
        layoutBefore = harness.file ("layout.xml").loadFileAsString();
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }
    OptionsPanel& panel()                       { return harness.editor->optionsPanel; }
    juce::File recordings() const               { return harness.recordings(); }

    juce::String prefsText() const              { return harness.file ("prefs.xml").loadFileAsString(); }

    /** Neither the preferences nor the layout were written, nor the preset marked changed. */
    bool onlyProcessorState()
    {
        // Comparing the files alone would miss a save that is scheduled but not yet written, so
        // the pending time must still be 0 as well. The preset mark is checked in the editor and
        // on disk for the same reason.
        return prefsText() == prefsBefore && harness.file ("layout.xml").loadFileAsString() == layoutBefore
               && editor().pendingLayoutSaveAt == 0 && ! editor().activePresetDirty
               && ! harness.file ("active-preset-dirty").existsAsFile();
    }

    juce::File existingFile (const juce::String& name) const   { return harness.existingFile (name); }

    // The editor runs on clocks taken from this counter. It is declared before the harness so that
    // it is destroyed after it.
    ManualMillisecondCounter time;
    EditorHarness harness;
    LogCapture log;
    FakeClipboard clipboard;
    RecordingDesktopFiles desktop;
    // Null until a video take has made its recorder, so tests assert that it is set before they
    // use it.
    FakeVideoRecorder* video = nullptr;
    // Plenty by default, 100 GB. A test sets it to 0 to see the figure in the log.
    juce::int64 freeBytes = 100'000'000'000;
    juce::String prefsBefore, layoutBefore;
};

} // namespace

//==============================================================================
TEST (EditorOptionsRecordingTest, EveryRecordingCallbackIsAssigned)
{
    RecordingOptionsRig rig;
    auto& o = rig.panel();

    // Comparing with nullptr turns callbacks of different signatures into plain bools that one
    // loop can check. A failure does not name the callback, so look for it by its place in this
    // list.
    for (auto assigned : { o.onLiveOutputEnabledChanged != nullptr, o.onLiveOutputAlphaModeChanged != nullptr,
                           o.onToggleAudioRecording != nullptr, o.getClipFilesForDrag != nullptr,
                           o.onClipFilesDragged != nullptr, o.onClipLengthChanged != nullptr,
                           o.onRecordBitDepthChanged != nullptr, o.onCopyToClipboardChanged != nullptr,
                           o.onChooseRecordingsFolder != nullptr, o.onRevealRecordingsFolder != nullptr,
                           o.onToggleVideoRecording != nullptr, o.onVideoResolutionChanged != nullptr,
                           o.onVideoFrameRateChanged != nullptr, o.onVideoFormatChanged != nullptr,
                           o.onVideoAlphaChanged != nullptr, o.onVideoAlphaCodecChanged != nullptr,
                           o.onVideoMaxSizeChanged != nullptr, o.onVideoTargetLengthChanged != nullptr,
                           o.onChooseVideoFolder != nullptr, o.onRevealVideoFolder != nullptr,
                           o.onCaptureSyncChanged != nullptr })
        EXPECT_TRUE (assigned);
}

TEST (EditorOptionsRecordingTest, SettingsAreStoredClampedAndTravelInTheProcessorState)
{
    using P = TonefoldProcessor;

    // One callback to fire and one predicate on the processor. The predicate takes any processor,
    // so the same one judges the live processor and its reloaded copy.
    struct Case
    {
        const char* name;
        std::function<void (OptionsPanel&)> fire;
        std::function<bool (const P&)> stored;
    };

    // Out-of-range values are pulled to the nearest limit, not refused: a clip length of 0 becomes
    // 1 s and 600 becomes 300 s, while 30 passes unchanged. In the same way a maximum size of -5
    // becomes 0, a target length of 0 becomes 1 s, and alpha modes 7 and -1 become 2 and 0.
    const Case cases[] = {
        { "clip length 0", [] (OptionsPanel& o) { o.onClipLengthChanged (0); },
          [] (const P& p) { return p.recorder.getClipSeconds() == 1.0; } },
        { "clip length 600", [] (OptionsPanel& o) { o.onClipLengthChanged (600); },
          [] (const P& p) { return p.recorder.getClipSeconds() == 300.0; } },
        { "clip length 30", [] (OptionsPanel& o) { o.onClipLengthChanged (30); },
          [] (const P& p) { return p.recorder.getClipSeconds() == 30.0; } },
        { "bit depth 16", [] (OptionsPanel& o) { o.onRecordBitDepthChanged (16); },
          [] (const P& p) { return p.recorder.getBitDepth() == 16; } },
        { "bit depth 24", [] (OptionsPanel& o) { o.onRecordBitDepthChanged (24); },
          [] (const P& p) { return p.recorder.getBitDepth() == 24; } },
        { "clipboard copy on", [] (OptionsPanel& o) { o.onCopyToClipboardChanged (true); },
          [] (const P& p) { return p.copyRecordingToClipboard; } },
        { "video 720p", [] (OptionsPanel& o) { o.onVideoResolutionChanged (2); },
          [] (const P& p) { return p.videoRes == 2; } },
        { "video 30 fps", [] (OptionsPanel& o) { o.onVideoFrameRateChanged (30); },
          [] (const P& p) { return p.videoFps == 30; } },
        { "video .mp4", [] (OptionsPanel& o) { o.onVideoFormatChanged (1); },
          [] (const P& p) { return p.videoFormat == 1; } },
        { "video alpha", [] (OptionsPanel& o) { o.onVideoAlphaChanged (true); },
          [] (const P& p) { return p.videoAlpha; } },
        { "alpha codec 3", [] (OptionsPanel& o) { o.onVideoAlphaCodecChanged (3); },
          [] (const P& p) { return p.videoAlphaCodec == 3; } },
        { "max size -5", [] (OptionsPanel& o) { o.onVideoMaxSizeChanged (-5); },
          [] (const P& p) { return p.videoMaxSizeMB == 0; } },
        { "max size 250", [] (OptionsPanel& o) { o.onVideoMaxSizeChanged (250); },
          [] (const P& p) { return p.videoMaxSizeMB == 250; } },
        { "target length 0", [] (OptionsPanel& o) { o.onVideoTargetLengthChanged (0); },
          [] (const P& p) { return p.videoTargetSeconds == 1; } },
        { "target length 300", [] (OptionsPanel& o) { o.onVideoTargetLengthChanged (300); },
          [] (const P& p) { return p.videoTargetSeconds == 300; } },
        { "capture sync 40", [] (OptionsPanel& o) { o.onCaptureSyncChanged (40); },
          [] (const P& p) { return p.captureSyncMs.load() == 40; } },
        { "live output on", [] (OptionsPanel& o) { o.onLiveOutputEnabledChanged (true); },
          [] (const P& p) { return p.syphonEnabled; } },
        { "alpha mode 7", [] (OptionsPanel& o) { o.onLiveOutputAlphaModeChanged (7); },
          [] (const P& p) { return p.syphonAlphaMode == 2; } },
        { "alpha mode -1", [] (OptionsPanel& o) { o.onLiveOutputAlphaModeChanged (-1); },
          [] (const P& p) { return p.syphonAlphaMode == 0; } },
        { "alpha mode 0", [] (OptionsPanel& o) { o.onLiveOutputAlphaModeChanged (0); },
          [] (const P& p) { return p.syphonAlphaMode == 0; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh rig for every case. With a shared one, the value left by "alpha mode -1" would
        // already satisfy the check of "alpha mode 0".
        RecordingOptionsRig rig;

        c.fire (rig.panel());
        EXPECT_TRUE (c.stored (rig.processor()));
        EXPECT_TRUE (rig.onlyProcessorState());

        // A value that is set on the processor but left out of its saved state passes the checks
        // above and fails here. Clamped values must come back clamped.
        Reloaded copy (rig.processor());
        EXPECT_TRUE (c.stored (copy.processor));
    }
}

TEST (EditorOptionsRecordingTest, SwitchingTheLiveOutputOnAgainClearsItsFailures)
{
    RecordingOptionsRig rig;
    auto& e = rig.editor();
    // The state after three failed starts: a count, a retry time in the future and an error text.
    // Switching the output must clear all three, whichever way it is switched.
    e.liveOutputFailures = 3;
    e.liveOutputRetryAtMs = 99'000;
    e.liveOutputError = "fake output refused";

    rig.panel().onLiveOutputEnabledChanged (false);
    EXPECT_FALSE (rig.processor().syphonEnabled);
    EXPECT_EQ (e.liveOutputFailures, 0);
    EXPECT_EQ (e.liveOutputRetryAtMs, 0u);
    EXPECT_TRUE (e.liveOutputError.isEmpty());

    // The call above has already zeroed the count. Without setting it again, the check after
    // switching on would pass even if that direction cleared nothing.
    e.liveOutputFailures = 3;
    rig.panel().onLiveOutputEnabledChanged (true);
    EXPECT_TRUE (rig.processor().syphonEnabled);
    EXPECT_EQ (e.liveOutputFailures, 0);
}

TEST (EditorOptionsRecordingTest, AfterThreeFailedStartsTheFrameTimerTriesAgainAtOnce)
{
    RecordingOptionsRig rig (true);
    auto& p = rig.processor();
    // Stays null until the factory below is called, so a null pointer proves that no start was
    // even attempted.
    FakeLiveOutput* live = nullptr;
    p.captureBackends.isLiveOutputSupported = [] { return true; };
    p.captureBackends.createLiveOutput = [&live]
    {
        auto fake = std::make_unique<FakeLiveOutput>();
        // The fake refuses to start, but still counts the attempt, and the attempt is what this
        // test looks for.
        fake->startResult = false;
        // Keep a plain pointer before ownership moves to the caller. It is valid only while the
        // new owner keeps the fake.
        live = fake.get();
        return std::unique_ptr<LiveOutput> (std::move (fake));
    };

    auto& e = rig.editor();
    // Gives the editor a native window of its own. It is taken off the desktop again at the end of
    // the test, before the rig goes.
    e.addToDesktop (0);
    e.windowAttached = true;
    p.syphonEnabled = true;
    e.liveOutputFailures = 3;
    // The next try is a minute away. The 16 ms tick below leaves 59,984 ms to wait, so the timer
    // must not create an output yet.
    e.liveOutputRetryAtMs = rig.time.now + 60'000;

    rig.time.now += 16;
    e.timerCallback();
    EXPECT_EQ (live, nullptr) << "parked";

    // Switching on clears the failure count and the retry time, so the very next tick tries again
    // although almost the whole minute is still left.
    rig.panel().onLiveOutputEnabledChanged (true);
    rig.time.now += 16;
    e.timerCallback();
    ASSERT_NE (live, nullptr);
    EXPECT_EQ (live->starts, 1);

    e.removeFromDesktop();
}

//==============================================================================
TEST (EditorOptionsRecordingTest, TheRecordButtonStartsAndStopsATakeAndAnnouncesItsFiles)
{
    RecordingOptionsRig rig;
    auto& p = rig.processor();
    auto& o = rig.panel();

    // One callback serves both directions: the first call starts a take, the second stops it. The
    // button text must follow the recorder each time.
    o.onToggleAudioRecording();
    ASSERT_TRUE (p.recorder.isTakeRunning());
    EXPECT_EQ (o.recordButton.getButtonText(), "Stop");

    o.onToggleAudioRecording();
    EXPECT_FALSE (p.recorder.isTakeRunning());
    EXPECT_EQ (o.recordButton.getButtonText(), "Record");

    const auto saved = p.recorder.lastSavedFiles();
    // An assertion and not an expectation, because the lines below index the first file.
    ASSERT_EQ (saved.size(), 1);
    EXPECT_EQ (saved[0].getParentDirectory(), rig.recordings());
    EXPECT_EQ (rig.editor().statusBar.getSavedMessage(), "Saved to " + saved[0].getFullPathName());
    EXPECT_TRUE (rig.onlyProcessorState());
}

TEST (EditorOptionsRecordingTest, ARefusedTakeIsExplainedAndTheButtonStaysIdle)
{
    RecordingOptionsRig rig;
    // Only the figure in the log depends on this. The take is refused because the factory below
    // returns no writer.
    rig.freeBytes = 0;
    rig.processor().recorder.writerFactory = [] (const juce::File&, double, int) { return std::unique_ptr<juce::AudioFormatWriter>(); };

    rig.panel().onToggleAudioRecording();
    EXPECT_FALSE (rig.processor().recorder.isTakeRunning());
    EXPECT_EQ (rig.panel().recordButton.getButtonText(), "Record");
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(),
               "Could not start recording - the audio file could not be created. Check the save folder in Settings.");
    // The user gets advice in the toast, while the log gets the folder and the free space. With 0
    // bytes free the figure reads 0.00 GB.
    EXPECT_TRUE (rig.log.contains ("Audio take refused: could not open the recording files in "
                                   + rig.recordings().getFullPathName() + " (0.00 GB free)."));
}

TEST (EditorOptionsRecordingTest, ATakeThatLostAudioSaysSoAfterItsSavedReport)
{
    RecordingOptionsRig rig;
    auto& p = rig.processor();
    // The files still open, so the take starts normally. The loss can show only once a block has
    // been pushed, which is why one is pushed before the take is stopped.
    rig.harness.failAudioWrites();

    rig.panel().onToggleAudioRecording();
    ASSERT_TRUE (p.recorder.isTakeRunning());

    rig.harness.pushStereoBlock();
    rig.panel().onToggleAudioRecording();

    const auto report = p.recorder.lastTakeReport();
    ASSERT_TRUE (report.hasGaps());
    // The two messages go to different places, the saved path to the status bar and the gap
    // description to the toast, so neither hides the other.
    EXPECT_EQ (rig.editor().statusBar.getSavedMessage(), "Saved to " + report.files[0].getFullPathName());
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), AudioRecorder::describeGaps (report));
}

//==============================================================================
TEST (EditorOptionsRecordingTest, AClipWithoutAudioIsAnEmptyListAndShowsNothing)
{
    RecordingOptionsRig rig;
    // No block has been processed, so there is nothing to write. The callback and the panel's own
    // query must both give an empty list.
    EXPECT_TRUE (rig.panel().getClipFilesForDrag().isEmpty());
    EXPECT_TRUE (rig.panel().queryClipFilesForDrag().isEmpty());

    // Dragging an empty list must be harmless: there is no first file to name or reveal.
    rig.panel().onClipFilesDragged ({});
    EXPECT_TRUE (rig.editor().statusBar.getSavedMessage().isEmpty());
    EXPECT_TRUE (rig.desktop.calls.empty());
}

TEST (EditorOptionsRecordingTest, ADraggedClipIsAnnouncedAndItsFirstFileRevealed)
{
    struct Case
    {
        const char* name;
        std::function<juce::Array<juce::File> (RecordingOptionsRig&)> files;
        int revealedIndex;   // -1: nothing revealed
        int announcedIndex;  // the file the saved message names; -1: none
    };

    // Announcing and revealing choose their file differently. The message names the first entry
    // that is an existing file, but only entry 0 is ever considered for revealing. With a folder
    // or a missing file at index 0 and clip.wav at index 1, the message therefore names index 1
    // and nothing is revealed.
    const Case cases[] = {
        { "one clip", [] (RecordingOptionsRig& r) { return juce::Array<juce::File> { r.existingFile ("clip.wav") }; }, 0, 0 },
        { "two tracks", [] (RecordingOptionsRig& r) {
              return juce::Array<juce::File> { r.existingFile ("clip_T1.wav"), r.existingFile ("clip_T2.wav") }; }, 0, 0 },
        { "a folder first", [] (RecordingOptionsRig& r) {
              return juce::Array<juce::File> { r.recordings(), r.existingFile ("clip.wav") }; }, -1, 1 },
        { "a missing file first", [] (RecordingOptionsRig& r) {
              return juce::Array<juce::File> { r.recordings().getChildFile ("gone.wav"), r.existingFile ("clip.wav") }; }, -1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingOptionsRig rig;
        // The folder must really exist, or "a folder first" would only repeat the case of a
        // missing file.
        rig.recordings().createDirectory();
        const auto files = c.files (rig);

        rig.panel().onClipFilesDragged (files);

        // Only the start is compared, so the message may carry more text after the path, for
        // instance when there are several files.
        EXPECT_EQ (rig.editor().statusBar.getSavedMessage().startsWith ("Saved to " + files[c.announcedIndex].getFullPathName()), true);

        if (c.revealedIndex < 0)
        {
            EXPECT_TRUE (rig.desktop.calls.empty());
        }
        else
        {
            // The size is asserted first because the next lines read entry 0.
            ASSERT_EQ (rig.desktop.calls.size(), 1u);
            EXPECT_EQ (rig.desktop.calls[0].first, DesktopFileAction::reveal);
            EXPECT_EQ (rig.desktop.calls[0].second, files[c.revealedIndex]);
        }
    }
}

TEST (EditorOptionsRecordingTest, AGrabbedClipIsWrittenAtTheClipLengthAndBitDepth)
{
    RecordingOptionsRig rig;
    auto& p = rig.processor();
    p.prepareToPlay (48000.0, 512);
    rig.panel().onClipLengthChanged (10);
    rig.panel().onRecordBitDepthChanged (16);

    // A second of the program's own sound in the clip ring.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    // 94 blocks of 512 samples are 48,128 samples, just over one second at 48 kHz. With 93 blocks
    // it would be 47,616, just short of it.
    for (int i = 0; i < 94; ++i)
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        p.processBlock (block, midi);
        // The note-on belongs to the first block only. Left in the buffer, it would strike the
        // note again in every block.
        midi.clear();
    }

    const auto files = rig.panel().getClipFilesForDrag();
    ASSERT_EQ (files.size(), 1);
    ASSERT_TRUE (files[0].existsAsFile());
    EXPECT_TRUE (files[0].getFileName().startsWith ("Tonefold Clip"));

    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and passing true makes the format delete the
    // stream if it cannot open it, so nothing leaks either way.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (files[0].createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    // The 10 s clip length is an upper limit, here 480,000 samples. Only about a second was
    // played, so the test asks for more than nothing and no more than the limit, not for an exact
    // length.
    EXPECT_LE (reader->lengthInSamples, (juce::int64) 48000 * 10);
    EXPECT_GT (reader->lengthInSamples, 0);

    p.releaseResources();
}

//==============================================================================
TEST (EditorOptionsRecordingTest, RevealingMakesAMissingFolderAndShowsIt)
{
    RecordingOptionsRig rig;
    auto& p = rig.processor();
    // The folder must be absent at first, otherwise finding it after the call would not show that
    // revealing made it.
    ASSERT_FALSE (rig.recordings().isDirectory());

    rig.panel().onRevealRecordingsFolder();
    EXPECT_TRUE (rig.recordings().isDirectory());

    const auto videos = rig.harness.folder.get().getChildFile ("videos");
    ASSERT_FALSE (videos.isDirectory());
    rig.panel().onRevealVideoFolder();
    EXPECT_TRUE (videos.isDirectory());

    // Without a chosen video folder: the default one.
    p.videoSaveDir = juce::String();
    rig.panel().onRevealVideoFolder();

    // Three reveals, in the order of the calls above: the recordings folder, the chosen video
    // folder and the default video folder.
    ASSERT_EQ (rig.desktop.calls.size(), 3u);
    EXPECT_EQ (rig.desktop.calls[0], std::make_pair (DesktopFileAction::reveal, rig.recordings()));
    EXPECT_EQ (rig.desktop.calls[1], std::make_pair (DesktopFileAction::reveal, videos));
    EXPECT_EQ (rig.desktop.calls[2].second, p.getVideoFolder());
    EXPECT_EQ (p.getVideoFolder(), juce::File::getSpecialLocation (juce::File::userMoviesDirectory).getChildFile ("Tonefold"));
    EXPECT_TRUE (rig.onlyProcessorState());
}

TEST (EditorOptionsRecordingTest, AChosenRecordingsFolderIsStoredAndShownWithTheWholeClipSeconds)
{
    RecordingOptionsRig rig;
    auto& p = rig.processor();
    auto& o = rig.panel();
    // Deliberately not a whole number. The box offers whole seconds, so the panel has to drop the
    // fraction to find an item to select.
    p.recorder.setClipSeconds (15.9);
    p.recorder.setBitDepth (24);
    const auto chosen = rig.harness.folder.get().getChildFile ("Chosen Takes");
    chosen.createDirectory();

    // A cancelled chooser changes nothing.
    o.recordingsFolderLabel.setText ("before", juce::dontSendNotification);
    // An empty File stands for a cancelled choice. The label was given a text of its own
    // beforehand, so even a refresh that stores nothing would be noticed.
    rig.editor().chooseRecordingsFolderResult (juce::File());
    EXPECT_EQ (p.recorder.getOutputFolder(), rig.recordings());
    EXPECT_EQ (o.recordingsFolderLabel.getText(), "before");

    rig.editor().chooseRecordingsFolderResult (chosen);
    EXPECT_EQ (p.recorder.getOutputFolder(), chosen);
    // getItemText counts from 0, so this is the second item of the box.
    EXPECT_EQ (o.clipLengthBox.getText(), o.clipLengthBox.getItemText (1)) << "15.9 s reselects the 15 s item";
    // Here the number is an item ID, not an index: 24 bit has ID 2.
    EXPECT_EQ (o.bitDepthBox.getSelectedId(), 2);
    EXPECT_EQ (o.recordingsFolderLabel.getText(), chosen.getFullPathName());
    EXPECT_TRUE (rig.onlyProcessorState());

    Reloaded copy (p);
    EXPECT_EQ (copy.processor.recorder.getOutputFolder(), chosen);
}

TEST (EditorOptionsRecordingTest, AChosenVideoFolderIsStoredAndShown)
{
    RecordingOptionsRig rig;
    auto& p = rig.processor();
    auto& o = rig.panel();
    // Written straight to the processor, behind the panel's back. The boxes can show these values
    // only if accepting a folder refreshes the whole video page.
    p.videoRes = 1;
    p.videoFps = 30;
    p.videoFormat = 1;
    const auto chosen = rig.harness.folder.get().getChildFile ("Chosen Videos");
    chosen.createDirectory();

    rig.editor().chooseVideoFolderResult (juce::File());
    EXPECT_EQ (p.videoSaveDir.get(), rig.harness.folder.get().getChildFile ("videos").getFullPathName());

    rig.editor().chooseVideoFolderResult (chosen);
    EXPECT_EQ (p.getVideoFolder(), chosen);
    EXPECT_EQ (o.videoFolderLabel.getText(), chosen.getFullPathName());
    // JUCE reserves ID 0 for "nothing selected", so the IDs do not equal the stored values:
    // resolution 1, 30 fps and format 1 each appear as ID 2.
    EXPECT_EQ (o.videoResolutionBox.getSelectedId(), 2);
    EXPECT_EQ (o.videoFrameRateBox.getSelectedId(), 2);
    EXPECT_EQ (o.videoFormatBox.getSelectedId(), 2);
    EXPECT_TRUE (rig.onlyProcessorState());

    Reloaded copy (p);
    EXPECT_EQ (copy.processor.getVideoFolder(), chosen);
}

TEST (EditorOptionsRecordingTest, ASecondChangePressReplacesTheOpenChooser)
{
    RecordingOptionsRig rig;
    auto& e = rig.editor();
    ASSERT_EQ (e.folderChooser, nullptr);

    rig.panel().onChooseRecordingsFolder();
    ASSERT_NE (e.folderChooser, nullptr);
    // Kept only to compare addresses. The chooser it points to may be gone after the next press,
    // so it must not be dereferenced.
    const auto* first = e.folderChooser.get();

    rig.panel().onChooseVideoFolder();
    ASSERT_NE (e.folderChooser, nullptr);
    EXPECT_NE (e.folderChooser.get(), first);

    // Closing the chooser without an answer changes nothing.
    e.folderChooser.reset();
    EXPECT_EQ (rig.processor().recorder.getOutputFolder(), rig.recordings());
}

//==============================================================================
TEST (EditorOptionsRecordingTest, TheVideoButtonStartsAndStopsAWindowTake)
{
    RecordingOptionsRig rig (true);
    auto& e = rig.editor();
    auto& o = rig.panel();
    // A video take records the window, so the editor must be on the desktop before the button is
    // pressed.
    e.addToDesktop (0);

    o.onToggleVideoRecording();
    ASSERT_TRUE (rig.processor().isVideoTakeActive());
    ASSERT_NE (rig.video, nullptr);
    // The counters show that each press reached the recorder exactly once, which the button text
    // alone would not prove.
    EXPECT_EQ (rig.video->starts, 1);
    EXPECT_EQ (o.recordVideoButton.getButtonText(), "Stop video");

    o.onToggleVideoRecording();
    EXPECT_FALSE (rig.processor().isVideoTakeActive());
    EXPECT_EQ (rig.video->stops, 1);
    EXPECT_EQ (o.recordVideoButton.getButtonText(), "Record video");

    e.removeFromDesktop();
}

TEST (EditorOptionsRecordingTest, InThePlugInTheVideoButtonStaysIdle)
{
    RecordingOptionsRig rig;
    // The same press as in the test above, but under the plug-in wrapper. It must neither start a
    // take nor change the button.
    rig.panel().onToggleVideoRecording();
    EXPECT_FALSE (rig.processor().isVideoTakeActive());
    EXPECT_EQ (rig.panel().recordVideoButton.getButtonText(), "Record video");
}
