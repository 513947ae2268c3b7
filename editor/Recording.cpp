/*
 * Starts and stops audio, video and MIDI takes from the status bar and the keyboard, and reports
 * how each one ended. Both triggers meet in toggleRecording, which picks the recorder by
 * processor.recordFormat (0 audio, 1 video, 2 MIDI) and then reads the recorders' real state back
 * into the options panel and the status bar. Finished audio and MIDI takes go on to
 * announceSavedFiles, which shows them and may copy them to the clipboard. The format has to stay
 * fixed while a take runs, because the same value decides which recorder the next toggle stops.
 */
#include "editor/TonefoldEditor.h"

#include "log/Log.h"

namespace
{
// Toasts: confirmations stay 3 s, refusals and warnings 6 s.
constexpr int confirmationToastMs = 3000;
constexpr int warningToastMs = 6000;

// A command that holds the message thread longer than this stalls the frame timer visibly.
constexpr double stallLogMs = 50.0;

// Two Ctrl+R within this time are one held key repeating, not two commands.
constexpr juce::uint32 recordKeyRepeatMs = 300;

// Free space below one decimal gigabyte is the likely reason a take could not be opened.
constexpr juce::int64 lowDiskBytes = 1'000'000'000;

// Shared by the toast and the log line in startVideoTake. The bytes are UTF-8 arrows, so the text
// has to go through fromUTF8 rather than the plain char constructor, which expects ASCII.
const juce::String alphaOverOpaqueHint = juce::String::fromUTF8 ("turn on Theme \xe2\x86\x92 Backdrop \xe2\x86\x92 Transparent background");

// Any value other than 1 or 2 falls back to "Audio", so an unknown kind still gives a usable word.
juce::String kindWord (int kind)
{
    if (kind == 1)
        return "Video";

    if (kind == 2)
        return "MIDI";

    return "Audio";
}
} // namespace

//==============================================================================
void TonefoldEditor::configureRecordCallbacks()
{
    statusBar.onToggleRecording = [this] { toggleRecording(); };

    statusBar.onRecordFormatChanged = [this] (int format)
    {
        // The format of a running take stays; the bar set itself already, so it is put back.
        if (processor.isAnyTakeRecording())
        {
            // The clamp keeps a stored value outside 0 to 2 from reaching the bar.
            const auto running = juce::jlimit (0, 2, processor.recordFormat);
            // In a plug-in, format 1 records audio, because toggleRecording takes its video branch
            // only in the standalone application. The bar therefore shows 0 there.
            statusBar.setRecordFormat (running == 1 && ! isStandaloneEditor() ? 0 : running);
            return;
        }

        // Clamped before it is saved, so a 7 from the bar would be stored, and shown again, as 2.
        processor.recordFormat = juce::jlimit (0, 2, format);
        processor.savePrefs();   // the record format is an application-wide setting
        statusBar.setRecordFormat (processor.recordFormat);
    };

    // Uses the same track selection as startTake, so a dragged clip and a recorded take cover the
    // same tracks.
    statusBar.getClipFilesForDrag = [this]
    {
        return processor.recorder.grabClip (processor.recorder.getClipSeconds(), appliedRecordTracks(),
                                            processor.recordTrackCount);
    };

    // Dragged clips are reported as audio (kind 0) and pass the same file check as a finished
    // take.
    statusBar.onClipFilesDragged = [this] (const juce::Array<juce::File>& files)
    {
        juce::StringArray paths;

        for (const auto& file : files)
            paths.add (file.getFullPathName());

        announceSavedFiles (paths, 0);
    };

    // Enabled last, when the callbacks these controls rely on are in place.
    statusBar.getRecordControl().setEnabled (true);
    statusBar.getGrabButton().setEnabled (true);
}

// Returns the first recordTrackCount ids in their stored order. The clamp stops the loop at
// maxTracks, and a zero or negative count gives an empty list.
juce::Array<int> TonefoldEditor::appliedRecordTracks() const
{
    juce::Array<int> tracks;

    for (int i = 0; i < juce::jlimit (0, AudioRecorder::maxTracks, processor.recordTrackCount); ++i)
        tracks.add (processor.recordTrackIds[(size_t) i]);

    return tracks;
}

// An ignored repeat returns true just like a real toggle, so the caller cannot tell them apart;
// the log can.
bool TonefoldEditor::handleRecordKey()
{
    const auto now = clocks.nowMillisecondCounter();

    if (now - lastCtrlRMs < recordKeyRepeatMs)
    {
        logLine ("key: Ctrl/Cmd-R ignored (key repeat within " + juce::String ((int) recordKeyRepeatMs) + " ms)");
        return true;
    }

    lastCtrlRMs = now;
    logLine ("key: Ctrl/Cmd-R -> toggleRecording");
    toggleRecording();
    return true;
}

//==============================================================================
void TonefoldEditor::toggleRecording()
{
    // Taken before any branch, so the stall check at the end covers starting, stopping, saving and
    // announcing alike.
    const auto startMs = clocks.nowHighResolutionMs();
    const auto format = processor.recordFormat;

    if (format == 1 && isStandaloneEditor())
    {
        // Saving is tested first: while a stopped take is still being written, the command neither
        // stops it again nor starts another.
        if (processor.isVideoTakeSaving())
            logLine ("Video: the stopped take is still being saved");   // its report comes when the file is done
        else if (processor.isVideoTakeActive())
            processor.stopVideoRecording();
        else
            startVideoTake();   // a refusal is reported by the processor itself

        // Both values are asked for after the action instead of being assumed, so a refused start
        // leaves the controls idle.
        optionsPanel.setVideoRecordingState (processor.isVideoTakeActive());
        statusBar.setSaving (processor.isVideoTakeSaving());

        // The saved file is announced by the frame timer once the recorder has finished it.
    }
    else if (format == 2)
    {
        if (processor.midiRecorder.isRecording())
            stopMidiTake();
        else
            startMidiTake();
    }
    else if (processor.recorder.isTakeRunning())
    {
        processor.stopAudioTake();
        optionsPanel.setAudioRecordingState (processor.recorder.isTakeRunning());

        // Files are announced only once the recorder confirms the take has ended. With two saved
        // files the toast names the first and counts one more.
        if (! processor.recorder.isTakeRunning())
        {
            juce::StringArray paths;

            for (const auto& file : processor.recorder.lastSavedFiles())
                paths.add (file.getFullPathName());

            announceSavedFiles (paths, 0);

            // Lost audio is said after the saved report, so the warning is the last thing shown.
            const auto gaps = AudioRecorder::describeGaps (processor.recorder.lastTakeReport());

            if (gaps.isNotEmpty())
                noticeLayer().showWarning (gaps, warningToastMs);
        }
    }
    else
    {
        // A failed start returns false without a reason, so the disk check works out which message
        // to show.
        if (! processor.recorder.startTake (processor.getPreparedSampleRate(), appliedRecordTracks(),
                                            processor.recordTrackCount))
            checkDiskSpaceForRecording();

        // A refused take leaves the panel's button idle.
        optionsPanel.setAudioRecordingState (processor.recorder.isTakeRunning());
    }

    // Runs after every branch, so the bar follows the recorders whichever format was used.
    statusBar.setRecording (processor.isAnyTakeRecording());

    const auto elapsed = clocks.nowHighResolutionMs() - startMs;

    if (elapsed > stallLogMs)
        logLine ("toggleRecording BLOCKED the message thread for " + juce::String (elapsed, 1) + " ms (format "
                 + juce::String (format) + ")");
}

void TonefoldEditor::startMidiTake()
{
    // Events of the take are stamped from this clock, which the block callback advances.
    processor.midiTakeSamplePosition = 0;
    // MIDI takes go to the audio recorder's folder, which has to be set before start.
    processor.midiRecorder.setOutputFolder (processor.recorder.getOutputFolder());

    const auto& metronome = processor.metronome;
    // Tempo and time signature are read once, as they stand when the take starts.
    processor.midiRecorder.start (metronome.bpm.load(), processor.getPreparedSampleRate(),
                                  metronome.numerator.load(), metronome.denominator.load());
}

void TonefoldEditor::stopMidiTake()
{
    // An empty File means nothing was saved; the code below separates a failed write from a take
    // without notes.
    const auto file = processor.stopMidiTake();

    if (file != juce::File())
    {
        announceSavedFile (file.getFullPathName(), 2);
        return;
    }

    juce::String text;

    if (processor.midiRecorder.didLastSaveFail())
    {
        // A take with notes that could not be written is lost, not empty: say so.
        text = "Could not save the MIDI take - the file could not be written. Check the save folder in Settings.";
        statusBar.showStatusText (text);
        noticeLayer().showWarning (text, warningToastMs);
        return;
    }

    // Looks at the player as the take stops: playback still running but excluded from MIDI takes
    // explains an empty one.
    const auto playbackLost = processor.player.playing.load() && ! processor.playerInMidiTakes.load();

    logLine (juce::String ("MIDI take empty -- nothing saved") + (playbackLost ? " (MIDI file playback is not recorded)" : ""));

    text = playbackLost ? "Nothing recorded - MIDI file playback isn't recorded, only what you play"
                        : "Nothing recorded - no MIDI notes were played during the take";

    statusBar.showStatusText (text);

    // The status bar is hidden in focus mode.
    if (focusApplied)
        noticeLayer().showMessage (text, confirmationToastMs);
}

//==============================================================================
bool TonefoldEditor::startVideoTake()
{
    // The peer is null while the editor is in no native window; that null is passed on to the
    // processor.
    auto* peer = getTopLevelComponent() != nullptr ? getTopLevelComponent()->getPeer() : nullptr;

    if (! processor.startVideoRecording (peer, windowChromeHeight()))
        return false;

    // Checked after the start has succeeded, so a refused take gets no canvas warning. The take
    // keeps running either way.
    if (processor.isAlphaVideoAvailable() && ! transparentBackground)
    {
        noticeLayer().showWarning (juce::String::fromUTF8 ("Alpha take, but the canvas is opaque \xe2\x80\x94 ") + alphaOverOpaqueHint,
                                   warningToastMs);
        logLine ("Video: alpha take started over an OPAQUE canvas (" + alphaOverOpaqueHint
                 + juce::String::fromUTF8 (") \xe2\x80\x94 its alpha plane will be entirely opaque."));
    }

    return true;
}

void TonefoldEditor::announceSavedFile (const juce::String& path, int kind)
{
    announceSavedFiles (juce::StringArray (path), kind);
}

// Reports only files that exist. Of three paths with one missing, the toast names the first
// remaining file and counts one more; if none remain, nothing is shown or copied.
void TonefoldEditor::announceSavedFiles (const juce::StringArray& paths, int kind)
{
    juce::StringArray kept;

    // The absolute-path test comes before the File is built, because juce::File asserts on
    // relative paths in debug builds.
    for (const auto& path : paths)
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            kept.add (path);

    if (kept.isEmpty())
        return;

    statusBar.showSavedToast (kept[0], kept.size() - 1);

    // MIDI takes share the panel's last-take entry with audio; only video has its own.
    if (kind == 1)
        optionsPanel.setLastVideo (juce::File (kept[0]));
    else
        optionsPanel.setLastTake (juce::File (kept[0]), kept.size() - 1);

    if (! processor.copyRecordingToClipboard)
        return;

    if (copyFilesToClipboard (kept, *recordingClipboard))
    {
        // Three audio files give "Audio copied to clipboard (3 stems)"; a single file gets no
        // suffix.
        auto text = kindWord (kind) + " copied to clipboard";

        if (kept.size() > 1)
            text << " (" << kept.size() << " stems)";

        noticeLayer().showMessage (text, confirmationToastMs);
    }
    else
    {
        // Only logged: the files are already on disk and the saved toast has been shown.
        logLine ("Clipboard: failed to copy " + kept[0]);
    }
}

void TonefoldEditor::checkDiskSpaceForRecording()
{
    const auto folder = processor.recorder.getOutputFolder();
    // With no freeDiskSpace function set, or a negative answer, the result is 0, which the test
    // below treats as unknown rather than as a full disk.
    const auto free = juce::jmax ((juce::int64) 0, processor.freeDiskSpace != nullptr ? processor.freeDiskSpace (folder) : 0);
    const auto gigabytes = (double) free / 1.0e9;

    // 400,000,000 free bytes give "only 0.4 GB free"; 0, or 1,000,000,000 and above, gives the
    // save-folder message.
    const auto text = free >= 1 && free < lowDiskBytes
                          ? "Not enough disk space to record: only " + juce::String (gigabytes, 1) + " GB free. Free up space to start recording."
                          : juce::String ("Could not start recording - the audio file could not be created. Check the save folder in Settings.");

    logLine ("Audio take refused: could not open the recording files in " + folder.getFullPathName() + " ("
             + juce::String (gigabytes, 2) + " GB free).");

    noticeLayer().showWarning (text, warningToastMs);
}
