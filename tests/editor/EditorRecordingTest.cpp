/*
 * Exercises the editor's recording command: which take it starts, how the take stops, and what the
 * status bar, the toast, the clipboard and the log say afterwards. RecordRig joins a real editor
 * and processor to a fake video recorder, a fake clipboard and manual clocks, so time, free space
 * and codecs are plain fields that a test sets before it acts. A typical test calls
 * toggleRecording once to start and once to stop, then reads the outcome. Work that the editor
 * leaves to its frame timer shows only after the test calls timerCallback itself.
 */
#include "editor/EditorHarness.h"

#include "support/FakeCapture.h"
#include "support/FakeClipboard.h"
#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The editor's three clocks, moved only by the test; each read of the high-resolution clock can
    be made to take a while, as a slow command would. */
struct ManualClocks
{
    juce::int64 wallMs = 1'700'000'000'000;
    juce::uint32 counterMs = 5000;
    double highResMs = 5000.0;
    // Added to highResMs after each read. At 0 the clock stands still, so a command seems to take
    // no time; at 50.5 two reads in a row lie 50.5 ms apart.
    double highResStepMs = 0.0;

    // The returned functions capture this, so the object must stay where it is and outlive the
    // editor that reads them. RecordRig keeps to that by declaring its clocks before the harness,
    // which makes them the last to be destroyed.
    EditorClocks clocks()
    {
        EditorClocks c;
        c.wallClockMs = [this] { return wallMs; };
        c.millisecondCounter = [this] { return counterMs; };
        c.highResolutionMs = [this]
        {
            const auto now = highResMs;
            highResMs += highResStepMs;
            return now;
        };
        return c;
    }
};

/** How long a toast stays: its timer is private, the framework's Timer base is not. */
int toastMs (RecordOverlay& overlay)
{
    // The C-style cast can reach a base class that is private, where static_cast would not
    // compile. A stopped timer reports 0, so a positive interval also shows that the toast is
    // counting down.
    return ((juce::Timer&) overlay.getToast()).getTimerInterval();
}

/** An editor of the chosen wrapper whose processor records into a temporary folder, makes video
    through a fake recorder, reports free space from a number and copies to a fake clipboard. */
struct RecordRig
{
    explicit RecordRig (bool standalone)
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        harness.skipFactoryLayouts();
        // Both arguments stay in use after this call. Tests change freeBytes once the rig exists
        // and expect the new number to count, and they expect video to point at the fake recorder
        // after a video take has started.
        harness.recordIntoFolder (video, freeBytes);
        // The flag is read at each call and not when the rig is built, so a test can switch
        // alphaCodecs on after construction. While it is off the list is empty and no alpha codec
        // is on offer.
        harness.processor->captureBackends.alphaVideoCodecs = [this]
        {
            juce::Array<AlphaVideoCodec> codecs;

            if (alphaCodecs)
                codecs.add ({ 2, "QuickTime Animation", {} });

            return codecs;
        };

        auto& e = harness.openEditor (time.clocks());
        e.recordingClipboard = &clipboard;
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }
    juce::File recordings() const               { return harness.recordings(); }

    /** A file with some content under the temporary folder. */
    juce::String existingFile (const juce::String& name) const   { return harness.existingFile (name).getFullPathName(); }

    /** Puts the editor into an application window on screen, as the standalone application does. */
    void showInWindow()
    {
        window = std::make_unique<TestDocumentWindow> (false);
        window->show (editor());
    }

    bool audioTake()   { return processor().recorder.isTakeRunning(); }
    bool videoTake()   { return processor().isVideoTakeActive(); }
    bool midiTake()    { return processor().midiRecorder.isRecording(); }

    ManualClocks time;
    EditorHarness harness;
    LogCapture log;   // after the processor, which installs the program's own log on first use
    FakeClipboard clipboard;
    // Declared after the harness and so destroyed before it: the window goes away while the editor
    // it shows still exists.
    std::unique_ptr<TestDocumentWindow> window;
    FakeVideoRecorder* video = nullptr;
    // Far above the 1 GB below which a refused take is blamed on the disk, so tests that aren't
    // about space never meet that text by accident.
    juce::int64 freeBytes = 100'000'000'000;
    bool alphaCodecs = false;
};

enum class Take { audio, video, midi };
} // namespace

//==============================================================================
TEST (EditorRecordingTest, TheRecordFormatChoosesTheTakeThatStartsAndStops)
{
    struct Case { bool standalone; int format; Take take; };

    // Formats outside 0 to 2 fall back to audio on both wrappers. Format 1 gives video only in the
    // standalone application; in the plug-in it becomes an audio take, while 2 means MIDI in both.
    const Case cases[] = {
        { true, 0, Take::audio },  { true, 1, Take::video },  { true, 2, Take::midi },
        { true, -1, Take::audio }, { true, 3, Take::audio },  { true, 7, Take::audio },
        { false, 0, Take::audio }, { false, 1, Take::audio }, { false, 2, Take::midi },
        { false, -4, Take::audio }, { false, 9, Take::audio },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("standalone " + juce::String ((int) c.standalone) + ", format " + juce::String (c.format));
        RecordRig rig (c.standalone);
        auto& editor = rig.editor();
        rig.processor().recordFormat = c.format;

        if (c.standalone)
            rig.showInWindow();   // a window video needs a window

        // Idle: the take of the format starts, and only that one.
        editor.toggleRecording();
        EXPECT_EQ (rig.audioTake(), c.take == Take::audio);
        EXPECT_EQ (rig.videoTake(), c.take == Take::video);
        EXPECT_EQ (rig.midiTake(), c.take == Take::midi);
        EXPECT_TRUE (editor.statusBar.isRecording());

        // Recording: the same take stops.
        editor.toggleRecording();
        EXPECT_FALSE (rig.audioTake());
        EXPECT_FALSE (rig.videoTake());
        EXPECT_FALSE (rig.midiTake());
        EXPECT_FALSE (editor.statusBar.isRecording());
        // The fallback is worked out anew for the take and is not written back: a stored 7 records
        // audio and is still 7 afterwards.
        EXPECT_EQ (rig.processor().recordFormat, c.format) << "the command never changes the setting";

        if (c.take == Take::audio)
        {
            const auto saved = rig.processor().recorder.lastSavedFiles();
            ASSERT_EQ (saved.size(), 1);
            EXPECT_TRUE (saved[0].existsAsFile());
            EXPECT_EQ (editor.statusBar.getSavedMessage(), "Saved to " + saved[0].getFullPathName());
        }
        else if (c.take == Take::midi)
        {
            EXPECT_EQ (editor.statusBar.getSavedMessage(), "Nothing recorded - no MIDI notes were played during the take");
        }
        else
        {
            ASSERT_NE (rig.video, nullptr);
            // The fake counts its calls, so one start and one stop show that the second toggle
            // ended the running take and did not begin another.
            EXPECT_EQ (rig.video->starts, 1);
            EXPECT_EQ (rig.video->stops, 1);
        }
    }
}

TEST (EditorRecordingTest, AMidiTakeStartsFromZeroInTheSaveFolderAtTheMetronomeTempo)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    p.recordFormat = 2;
    // A leftover position from earlier playing. The start has to set it back to 0, or the notes of
    // the new take would be timed from sample 123456.
    p.midiTakeSamplePosition = 123456;
    p.metronome.bpm = 90.0;
    p.metronome.numerator = 3;
    p.metronome.denominator = 4;

    rig.editor().toggleRecording();
    ASSERT_TRUE (rig.midiTake());
    EXPECT_EQ (p.midiTakeSamplePosition, 0);
    EXPECT_EQ (p.midiRecorder.getOutputFolder(), rig.recordings());

    // One beat at 90 bpm later: the file reads back with the take's tempo and metre.
    p.midiRecorder.push (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // A beat at 90 bpm lasts 60 / 90 = 0.667 s, which would be 32000 samples at 48 kHz. The
    // processor's own rate is used so that the test holds at whatever rate the harness prepared.
    p.midiRecorder.push ((juce::int64) (p.getPreparedSampleRate() * 60.0 / 90.0), juce::MidiMessage::noteOff (1, 60));
    rig.editor().toggleRecording();

    const auto file = p.midiRecorder.getLastFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), rig.recordings());
    EXPECT_TRUE (rig.log.contains ("MIDI take saved: " + file.getFileName()));
    EXPECT_EQ (rig.editor().statusBar.getSavedMessage(), "Saved to " + file.getFullPathName());

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    juce::MidiMessageSequence tempos, metres;
    midi.findAllTempoEvents (tempos);
    midi.findAllTimeSigEvents (metres);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    // A MIDI file stores its tempo as whole microseconds per quarter note, so 0.6666... s can't be
    // kept exactly. Whichever way it is rounded, the error stays below the one microsecond allowed
    // here.
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 60.0 / 90.0, 1.0e-6);
    ASSERT_EQ (metres.getNumEvents(), 1);
    int numerator = 0, denominator = 0;
    metres.getEventPointer (0)->message.getTimeSignatureInfo (numerator, denominator);
    EXPECT_EQ (numerator, 3);
    EXPECT_EQ (denominator, 4);
}

TEST (EditorRecordingTest, AChordAndThePedalStillHeldAtTheStopEndThereAndTheTakeLastsToTheStop)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    p.recordFormat = 2;
    p.metronome.bpm = 120.0;
    // 480 samples at 48000 Hz make each block exactly 10 ms long, which lets the test count time
    // in blocks.
    p.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);   // the first block after a prepare, before the take

    rig.editor().toggleRecording();
    ASSERT_TRUE (rig.midiTake());

    // The pedal goes down, a chord is played 0.01 s in, and all of it is still held two seconds
    // after the take began when it is stopped.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    // This is the take's first block, so the pedal goes down at 0 s. The chord waits for the
    // second block, which begins at 0.01 s.
    p.processBlock (buffer, midi);
    midi.clear();

    for (auto note : { 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    p.processBlock (buffer, midi);
    midi.clear();

    // The pedal block and the chord block have already run, so 198 more make 200 blocks, or 2.0 s.
    // The MIDI buffer was cleared after the chord, so these blocks bring no events and the notes
    // stay held.
    for (int block = 0; block < 198; ++block)   // to 2 s, in blocks of 10 ms
        p.processBlock (buffer, midi);

    rig.editor().toggleRecording();
    const auto file = p.midiRecorder.getLastFile();
    ASSERT_TRUE (file.existsAsFile());

    juce::FileInputStream in (file);
    juce::MidiFile read;
    ASSERT_TRUE (read.readFrom (in));
    // The conversion changes the timestamps inside the file object, so it has to come before the
    // track is copied; a copy made earlier would still count in ticks. The matched pairs then give
    // each note-on its noteOffObject, which the loop below relies on.
    read.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence track (*read.getTrack (0));
    track.updateMatchedPairs();

    // Each note of the chord ends at the stop, and the pedal's last word there is "up".
    juce::Array<int> startedNotes;
    // Each pedal event replaces the one before, and the track is in time order, so the loop ends
    // on the last one. The pointer refers into track and is valid only as long as that copy lives.
    const juce::MidiMessage* lastPedal = nullptr;

    for (const auto* holder : track)
    {
        const auto& m = holder->message;

        if (m.isNoteOn())
        {
            startedNotes.add (m.getNoteNumber());
            EXPECT_NEAR (m.getTimeStamp(), 0.01, 1.0e-3);
            // An assertion and not an expectation, because the next line follows this pointer.
            ASSERT_NE (holder->noteOffObject, nullptr) << "note " << m.getNoteNumber() << " never ends";
            EXPECT_NEAR (holder->noteOffObject->message.getTimeStamp(), 2.0, 1.0e-3) << "the note ends at the stop";
        }

        if (m.isSustainPedalOn() || m.isSustainPedalOff())
            lastPedal = &m;
    }

    startedNotes.sort();
    EXPECT_EQ (startedNotes, juce::Array<int> ({ 60, 64, 67 }));
    ASSERT_NE (lastPedal, nullptr);
    EXPECT_TRUE (lastPedal->isSustainPedalOff());
    EXPECT_NEAR (lastPedal->getTimeStamp(), 2.0, 1.0e-3);
    // The last note-on lies at 0.01 s. An end time of 2.0 s therefore has to come from the events
    // that the stop itself added.
    EXPECT_NEAR (track.getEndTime(), 2.0, 1.0e-3) << "the take lasts to the stop, not to the last note-on";
}

TEST (EditorRecordingTest, AMidiTakeThatSavedNothingSaysWhy)
{
    const juce::String noNotes ("Nothing recorded - no MIDI notes were played during the take");
    const juce::String playbackOnly ("Nothing recorded - MIDI file playback isn't recorded, only what you play");
    const juce::String lost ("Could not save the MIDI take - the file could not be written. Check the save folder in Settings.");

    struct Case
    {
        const char* name;
        bool playerPlaying, playerInTakes, played, unwritable, focus;
        juce::String text;
        const char* logLine;
        int toast;   // ms; 0 = no toast
    };

    // The playback text needs three things together: the player was running, it was not being
    // written into takes, and nothing was played by hand. The loss text needs played notes as well
    // as a folder that can't be written, since an empty take has nothing to lose. An empty take
    // shows a toast only in focus mode, for 3000 ms, while a lost take shows one for 6000 ms even
    // outside it.
    const Case cases[] = {
        { "nothing played", false, false, false, false, false, noNotes, "MIDI take empty -- nothing saved", 0 },
        { "only the player played", true, false, false, false, false, playbackOnly,
          "MIDI take empty -- nothing saved (MIDI file playback is not recorded)", 0 },
        { "player written into takes", true, true, false, false, false, noNotes, "MIDI take empty -- nothing saved", 0 },
        { "focus mode", false, false, false, false, true, noNotes, "MIDI take empty -- nothing saved", 3000 },
        { "focus mode, only the player", true, false, false, false, true, playbackOnly,
          "MIDI take empty -- nothing saved (MIDI file playback is not recorded)", 3000 },
        { "played into an unwritable folder", false, false, true, true, false, lost, "MIDI take lost: could not write the file in ", 6000 },
        { "unwritable but nothing played", false, false, false, true, false, noNotes, "MIDI take empty -- nothing saved", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordRig rig (true);
        auto& p = rig.processor();
        auto& editor = rig.editor();
        p.recordFormat = 2;
        p.player.playing = c.playerPlaying;
        p.playerInMidiTakes = c.playerInTakes;
        editor.focusApplied = c.focus;

        if (c.unwritable)
        {
            const auto blocker = rig.harness.folder.get().getChildFile ("not a folder");
            blocker.replaceWithText ("x");
            // The folder is set on the audio recorder, yet the MIDI take is expected to save there
            // too. One output folder serves both kinds of take.
            p.recorder.setOutputFolder (blocker.getChildFile ("inside"));
        }

        editor.toggleRecording();
        ASSERT_TRUE (rig.midiTake());

        if (c.played)
            p.midiRecorder.push (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

        editor.toggleRecording();
        EXPECT_FALSE (rig.midiTake());
        EXPECT_FALSE (editor.statusBar.isRecording());
        EXPECT_EQ (editor.statusBar.getSavedMessage(), c.text);
        EXPECT_EQ (editor.statusBar.getSavedFile(), juce::String()) << "a notice names no file to reveal";
        EXPECT_TRUE (editor.statusBar.isMessageTimerRunning());

        // The lines are counted so that a notice logged twice fails as well as one that is
        // missing. The short "nothing saved" text is also the beginning of the longer playback
        // line, so it is the status bar's text above that tells those two reasons apart.
        int matching = 0;

        for (const auto& line : rig.log.lines())
            matching += line.contains (c.logLine) ? 1 : 0;

        EXPECT_EQ (matching, 1) << c.logLine;

        if (c.toast > 0)
        {
            EXPECT_EQ (editor.recordOverlay.getToast().getText(), c.text);
            EXPECT_EQ (toastMs (editor.recordOverlay), c.toast);
        }
        else
        {
            EXPECT_TRUE (editor.recordOverlay.getToast().getText().isEmpty());
        }
    }
}

//==============================================================================
TEST (EditorRecordingTest, AnnouncedFilesAreTheExistingOnesInOrder)
{
    RecordRig rig (true);
    auto& editor = rig.editor();
    auto& bar = editor.statusBar;

    const auto a = rig.existingFile ("a.wav"), b = rig.existingFile ("b.wav");
    const auto missing = rig.harness.folder.get().getChildFile ("missing.wav").getFullPathName();
    const auto folder = rig.harness.folder.get().getFullPathName();

    struct Case { const char* name; juce::StringArray paths; juce::String shown; };

    // A path survives only if it is absolute and names an existing file: the bare "b.wav" is
    // dropped even though such a file lies in the temporary folder. In the last case b and a
    // survive in the order given, so b is named and the one file after it becomes "+1 stems".
    const Case cases[] = {
        { "nothing", {}, {} },
        { "only missing, empty, relative and folder paths", { missing, "", "b.wav", folder }, {} },
        { "one file", { a }, "Saved to " + a },
        { "files among missing ones", { missing, b, folder, a, "" }, "Saved to " + b + " +1 stems" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A marker text. If no path survives, the status bar must be left alone, and "before"
        // still standing there proves it.
        bar.showStatusText ("before");
        editor.announceSavedFiles (c.paths, 0);
        EXPECT_EQ (bar.getSavedMessage(), c.shown.isEmpty() ? juce::String ("before") : c.shown);
    }

    EXPECT_TRUE (rig.clipboard.calls.isEmpty()) << "the clipboard copy is off";

    // The one-path form.
    editor.announceSavedFile (a, 2);
    EXPECT_EQ (bar.getSavedMessage(), "Saved to " + a);
    EXPECT_EQ (bar.getSavedFile(), a);
}

TEST (EditorRecordingTest, TheClipboardCopyNamesTheKindAndTheStems)
{
    struct Case { int kind; int files; bool fails; juce::String toast; };

    // Kinds 0, 1 and 2 are audio, video and MIDI, and an unknown kind such as 7 is announced as
    // audio. A single file gets no stem count. A failed copy shows no toast at all and is only
    // logged.
    const Case cases[] = {
        { 0, 1, false, "Audio copied to clipboard" },
        { 0, 4, false, "Audio copied to clipboard (4 stems)" },
        { 1, 1, false, "Video copied to clipboard" },
        { 2, 1, false, "MIDI copied to clipboard" },
        { 2, 2, false, "MIDI copied to clipboard (2 stems)" },
        { 7, 1, false, "Audio copied to clipboard" },
        { 0, 3, true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toast + " kind " + juce::String (c.kind));
        RecordRig rig (true);
        rig.processor().copyRecordingToClipboard = true;
        rig.clipboard.failFileList = c.fails;

        // The missing file goes first on purpose. It makes paths[1] the first one that is kept,
        // which the failure log has to name, and removing index 0 later leaves exactly the list
        // that the clipboard should hold.
        juce::StringArray paths { rig.harness.folder.get().getChildFile ("gone.wav").getFullPathName() };

        for (int i = 0; i < c.files; ++i)
            paths.add (rig.existingFile ("stem " + juce::String (i) + ".wav"));

        rig.editor().announceSavedFiles (paths, c.kind);

        EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), c.toast);

        if (c.fails)
        {
            EXPECT_TRUE (rig.log.contains ("Clipboard: failed to copy " + paths[1]));
        }
        else
        {
            EXPECT_EQ (toastMs (rig.editor().recordOverlay), 3000);
            paths.remove (0);
            EXPECT_EQ (rig.clipboard.files, paths) << "only the kept paths are copied";
        }
    }

    // Nothing kept: nothing copied, shown or logged.
    RecordRig rig (true);
    rig.processor().copyRecordingToClipboard = true;
    rig.editor().announceSavedFiles ({ rig.harness.folder.get().getChildFile ("gone.wav").getFullPathName() }, 0);
    EXPECT_TRUE (rig.clipboard.calls.isEmpty());
    EXPECT_TRUE (rig.editor().recordOverlay.getToast().getText().isEmpty());
    EXPECT_FALSE (rig.log.contains ("Clipboard: failed to copy "));
}

TEST (EditorRecordingTest, AFourTrackTakeIsAnnouncedWithItsStems)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    p.copyRecordingToClipboard = true;
    p.recordTrackIds = { 0, 1, 2, 3 };
    p.recordTrackCount = 4;

    rig.editor().toggleRecording();
    ASSERT_TRUE (rig.audioTake());
    rig.editor().toggleRecording();

    const auto files = p.recorder.lastSavedFiles();
    ASSERT_EQ (files.size(), 4);
    // The two notices count differently. The status bar names the first file and counts the
    // others, so four files give "+3 stems", while the toast counts the whole set and says "(4
    // stems)".
    EXPECT_EQ (rig.editor().statusBar.getSavedMessage(), "Saved to " + files[0].getFullPathName() + " +3 stems");
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Audio copied to clipboard (4 stems)");
    EXPECT_EQ (rig.clipboard.files.size(), 4);
}

//==============================================================================
TEST (EditorRecordingTest, ARefusedTakeIsExplainedFromTheFreeSpace)
{
    const juce::String folderText ("Could not start recording - the audio file could not be created. Check the save folder in Settings.");

    struct Case { juce::int64 free; juce::String text; const char* logged; };

    // The disk is blamed from 1 byte up to 999'999'999; from 1'000'000'000 on, the save folder is.
    // A result of 0 or less also gives the folder text, as it may only mean that the query failed.
    // The toast rounds to one decimal and the log to two, so 949'999'999 reads as 0.9 in one and
    // 0.95 in the other, and 999'999'999 reads as 1.0 although it is still under the limit.
    const Case cases[] = {
        { -1, folderText, "0.00" },   // the query failed
        { 0, folderText, "0.00" },
        { 1, "Not enough disk space to record: only 0.0 GB free. Free up space to start recording.", "0.00" },
        { 500'000'000, "Not enough disk space to record: only 0.5 GB free. Free up space to start recording.", "0.50" },
        { 949'999'999, "Not enough disk space to record: only 0.9 GB free. Free up space to start recording.", "0.95" },
        { 999'999'999, "Not enough disk space to record: only 1.0 GB free. Free up space to start recording.", "1.00" },
        { 1'000'000'000, folderText, "1.00" },
        { 250'000'000'000, folderText, "250.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.free) + " bytes free");
        RecordRig rig (true);
        rig.freeBytes = c.free;
        // No writer is ever made, so the take is refused at each of these amounts, even at 250 GB,
        // and the free space decides only how the refusal is explained.
        rig.processor().recorder.writerFactory = [] (const juce::File&, double, int) { return std::unique_ptr<juce::AudioFormatWriter>(); };

        rig.editor().toggleRecording();

        EXPECT_FALSE (rig.audioTake());
        EXPECT_FALSE (rig.editor().statusBar.isRecording());
        EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), c.text);
        EXPECT_EQ (toastMs (rig.editor().recordOverlay), 6000);
        EXPECT_TRUE (rig.log.contains ("Audio take refused: could not open the recording files in "
                                       + rig.recordings().getFullPathName() + " (" + c.logged + " GB free)."));
        // The search also looks into subfolders: a refused take must leave no file behind.
        EXPECT_TRUE (rig.recordings().findChildFiles (juce::File::findFiles, true).isEmpty());
    }
}

TEST (EditorRecordingTest, AWriterThatFailsPartWayIsARefusalToo)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    // The count is 3, so the 0 in the fourth slot is not a track of this take.
    p.recordTrackIds = { 0, 1, 2, 0 };
    p.recordTrackCount = 3;

    // The second file of the set cannot be opened.
    int made = 0;
    p.recorder.writerFactory = [&made] (const juce::File& file, double rate, int bits)
    {
        // The first file gets a real WAV writer and the second gets none. The count must still be
        // 2 after the toggle, which shows that the third file isn't tried once one has failed.
        return ++made == 2 ? std::unique_ptr<juce::AudioFormatWriter>() : AudioRecorder::createWavWriter (file, rate, bits);
    };

    rig.editor().toggleRecording();
    EXPECT_FALSE (rig.audioTake());
    EXPECT_EQ (made, 2);
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(),
               "Could not start recording - the audio file could not be created. Check the save folder in Settings.");
}

TEST (EditorRecordingTest, ATakeWithGapsSaysSoAfterItsSavedReport)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    // With the copy switched on, the saved take raises a toast of its own, so the notice about the
    // gaps has one to wait behind.
    p.copyRecordingToClipboard = true;
    rig.harness.failAudioWrites();

    rig.editor().toggleRecording();
    ASSERT_TRUE (rig.audioTake());

    // The take has started although writes are set to fail, so it needs a block of audio for the
    // failure to strike. The stop then still reports a saved file, but one with gaps.
    rig.harness.pushStereoBlock();
    rig.editor().toggleRecording();

    const auto report = p.recorder.lastTakeReport();
    ASSERT_TRUE (report.hasGaps());
    EXPECT_EQ (rig.editor().statusBar.getSavedMessage(), "Saved to " + report.files[0].getFullPathName());

    // The saved report's notice has its time; the gaps follow it.
    rig.editor().recordOverlay.getToast().timerCallback();
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), AudioRecorder::describeGaps (report));
    EXPECT_EQ (toastMs (rig.editor().recordOverlay), 6000);
}

//==============================================================================
TEST (EditorRecordingTest, TheRecordFormatChangesOnlyBetweenTakesAndIsKept)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    auto& bar = rig.editor().statusBar;

    struct Case { int chosen; int stored; };

    // Choices are brought into the range 0 to 2 before they are stored, so 5 becomes 2 and -1
    // becomes 0. The order matters for what follows: the last case leaves the format at 2, which
    // makes the next take a MIDI one.
    for (const auto& c : { Case { 5, 2 }, Case { -1, 0 }, Case { 1, 1 }, Case { 2, 2 } })
    {
        SCOPED_TRACE (c.chosen);
        ASSERT_NE (bar.onRecordFormatChanged, nullptr);
        bar.onRecordFormatChanged (c.chosen);
        EXPECT_EQ (p.recordFormat, c.stored);
        EXPECT_EQ (bar.getRecordFormat(), c.stored);

        // A fresh object read from disk shows that the choice was written at once, and not merely
        // kept in memory.
        TonefoldPrefs saved;
        saved.load (p.prefsFile());
        EXPECT_EQ (saved.recordFormat, c.stored);
    }

    // A MIDI take runs: choosing video (the bar sets itself first) changes nothing and saves nothing.
    rig.editor().toggleRecording();
    ASSERT_TRUE (rig.midiTake());
    const auto savedAt = p.prefsFile().getLastModificationTime();
    // The file's time is moved back an hour so that any rewrite would stand out. A save within the
    // same moment could otherwise leave a time that looks unchanged.
    p.prefsFile().setLastModificationTime (savedAt - juce::RelativeTime::hours (1));

    // The bar shows the new choice before its callback runs, so refusing the change isn't enough:
    // the editor also has to put the bar back to 2, or it would show a format that the take
    // doesn't have.
    bar.setRecordFormat (1);
    bar.onRecordFormatChanged (1);
    EXPECT_EQ (p.recordFormat, 2);
    EXPECT_EQ (bar.getRecordFormat(), 2);
    EXPECT_EQ (p.prefsFile().getLastModificationTime(), savedAt - juce::RelativeTime::hours (1));
}

TEST (EditorRecordingTest, TheStatusBarRecordControlsAreLiveAndLandWithTheCommand)
{
    RecordRig rig (true);
    auto& p = rig.processor();
    auto& bar = rig.editor().statusBar;

    EXPECT_TRUE (bar.getRecordControl().isEnabled());
    EXPECT_TRUE (bar.getGrabButton().isEnabled());

    ASSERT_NE (bar.onToggleRecording, nullptr);
    bar.onToggleRecording();
    EXPECT_TRUE (rig.audioTake());
    bar.onToggleRecording();
    EXPECT_FALSE (rig.audioTake());

    // Nothing in the clip ring yet: no files, so no drag.
    ASSERT_NE (bar.getClipFilesForDrag, nullptr);
    EXPECT_TRUE (bar.getClipFilesForDrag().isEmpty());

    // Dragged clip files are announced as audio.
    p.copyRecordingToClipboard = true;
    const juce::File clip (rig.existingFile ("clip.wav"));
    ASSERT_NE (bar.onClipFilesDragged, nullptr);
    bar.onClipFilesDragged ({ clip });
    EXPECT_EQ (bar.getSavedMessage(), "Saved to " + clip.getFullPathName());
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Audio copied to clipboard");
}

TEST (EditorRecordingTest, CtrlRTogglesAndAKeyRepeatWithin300MsIsIgnored)
{
    RecordRig rig (true);
    auto& editor = rig.editor();
    const juce::KeyPress ctrlR ('r', juce::ModifierKeys::commandModifier, 0);
    // The same command with Shift held, which arrives as a capital letter. It counts as a repeat
    // of the plain key and falls under the same time limit.
    const juce::KeyPress ctrlShiftR ('R', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

    EXPECT_TRUE (editor.keyPressed (ctrlR));
    EXPECT_TRUE (rig.audioTake());
    EXPECT_EQ (rig.log.count ("key: Ctrl/Cmd-R -> toggleRecording"), 1);

    // The accepted press came at counter 5000, so this one lands at 5250, the next at 5299 and the
    // last at 5300, where the limit lets it through. An ignored press still returns true, which
    // keeps the key from being passed on.
    rig.time.counterMs += 250;
    EXPECT_TRUE (editor.keyPressed (ctrlShiftR));
    EXPECT_TRUE (rig.audioTake()) << "a repeat does not stop the take";
    EXPECT_EQ (rig.log.count ("key: Ctrl/Cmd-R ignored (key repeat within 300 ms)"), 1);

    rig.time.counterMs += 49;    // 299 ms after the accepted press: ignored presses do not count
    EXPECT_TRUE (editor.keyPressed (ctrlR));
    EXPECT_TRUE (rig.audioTake());
    EXPECT_EQ (rig.log.count ("key: Ctrl/Cmd-R ignored (key repeat within 300 ms)"), 2);

    rig.time.counterMs += 1;     // 300 ms after it
    EXPECT_TRUE (editor.keyPressed (ctrlR));
    EXPECT_FALSE (rig.audioTake());
    EXPECT_EQ (rig.log.count ("key: Ctrl/Cmd-R -> toggleRecording"), 2);
}

TEST (EditorRecordingTest, ACommandThatHeldTheMessageThreadOver50MsIsLogged)
{
    // The limit is strict: 50.0 ms is not logged and 50.5 ms is. The logged time equals one step,
    // because the reading at the start gives 5000.0 and the one at the end 5050.5.
    for (const auto step : { 50.0, 50.5 })
    {
        SCOPED_TRACE (step);
        RecordRig rig (true);
        rig.processor().recordFormat = 2;
        rig.time.highResStepMs = step;

        rig.editor().toggleRecording();
        EXPECT_EQ (rig.log.contains ("toggleRecording BLOCKED the message thread for 50.5 ms (format 2)"), step > 50.0);
        EXPECT_FALSE (rig.log.contains ("toggleRecording BLOCKED the message thread for 50.0 ms"));
        // The clock stands still again for the stop, so ending the take doesn't count as a slow
        // command.
        rig.time.highResStepMs = 0.0;
        rig.editor().toggleRecording();
    }
}

//==============================================================================
TEST (EditorRecordingTest, AVideoTakeRecordsTheEditorsWindowBelowItsChrome)
{
    RecordRig rig (true);
    rig.showInWindow();
    auto& editor = rig.editor();
    rig.processor().recordFormat = 1;

    ASSERT_TRUE (editor.startVideoTake());
    ASSERT_NE (rig.video, nullptr);
    EXPECT_EQ (rig.video->lastWindow, rig.window->getPeer());
    // Guards the comparison below, which would prove nothing if the chrome had no height and both
    // sides were 0.
    EXPECT_GT (editor.windowChromeHeight(), 0);
    EXPECT_EQ (rig.video->settings.topInset, editor.windowChromeHeight());
    EXPECT_TRUE (editor.recordOverlay.getToast().getText().isEmpty()) << "an opaque take warns of nothing";
    EXPECT_FALSE (rig.log.contains ("Video: alpha take started over an OPAQUE canvas"));

    // The command stops it.
    editor.toggleRecording();
    EXPECT_FALSE (rig.videoTake());
    EXPECT_EQ (rig.video->stops, 1);
}

TEST (EditorRecordingTest, AnAlphaTakeOverAnOpaqueWindowRunsWithAWarning)
{
    RecordRig rig (true);
    rig.showInWindow();
    // An alpha codec is on offer and the setting asks for alpha, while the window stays opaque.
    // That mix brings the warning, but the take still runs, since the mistake spoils only the
    // transparency and not the picture.
    rig.alphaCodecs = true;
    rig.processor().videoAlpha = true;
    rig.processor().recordFormat = 1;
    ASSERT_TRUE (rig.processor().isAlphaVideoAvailable());

    rig.editor().toggleRecording();
    EXPECT_TRUE (rig.videoTake());
    EXPECT_TRUE (rig.editor().statusBar.isRecording());
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(),
               juce::String::fromUTF8 ("Alpha take, but the canvas is opaque \xe2\x80\x94 turn on Theme \xe2\x86\x92 Backdrop \xe2\x86\x92 Transparent background"));
    EXPECT_EQ (toastMs (rig.editor().recordOverlay), 6000);
    EXPECT_TRUE (rig.log.contains (juce::String::fromUTF8 ("Video: alpha take started over an OPAQUE canvas (turn on Theme \xe2\x86\x92 Backdrop \xe2\x86\x92 "
                                                           "Transparent background) \xe2\x80\x94 its alpha plane will be entirely opaque.")));
}

TEST (EditorRecordingTest, WithoutAVideoRecorderTheProcessorsNoticeIsAllThatShows)
{
    RecordRig rig (true);
    rig.showInWindow();
    // Without a factory the processor can't make a recorder, so startVideoTake returns false and
    // the status bar must not claim to be recording.
    rig.processor().captureBackends.createVideoRecorder = nullptr;
    rig.processor().recordFormat = 1;

    EXPECT_FALSE (rig.editor().startVideoTake());
    rig.editor().toggleRecording();
    EXPECT_FALSE (rig.videoTake());
    EXPECT_FALSE (rig.editor().statusBar.isRecording());
    EXPECT_TRUE (rig.editor().recordOverlay.getToast().getText().isEmpty()) << "the command itself says nothing";

    // The processor's notice waits until the frame timer collects it. That is why the toast is
    // empty right after the command and filled after this tick.
    rig.editor().timerCallback();
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Video recording isn't available on this system.");
}

TEST (EditorRecordingTest, TheFrameTimerAnnouncesTheFinishedVideo)
{
    RecordRig rig (true);
    rig.showInWindow();
    auto& editor = rig.editor();
    rig.processor().recordFormat = 1;
    rig.processor().copyRecordingToClipboard = true;

    editor.toggleRecording();
    ASSERT_TRUE (rig.videoTake());
    // A tick while the take is still running must announce nothing; the empty status text checked
    // after the stop covers this as well.
    editor.timerCallback();

    // The recorder writes the file, then reports it finished when the take stops.
    const auto file = rig.video->settings.outputPath;
    // The fake recorder leaves the writing to the test. The file has to exist before the take is
    // announced, because paths without a file are dropped and the notice would then never appear.
    // The call to create also makes any parent folder that is missing.
    ASSERT_TRUE (file.create());
    file.replaceWithText ("movie");
    editor.toggleRecording();
    EXPECT_EQ (editor.statusBar.getSavedMessage(), juce::String()) << "the command announces no video itself";

    editor.timerCallback();
    EXPECT_EQ (editor.statusBar.getSavedMessage(), "Saved to " + file.getFullPathName());
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), "Video copied to clipboard");
    EXPECT_EQ (rig.clipboard.files, juce::StringArray (file.getFullPathName()));

    // Once only.
    editor.statusBar.showStatusText ("later");
    editor.timerCallback();
    EXPECT_EQ (editor.statusBar.getSavedMessage(), "later");
}
