#include "editor/TonefoldEditor.h"

#include "log/Log.h"
#include "processor/StandaloneHooks.h"
#include "ui/ApproxEqual.h"
#include "widgets/music/PianoRollWidget.h"

#include <sstream>

namespace
{
// The tick after attaching to the application window on which its set-up runs at the latest.
constexpr int attachSettleTicks = 30;

// A gap between two ticks longer than this is a sleep or a stall of the whole program.
constexpr juce::int64 resumeGapMs = 5000;

// During a video take a gap longer than this drops frames; only the first few are logged.
constexpr juce::int64 slowTickMs = 100;
constexpr int loggedSlowTicks = 20;

// Periods of the counted steps, in ticks of about 16 ms.
constexpr int outputPinPeriodTicks = 60;          // about a second
constexpr int audioStallPeriodTicks = 48;         // about 0.8 s without an audio block
constexpr int maxAudioReopens = 3;
constexpr int standaloneSavePeriodTicks = 120;    // about two seconds
constexpr int midiReconcilePeriodTicks = 60;      // about a second
constexpr int captureStatsPeriodTicks = 3600;     // about a minute

// A live output that fails to start is retried 2 s, then 4 s later, and then left alone.
constexpr int maxLiveOutputFailures = 3;
constexpr juce::uint32 liveOutputRetryStepMs = 2000;

// A note-on lights the MIDI-in indicator for eight ticks.
constexpr int midiBlinkStartTicks = 9;

// The longest lead-in the player takes before a file played from its start.
constexpr double maxLeadInSeconds = 20.0;

constexpr int videoErrorToastMs = 6000;
constexpr int noticeToastMs = 3000;

/** The stream's default form: six significant digits, no trailing zeros. */
juce::String sixSignificantDigits (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}
} // namespace

//==============================================================================
void TonefoldEditor::timerCallback()
{
    const auto standalone = isStandaloneEditor();
    const auto now = clocks.nowWallClockMs();

    checkTickGap (now);
    lastTickMs = now;

    followWindowSetUp();

    keepLiveOutput();

    // The backdrop ignores an unchanged colour.
    if (canvasBackdrop != nullptr)
        canvasBackdrop->setColour (currentBackdropColour());

    applyFocusMode();
    followSoundSource();

    if (standalone)
    {
        checkAudioOutputPin();
        watchAudioCallback();

        // A new device thread (at start, after a reopen) asks for real-time priority.
        processor.audioThreadPriority.follow();
    }

    if (pendingLayoutSaveAt != 0 && clocks.nowMillisecondCounter() >= pendingLayoutSaveAt)
    {
        pendingLayoutSaveAt = 0;

        if (canvas != nullptr)
            canvas->saveWorkingLayout();
    }

    if (sizeSettled && ++standaloneSaveTicks >= standaloneSavePeriodTicks)
    {
        standaloneSaveTicks = 0;
        audioOutputPin.saveStandaloneAudioState();
    }

    if (standalone)
    {
        if (! optionsButtonHidden && hideOptionsButtonHook != nullptr)
            optionsButtonHidden = hideOptionsButtonHook (getTopLevelComponent());

        if (++midiReconcileTicks % midiReconcilePeriodTicks == 0)
            midiInputSelection.reconcileMidiInputs();
    }

    // Keyboard focus comes back to the editor, so that its shortcuts keep working after a menu or
    // another window took it.
    if (juce::Process::isForegroundProcess() && juce::Component::getCurrentlyFocusedComponent() == nullptr)
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent()))
            if (window->isActiveWindow() && isShowing())
                grabKeyboardFocus();

    if (++captureStatsTicks % captureStatsPeriodTicks == 0 && processor.sourceBus.hasActiveSource())
        logCaptureStatistics();

    tickWidgetFrame();
    updateTakeAndStatusBar();
    followMidiFile();
    updateVideoTake();
    showPostedNotices();
    takeCrashReportOffer();
    takePermissionRequest();
    runChordRoad();
}

//==============================================================================
void TonefoldEditor::followWindowSetUp()
{
    // Half a second after attaching, the window is set up even when the posted message was lost.
    if (! sizeSettled && windowAttached && ++attachTicks == attachSettleTicks)
    {
        configureWindow();
        armResizeTracker();
    }

    // A see-through setting that changed elsewhere (start-up, a loaded layout) is applied here; a
    // refused switch sets the setting back to the state in effect.
    if (windowAttached && sizeSettled && ! processor.isVideoTakeActive()
        && processor.canvasTransparent != transparentBackground)
    {
        if (! setTransparentBackground (processor.canvasTransparent))
            processor.canvasTransparent = transparentBackground;

        optionsPanel.setTransparentBackground (transparentBackground, transparentBackgroundAvailable(), isStandaloneEditor());
    }
}

void TonefoldEditor::checkTickGap (juce::int64 now)
{
    if (lastTickMs == 0)
        return;

    const auto gap = now - lastTickMs;

    // The wall clock also runs while the machine sleeps: held notes are stale after a resume.
    if (gap > resumeGapMs)
        midiInputSelection.handleResumeAfterGap ((double) gap);

    if (videoTakeSeen)
    {
        videoWorstGapMs = juce::jmax (videoWorstGapMs, gap);

        if (gap > slowTickMs && ++videoSlowTicks <= loggedSlowTicks)
            logLine ("Video: UI tick stalled " + juce::String (gap) + " ms mid-take.");
    }
}

void TonefoldEditor::resetDeviceWatch()
{
    outputPinTicks = 0;
    midiReconcileTicks = 0;
    audioStallTicks = 0;
    audioReopenAttempts = 0;
}

//==============================================================================
void TonefoldEditor::keepLiveOutput()
{
    auto* top = getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;

    if (! (windowAttached || (! isStandaloneEditor() && peer != nullptr)))
        return;

    // Whether the system can publish is found out in the background after the first question; the
    // options are told on the first tick and again whenever the answer changes.
    const auto available = processor.isLiveOutputAvailable();

    if (liveOutputAvailableSeen != available)
        updateLiveOutputStatus();

    const auto now = clocks.nowMillisecondCounter();
    const auto wanted = processor.syphonEnabled && available
                        && liveOutputFailures < maxLiveOutputFailures && now >= liveOutputRetryAtMs;
    const auto running = processor.isLiveOutputRunning();

    // Made only when a message needs it, not on every frame.
    const auto backend = [] { return juce::String (LiveOutput::backendName); };

    if (wanted && running)
    {
        if (liveOutputAlphaMode == processor.syphonAlphaMode)
        {
            processor.setLiveOutputTopInset (windowChromeHeight());

            // Receivers come and go while the output runs.
            if (optionsPanel.isShowing())
                updateLiveOutputStatus();

            return;
        }

        // A new alpha mode needs new senders: stopped now, started again next tick.
        processor.stopLiveOutput();
        liveOutputAlphaMode = -1;
        logLine (backend() + ": restarting for an alpha-mode change.");
        updateLiveOutputStatus();
        return;
    }

    if (wanted)
    {
        juce::String error;
        auto started = false;

        if (peer != nullptr && peer->getNativeHandle() != nullptr)
            started = processor.startLiveOutput (peer, windowChromeHeight(), error);

        if (started)
        {
            liveOutputError.clear();
            liveOutputFailures = 0;
            liveOutputRetryAtMs = 0;
            liveOutputAlphaMode = processor.syphonAlphaMode;
            updateLiveOutputStatus();
            return;
        }

        ++liveOutputFailures;
        liveOutputRetryAtMs = now + liveOutputRetryStepMs * (juce::uint32) liveOutputFailures;
        liveOutputError = error.isNotEmpty() ? error : "Could not start " + backend() + ".";
        logLine (backend() + ": " + liveOutputError);
        updateLiveOutputStatus();
        return;
    }

    if (running)
    {
        processor.stopLiveOutput();
        liveOutputAlphaMode = -1;
        updateLiveOutputStatus();
    }
}

int TonefoldEditor::windowChromeHeight() const
{
    if (auto* window = findParentWindow())
        return juce::jmax (0, window->getHeight() - getHeight());

    return 0;
}

//==============================================================================
void TonefoldEditor::checkAudioOutputPin()
{
    const auto first = ! outputPinChecked;

    if (first)
        outputPinChecked = true;
    else if (++outputPinTicks % outputPinPeriodTicks != 0)
        return;

    // Reopening the output would cut a running take.
    if (! processor.isAnyTakeRecording() && audioOutputPin.applyAudioOutputPin())
        updateSourceStatus();

    if (first)
        audioOutputPin.logAudioOutputStatus();

    followAudioDeviceState();
}

void TonefoldEditor::watchAudioCallback()
{
    const auto count = processor.audioCallbackCount.load (std::memory_order_relaxed);

    if (count != lastAudioCallbackCount)
    {
        lastAudioCallbackCount = count;
        audioStallTicks = 0;
        audioReopenAttempts = 0;
        return;
    }

    // Counting starts with the first block: a sound server may take more than a second to deliver
    // it, and reopening the device then only starts the wait again.
    if (count == 0)
        return;

    if (++audioStallTicks % audioStallPeriodTicks != 0 || audioReopenAttempts >= maxAudioReopens
        || processor.isAnyTakeRecording())
        return;

    ++audioReopenAttempts;
    logLine ("Audio: callback is not advancing -- forcing a device close+reopen (attempt "
             + juce::String (audioReopenAttempts) + "/" + juce::String (maxAudioReopens) + ")");

    // Closing the device stops the MIDI-file player; it goes on from here once the device is back,
    // if it was playing and the same file is still loaded.
    const auto playing = processor.player.playing.load();
    playerResumePosition = playing ? processor.player.getPosition() : -1.0;
    playerResumeFile = playing ? processor.playerFile.get() : juce::String();

    // On this thread: the device's release and prepare (a hosted plug-in's too) belong here.
    // The resume happens within, in audioDeviceReopened; nothing is left to resume afterwards.
    audioOutputPin.reopenAudioDevice();
    playerResumePosition = -1.0;
    playerResumeFile.clear();
}

void TonefoldEditor::audioDeviceReopened()
{
    audioStallTicks = 0;

    if (playerResumePosition >= 0.0 && processor.player.loaded.load() && processor.playerFile.get() == playerResumeFile)
    {
        processor.player.requestSeek (playerResumePosition);
        processor.player.setPlaying (true);
    }

    playerResumePosition = -1.0;
    playerResumeFile.clear();
    updateSourceStatus();
}

void TonefoldEditor::logCaptureStatistics()
{
    for (int slot = 1; slot < SourceBus::numSlots; ++slot)
    {
        if (! processor.sourceBus.isEnabled (slot))
            continue;

        const auto stats = processor.sourceBus.getSlotStats (slot);
        logLine ("Capture source " + juce::String (slot) + ": underruns=" + juce::String (stats.underruns)
                 + " trims=" + juce::String (stats.trims) + " overruns=" + juce::String (stats.overruns)
                 + " cushion=" + juce::String (stats.cushion) + " fill=" + juce::String (stats.fill)
                 + " drift=" + sixSignificantDigits (stats.driftPpm) + "ppm");
    }
}

//==============================================================================
void TonefoldEditor::tickWidgetFrame()
{
    if (canvas == nullptr)
        return;

    canvas->appPitchBend = processor.pitchBend.load (std::memory_order_relaxed);
    canvas->appModWheel = processor.modWheel.load (std::memory_order_relaxed);
    canvas->tickWidgets();
}

void TonefoldEditor::updateTakeAndStatusBar()
{
    const auto taking = processor.isAnyTakeRecording();

    if (taking != takeSeen)
    {
        takeSeen = taking;

        // In focus mode the status bar is hidden; the badge over the canvas tells instead.
        if (focusApplied)
            recordOverlay.showBadge (taking);

        // A routing change made during the take waited for its end.
        if (! taking && processor.recordTracksPending)
            processor.updateRecordTracks();

        // The source rows are locked while a take writes the tracks.
        updateAudioSourceLabels();
    }

    statusBar.setRecording (taking);
    statusBar.setSaving (processor.isVideoTakeSaving());

    const auto format = juce::jlimit (0, 2, processor.recordFormat);
    statusBar.setRecordFormat (format == 1 && ! isStandaloneEditor() ? 0 : format);

    if (taking)
    {
        const auto now = clocks.nowMillisecondCounter();

        if (takeStartMs == 0)
            takeStartMs = now;

        statusBar.setElapsedSeconds ((int) ((now - takeStartMs) / 1000));
    }
    else
    {
        takeStartMs = 0;
    }

    statusBar.setSustain (processor.sustainEnabled.load (std::memory_order_relaxed));

    const auto clipSeconds = (int) processor.recorder.getClipSeconds();

    if (clipSeconds != lastClipSeconds)
    {
        lastClipSeconds = clipSeconds;
        statusBar.setClipSeconds (clipSeconds);
    }

    const auto noteOns = processor.noteOnCount.load (std::memory_order_relaxed);

    if (noteOns != lastNoteOnCount)
    {
        lastNoteOnCount = noteOns;
        midiBlinkTicks = midiBlinkStartTicks;
    }

    if (midiBlinkTicks > 0)
        --midiBlinkTicks;

    statusBar.setMidiActivity (midiBlinkTicks > 0);
    statusBar.setTransportVisible (processor.player.loaded.load());
    statusBar.updateProgress();
}

void TonefoldEditor::followSoundSource()
{
    // A host may restore this instance's state while the editor is open (a project or a preset
    // loaded); the instrument buttons show what the instance plays.
    const auto playing = processor.soundSource.load() == 1 ? 1 : 0;

    if (playing != pluginMode)
    {
        pluginMode = playing;
        updateSourceStatus();
    }
}

void TonefoldEditor::followMidiFile()
{
    if (canvas != nullptr)
    {
        // Falling notes need time to reach the keys before the first one sounds. The frames are
        // walked in place: a list of them would be made on every frame.
        double lead = 0.0;

        for (int i = 0; i < canvas->getNumFrames(); ++i)
            if (auto* roll = dynamic_cast<PianoRollWidget*> (canvas->getFrame (i)->getWidget()))
                if (roll->getRollMode() == 1)
                    lead = juce::jmax (lead, (double) roll->getRollSpeed());

        processor.player.leadInSeconds = juce::jlimit (0.0, maxLeadInSeconds, lead);
    }

    const auto bpm = processor.metronome.bpm.load();

    if (! approxEqual (bpm, lastMetronomeBpm))
    {
        lastMetronomeBpm = bpm;
        processor.updatePlayerTempoScale();
    }
}

//==============================================================================
void TonefoldEditor::updateVideoTake()
{
    const auto rec = processor.isVideoTakeActive();

    if (rec != videoTakeSeen)
    {
        if (rec)
        {
            videoWorstGapMs = 0;
            videoSlowTicks = 0;
            videoTakeIdSeen = processor.getVideoTakeId();
        }
        else
        {
            logLine ("Video: UI tick during the take -- worst gap " + juce::String (videoWorstGapMs) + " ms, "
                     + juce::String (videoSlowTicks) + " over 100 ms.");
            finishedVideoFile = juce::File();
        }

        optionsPanel.setVideoRecordingState (rec);
        videoTakeSeen = rec;
    }

    if (rec)
        return;

    // The take's own result, taken once, also when it comes after the take was seen to end: a take
    // that saved nothing names no file, and a result of another take is not this one's.
    TonefoldProcessor::VideoTakeResult result;

    if (! processor.takeVideoTakeResult (result) || result.takeId != videoTakeIdSeen)
        return;

    // A pending error is the take's story: the file is not reported as saved.
    if (! processor.hasVideoErrorPending())
        finishedVideoFile = result.file;

    if (finishedVideoFile != juce::File())
        announceSavedFile (finishedVideoFile.getFullPathName(), 1);

    processor.videoStoppedAtLimit = false;

    if (result.stoppedAtLimit && finishedVideoFile != juce::File())
    {
        const auto text = "Stopped at the " + juce::String (result.sizeLimitMB) + " MB size limit";
        optionsPanel.setVideoStatus (text, false);
        noticeLayer().showMessage (text, noticeToastMs);
    }
}

void TonefoldEditor::showPostedNotices()
{
    juce::String text;

    if (processor.takeVideoError (text))
    {
        optionsPanel.setVideoStatus (text, true);
        noticeLayer().showWarning (text, videoErrorToastMs);
    }

    if (processor.takeInputNotice (text))
        noticeLayer().showWarning (text, noticeToastMs);
}

//==============================================================================
void TonefoldEditor::runChordRoad()
{
    const auto captureArmed = chordRoad.chordCaptureArmed;

    // The lists keep their storage from frame to frame.
    processor.getSoundingNotes (soundingNotes);
    processor.getPressedNotes (pressedNotes);
    chordRoad.run (soundingNotes, pressedNotes, processor.player.jumpCount.load(), clocks.nowHighResolutionMs());

    // The capture card's listening dots move every frame while a capture waits.
    if (captureArmed && optionsWindow != nullptr)
        optionsPanel.repaint();
}
