/*
 * Drives the editor's frame tick by hand and checks what one tick does with time, recordings, the
 * audio device, the status bar, the MIDI player and the live output. FrameRig moves three manual
 * clocks and then calls the timer callback, so a test states exact gaps and reads the results from
 * the editor, the processor, the log or the fake recorder and output. Tests of the device watch
 * also make a WatchedDevice before the rig, because the editor finds its device manager through a
 * global hook. A state set by a test shows in the editor only after the next tick.
 */
#include "editor/EditorHarness.h"

#include "processor/StandaloneHooks.h"
#include "widgets/music/ChordNameWidget.h"

#include "tests/instruments/HostTestSupport.h"

#include "support/FakeAudioDevices.h"
#include "support/FakeCapture.h"
#include "support/FakeWindowHandle.h"
#include "support/Gallery.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/SmallMidiFile.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The editor's three clocks, moved only by the test. */
struct ManualClocks
{
    // The counter starts above zero because takeStartMs and pendingLayoutSaveAt hold 0 while no
    // take runs and no save is pending; a real time of 0 could not be told from that.
    juce::int64 wallMs = 1'700'000'000'000;
    juce::uint32 counterMs = 5000;
    double highResMs = 5000.0;

    // The returned functions read this object through its address, so it must stay in place and
    // outlive the editor that holds them.
    EditorClocks clocks()
    {
        EditorClocks c;
        c.wallClockMs = [this] { return wallMs; };
        c.millisecondCounter = [this] { return counterMs; };
        c.highResolutionMs = [this] { return highResMs; };
        return c;
    }

    // The three clocks move together, so a gap is the same length whichever of them a part of the
    // editor reads.
    void advance (int ms)
    {
        wallMs += ms;
        counterMs += (juce::uint32) ms;
        highResMs += ms;
    }
};

/** An editor of the chosen wrapper on manual clocks, its processor on fake capture objects. */
struct FrameRig
{
    explicit FrameRig (bool standalone, const std::function<void (const juce::File&)>& prepareDataFolder = {})
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3,
                   prepareDataFolder)
    {
        // The set-up order matters: the layouts are skipped and the fakes put in place before the
        // editor opens, so its first tick already finds them.
        harness.skipFactoryLayouts();
        // Stopping a take leaves it in its saving state until the test reports the result itself,
        // which lets a test act between the stop and the finished file.
        capture.videoFinishesOnStop = false;
        harness.useFakeCapture (capture);

        harness.openEditor (time.clocks());
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }

    // The clocks move first, so afterMs is the gap this tick sees since the one before. The
    // callback is called directly, without waiting for the real timer.
    void tick (int afterMs = 16)
    {
        time.advance (afterMs);
        editor().timerCallback();
    }

    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }

    /** A video take through the fake recorder, and the tick that sees it start. */
    void startVideoTake()
    {
        ASSERT_TRUE (processor().startVideoRecording (fakeWindowHandle(), 0));
        tick();
    }

    /** Ends the take as the recorder would, and the tick that sees it end. */
    void endVideoTake (const juce::File& file, bool saved, bool atLimit)
    {
        // The stop comes before the recorder's report, and both before the tick, so the tick finds
        // a finished take together with its file, its saved flag and its limit flag.
        processor().stopVideoRecording();
        capture.video->onFinished (file, saved, atLimit);
        tick();
    }

    // The clocks and the fakes are declared before the harness because members are destroyed in
    // reverse order: the editor and processor in the harness are gone before the objects they call
    // into.
    ManualClocks time;
    FakeCaptureBackends capture;
    EditorHarness harness;
};
} // namespace

//==============================================================================
TEST (EditorFrameTimerTest, TheTimerRunsEvery16MsFromConstruction)
{
    FrameRig rig (false);
    EXPECT_EQ (rig.editor().getTimerInterval(), 16);
}

TEST (EditorFrameTimerTest, OnlyAGapAboveFiveSecondsIsAResume)
{
    FrameRig rig (false);
    LogCapture log;

    // This tick only gives the next one something to measure from. A gap of exactly 5000 ms is
    // then still an ordinary one, and 5001 ms is the first to count as a resume. Both would print
    // as 5.0 s, so one log text serves for both checks.
    rig.tick();
    rig.tick (5000);
    EXPECT_FALSE (log.contains ("Resumed after a 5.0 s gap (sleep or stall) -- releasing notes and re-reconciling devices"));

    // A stall count other than zero is planted so that the reset by the resume can be seen.
    rig.editor().audioStallTicks = 7;
    rig.tick (5001);
    EXPECT_TRUE (log.contains ("Resumed after a 5.0 s gap (sleep or stall) -- releasing notes and re-reconciling devices"));
    EXPECT_TRUE (rig.processor().releaseAllNotesRequest.load()) << "held notes are released";
    EXPECT_EQ (rig.editor().audioStallTicks, 0) << "the device watch starts afresh";
}

TEST (EditorFrameTimerTest, TheFirstTickHasNoGap)
{
    FrameRig rig (false);
    LogCapture log;
    ASSERT_EQ (rig.editor().lastTickMs, 0);

    // A lastTickMs of 0 stands for no earlier tick. Measured from 0, the wall clock would give a
    // gap of decades, so the first tick must only store its time.
    rig.tick (100'000);
    EXPECT_EQ (log.countStartingWith ("Resumed after"), 0);
    EXPECT_EQ (rig.editor().lastTickMs, rig.time.wallMs);
}

//==============================================================================
TEST (EditorFrameTimerTest, SlowTicksOfAVideoTakeAreCountedAndSummarised)
{
    FrameRig rig (true);
    LogCapture log;

    rig.startVideoTake();
    ASSERT_TRUE (rig.editor().videoTakeSeen);

    rig.tick (100);
    EXPECT_FALSE (log.contains ("Video: UI tick stalled 100 ms mid-take.")) << "exactly 100 ms is not slow";
    rig.tick (101);
    EXPECT_TRUE (log.contains ("Video: UI tick stalled 101 ms mid-take."));

    // Every slow tick counts; only the first twenty of a take are logged.
    for (int i = 0; i < 25; ++i)
        rig.tick (150);

    // One tick of 101 ms and 25 of 150 ms make 26 slow ones. The 101 ms tick used the first of the
    // twenty log lines, which leaves 19 for the others.
    EXPECT_EQ (rig.editor().videoSlowTicks, 26);
    EXPECT_EQ (log.count ("Video: UI tick stalled 150 ms mid-take."), 19);

    // The tick that sees the end comes after the usual 16 ms, so it changes neither the worst gap
    // nor the count in the summary.
    rig.endVideoTake ({}, false, false);
    EXPECT_TRUE (log.contains ("Video: UI tick during the take -- worst gap 150 ms, 26 over 100 ms."));

    // The next take starts counting afresh.
    rig.startVideoTake();
    EXPECT_EQ (rig.editor().videoSlowTicks, 0);
    EXPECT_EQ (rig.editor().videoWorstGapMs, 0);
}

TEST (EditorFrameTimerTest, AnUnsavedTakeAfterASavedOneFinishesWithNoFile)
{
    FrameRig rig (true);
    auto& editor = rig.editor();
    const auto saved = rig.harness.file ("first.mov");

    rig.processor().videoMaxSizeMB = 50;
    rig.startVideoTake();
    rig.endVideoTake (saved, true, true);
    EXPECT_EQ (editor.finishedVideoFile, saved);
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), "Stopped at the 50 MB size limit");
    EXPECT_FALSE (rig.processor().videoStoppedAtLimit.load());

    // A marker text replaces the notice of the first take. If it is still there after the second,
    // no new notice was shown.
    editor.recordOverlay.showMessage ("-", 100);
    rig.startVideoTake();
    // The limit flag is set but nothing was saved. Both the old file and the size notice would be
    // wrong here, so the editor must clear the one and leave out the other.
    rig.endVideoTake (rig.harness.file ("second.mov"), false, true);
    EXPECT_EQ (editor.finishedVideoFile, juce::File()) << "the previous take's file is not this take's";
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), "-") << "no size-limit notice for a take that saved nothing";
}

TEST (EditorFrameTimerTest, AVideoErrorIsShownOnceAndKeepsTheFileFromBeingReported)
{
    FrameRig rig (true);
    auto& editor = rig.editor();

    rig.startVideoTake();
    rig.processor().stopVideoRecording();
    rig.capture.video->onError ("encoder gave up");
    // The recorder reports an error and then a file it calls saved, both before the next tick. The
    // error decides: its text is shown and the file is not announced.
    rig.capture.video->onFinished (rig.harness.file ("broken.mov"), true, false);
    rig.tick();

    EXPECT_EQ (editor.finishedVideoFile, juce::File());
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), "encoder gave up");

    editor.recordOverlay.showMessage ("-", 100);
    rig.tick();
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), "-") << "shown once";
}

TEST (EditorFrameTimerTest, ADeviceRestartDuringOrJustAfterAVideoTakeKeepsAndAnnouncesItsFile)
{
    const juce::String midTake ("Video capture failed: Recording stopped mid-take: the audio device restarted");

    // The restart comes either while the take runs, so that the restart itself ends it, or after
    // the user's stop while the file is still being saved. Only the first may log a take cut
    // short; both must keep the file.
    for (const auto stoppedFirst : { false, true })
    {
        SCOPED_TRACE (stoppedFirst ? "restart while the stopped take is saved" : "restart during the take");
        FrameRig rig (true);
        auto& p = rig.processor();
        auto& editor = rig.editor();
        LogCapture log;
        p.prepareToPlay (48000.0, 512);
        rig.startVideoTake();
        auto* video = rig.capture.video;
        ASSERT_NE (video, nullptr);

        // The take's sound thread reads the video ring.
        std::vector<float> pulled (2 * 256);
        video->audioPull (pulled.data(), 256);

        if (stoppedFirst)
        {
            p.stopVideoRecording();
            rig.tick();
            ASSERT_TRUE (p.isVideoTakeSaving());
        }

        // The user picks another sample rate in the options: the device restarts.
        p.releaseResources();
        p.prepareToPlay (44100.0, 256);
        runMessagesUntil ([] { return false; }, 100);
        rig.tick();

        // A restart after the user's stop must not stop the recorder again, so the count is 1 in
        // both cases.
        EXPECT_EQ (video->stops, 1) << "stopped once, by the user or by the restart";
        EXPECT_TRUE (p.isVideoTakeSaving());
        EXPECT_EQ (log.countStartingWith (midTake) > 0, ! stoppedFirst) << log.lines().joinIntoString ("\n");

        // Its sound thread goes on reading until the file is finished: the ring it reads stays.
        for (int i = 0; i < 25; ++i)
            video->audioPull (pulled.data(), 256);

        EXPECT_EQ (p.videoRing.getSampleRate(), 48000.0) << "rebuilt only once the sound thread has ended";

        const auto file = rig.harness.existingFile ("take.mp4");
        // The finished file ends the reading. The tick after it may rebuild the ring at 44100 Hz
        // and announces the file.
        video->finish (file, true, false);
        rig.tick();

        EXPECT_EQ (p.videoRing.getSampleRate(), 44100.0);
        EXPECT_FALSE (p.isVideoTakeActive());
        EXPECT_EQ (editor.finishedVideoFile, file) << "the kept file is announced";
        EXPECT_EQ (p.getLastVideoFile(), file);
    }
}

//==============================================================================
/** A standalone device manager with one fake output device open, handed to the editor through
    the application's hook, with the processor playing through it as the application does. */
struct WatchedDevice
{
    // Opens the device first and publishes the manager last, so the hook cannot hand out a manager
    // that is not set up. An empty list of outputs leaves the manager without a current device,
    // which stands for a machine with no sound output.
    explicit WatchedDevice (const juce::StringArray& outputs = { "Speakers" })
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (FakeAudioDeviceType::withOutputs ("Fake", outputs, log));
        devices = std::make_unique<FakeAudioDeviceManager> (std::move (types));
        // No inputs, up to two output channels, no saved state, and no fallback to a default
        // device on failure.
        const auto error = devices->initialise (0, 2, nullptr, false);
        EXPECT_TRUE (error.isEmpty()) << error;
        current () = devices.get();
        standaloneDeviceManagerHook = [] { return (juce::AudioDeviceManager*) current(); };
    }

    // The player lets go of the device while the manager still exists, and the hook is cleared
    // before the manager is destroyed. A test may have called stopPlaying already; the second call
    // finds nothing left to remove.
    ~WatchedDevice()
    {
        stopPlaying();
        standaloneDeviceManagerHook = nullptr;
        current() = nullptr;
    }

    // The processor is set before the player joins the device. An open device announces itself to
    // a new callback at once, and the player then prepares its processor; a reopen does this
    // again.
    void playThrough (juce::AudioProcessor& processor)
    {
        player.setProcessor (&processor);
        devices->addAudioCallback (&player);
    }

    /** Before the processor goes. */
    void stopPlaying()
    {
        devices->removeAudioCallback (&player);
        player.setProcessor (nullptr);
    }

    // The hook's function captures nothing and finds the manager through this one static pointer,
    // so only one WatchedDevice can be in use at a time.
    static FakeAudioDeviceManager*& current()
    {
        static FakeAudioDeviceManager* manager = nullptr;
        return manager;
    }

    std::shared_ptr<FakeAudioDeviceLog> log = std::make_shared<FakeAudioDeviceLog>();
    std::unique_ptr<FakeAudioDeviceManager> devices;
    juce::AudioProcessorPlayer player;
};

// The editor's log line word for word, with the attempt filled in: attempt 2 ends in "(attempt
// 2/3)".
juce::String reopenLine (int attempt)
{
    return "Audio: callback is not advancing -- forcing a device close+reopen (attempt " + juce::String (attempt) + "/3)";
}

TEST (EditorFrameTimerTest, AStoppedAudioDeviceIsReopenedThreeTimesAtMost)
{
    WatchedDevice device;
    std::atomic<bool> openedOnMessageThread { false };
    // Set after the device was first opened, so it sees the reopens and not that first opening.
    device.log->onOpen = [&] (const juce::String&)
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            openedOnMessageThread = true;

        // While the device is being reopened, nothing else reaches its manager.
        EXPECT_EQ (standaloneDeviceManager(), nullptr);
    };

    FrameRig rig (true);
    LogCapture lines;
    auto& editor = rig.editor();

    // One block came, then no more: the 48th stalled tick reopens the device, on the message
    // thread, where the processor's and a hosted plug-in's prepare belong.
    rig.processor().audioCallbackCount += 1;
    rig.tick();
    rig.ticks (47);
    EXPECT_EQ (lines.countStartingWith ("Audio: callback is not advancing"), 0);
    const auto created = device.log->devicesCreated;
    rig.tick();
    EXPECT_TRUE (lines.contains (reopenLine (1)));
    EXPECT_FALSE (editor.audioOutputPin.isReopeningAudioDevice()) << "done within the tick";
    // Exactly one more device was created, so the old one was replaced once and not merely
    // restarted or opened twice.
    EXPECT_EQ (device.log->devicesCreated, created + 1) << "closed and opened again";
    EXPECT_NE (device.devices->getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (openedOnMessageThread.load());
    EXPECT_EQ (standaloneDeviceManager(), device.devices.get()) << "back to everyone once it is open";

    // 48 ticks after each reopen, and never a fourth time.
    rig.ticks (47);
    EXPECT_FALSE (lines.contains (reopenLine (2)));
    rig.tick();
    EXPECT_TRUE (lines.contains (reopenLine (2)));
    rig.ticks (48);
    EXPECT_TRUE (lines.contains (reopenLine (3)));
    // Time enough for three more attempts at 48 ticks each, yet the count of log lines stays at
    // three.
    rig.ticks (48 * 3);
    EXPECT_EQ (lines.countStartingWith ("Audio: callback is not advancing"), 3);
    EXPECT_EQ (editor.audioReopenAttempts, 3);

    // Blocks again: a later stall gets a fresh budget, but never while a take runs.
    rig.processor().audioCallbackCount += 1;
    rig.tick();
    EXPECT_EQ (editor.audioReopenAttempts, 0);
    ASSERT_TRUE (rig.processor().recorder.startTake (48000.0, rig.processor().getRecordTracks(), 1));
    lines.clear();
    // More than two full waits of 48 ticks pass without a block. A reopen would break into the
    // running take, so the watch holds back.
    rig.ticks (100);
    EXPECT_EQ (lines.countStartingWith ("Audio: callback"), 0);
    rig.processor().stopAudioTake();
}

TEST (EditorFrameTimerTest, TheWatchdogWaitsForTheDevicesFirstBlock)
{
    WatchedDevice device;
    FrameRig rig (true);
    LogCapture lines;

    // A sound server that takes seconds to deliver its first block is not a stalled device.
    rig.ticks (48 * 4);
    EXPECT_EQ (lines.countStartingWith ("Audio: callback is not advancing"), 0);
    EXPECT_EQ (rig.editor().audioStallTicks, 0);
}

TEST (EditorFrameTimerTest, MidiFilePlaybackGoesOnAcrossAForcedReopen)
{
    WatchedDevice device;
    FrameRig rig (true);
    auto& p = rig.processor();
    device.playThrough (p);

    // Middle C held for twenty quarter notes: ten seconds at the default tempo.
    const auto file = writeHeldNoteMidiFile (rig.harness.file ("held.mid"), 20);
    juce::String error;
    ASSERT_TRUE (p.loadMidiFile (file.getFullPathName(), error)) << error;

    // The player has gone some way into the file when the device stops calling back.
    p.prepareToPlay (48000.0, 256);
    p.player.setPlaying (true);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < 200; ++i)
        p.processBlock (buffer, midi);

    const auto position = p.player.getPosition();
    ASSERT_GT (position, 0.5);

    LogCapture lines;
    // The first tick takes note of the blocks already processed; the 48 after it see no new ones
    // and lead to the reopen.
    rig.tick();
    rig.ticks (48);
    ASSERT_TRUE (lines.contains (reopenLine (1)));
    runMessagesUntil ([] { return false; }, 200);   // whatever the reopen left posted

    EXPECT_TRUE (p.player.playing.load());
    p.processBlock (buffer, midi);
    // The reopen prepares the processor again, which must neither rewind nor stop the player. The
    // one block after it adds only about 5 ms, far less than the 0.05 allowed.
    EXPECT_NEAR (p.player.getPosition(), position, 0.05);
    // The rig was made after the device and so is destroyed first. The player has to let go of the
    // processor here, before it is gone.
    device.stopPlaying();
}

TEST (EditorFrameTimerTest, WhatTheUserDoesWithThePlayerAroundAForcedReopenIsNotUndoneByIt)
{
    // What the user does after the reopen, and what must still hold later: whether the player runs
    // and whether the first file is still loaded. A newly loaded file is not playing until it is
    // started.
    struct Case
    {
        const char* name;
        std::function<void (TonefoldProcessor&, const juce::File&)> action;
        bool playing;
        bool sameFile;
    };

    const Case cases[] = {
        { "stopped", [] (TonefoldProcessor& p, const juce::File&) { p.player.setPlaying (false); }, false, true },
        { "ejected", [] (TonefoldProcessor& p, const juce::File&) { p.ejectMidiFile(); }, false, false },
        { "another file loaded", [] (TonefoldProcessor& p, const juce::File& other)
          {
              juce::String error;
              EXPECT_TRUE (p.loadMidiFile (other.getFullPathName(), error)) << error;
          }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WatchedDevice device;
        FrameRig rig (true);
        auto& p = rig.processor();
        device.playThrough (p);

        const auto file = writeHeldNoteMidiFile (rig.harness.file ("held.mid"), 20);
        const auto other = writeHeldNoteMidiFile (rig.harness.file ("other.mid"), 8);
        juce::String error;
        ASSERT_TRUE (p.loadMidiFile (file.getFullPathName(), error)) << error;

        p.prepareToPlay (48000.0, 256);
        p.player.setPlaying (true);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; i < 200; ++i)
            p.processBlock (buffer, midi);

        // The device stalls and is reopened; the user then stops, ejects or loads another file.
        LogCapture lines;
        rig.tick();
        rig.ticks (48);
        ASSERT_TRUE (lines.contains (reopenLine (1)));
        c.action (p, other);
        // Work the reopen may have left in the message queue gets its chance to run, and three
        // ticks follow. Restoring the old playing state or the old file at this point would undo
        // the user's action.
        runMessagesUntil ([] { return false; }, 300);
        rig.ticks (3);

        EXPECT_EQ (p.player.playing.load(), c.playing);
        EXPECT_EQ (p.playerFile.get() == file.getFullPathName(), c.sameFile);
        device.stopPlaying();
    }
}

TEST (EditorFrameTimerTest, QuittingRightAfterAForcedReopenWithAHostedPlugInIsQuick)
{
    TempFolder plugins;
    WatchedDevice device;
    std::atomic<bool> preparedOffTheMessageThread { false };
    // The plug-in is copied and scanned by a separate instrument working on the same data folder.
    // The rig's processor then lists the plug-in without a scan of its own. The plug-in folder is
    // declared before the rig, so it is still there when the rig goes.
    FrameRig rig (true, [&plugins] (const juce::File& data)
    {
        copyTestPlugin ("ToneTestSine", plugins.get());
        ExternalInstrument scanner (hostEnvironment (data, plugins.get(), data.getChildFile ("no-scanner")));
        scanner.initialise();
        scanAndWait (scanner, ScanMode::fast);
    });
    auto& p = rig.processor();

    const auto types = p.externalInstrument.getInstrumentTypes();
    ASSERT_EQ (types.size(), 1);
    p.externalInstrument.selectPlugin (types[0]);
    // The plug-in is not there at once after being selected; messages have to run until it is
    // loaded.
    ASSERT_TRUE (runMessagesUntil ([&] { return p.externalInstrument.hasPlugin(); }, 10000));
    p.soundSource = 1;
    device.playThrough (p);

    // Set only now, so that it records the thread of the forced reopen and not of anything
    // earlier.
    device.log->onOpen = [&] (const juce::String&)
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            preparedOffTheMessageThread = true;
    };

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // The device stalls; the watchdog closes and reopens it, which prepares the hosted plug-in
    // again; the user quits at once.
    LogCapture lines;
    rig.tick();
    rig.ticks (48);
    ASSERT_TRUE (lines.contains (reopenLine (1)));

    // Measured on the real clock, because the manual ones stand still while the quit waits for
    // something.
    const auto began = juce::Time::getMillisecondCounterHiRes();
    rig.harness.closeEditor();
    // The order of a real quit: the editor closes, the player releases the processor, and the
    // processor is destroyed last, together with its hosted plug-in.
    device.stopPlaying();
    rig.harness.processor.reset();
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - began;

    EXPECT_LT (tookMs, 3000.0) << "the quit waited for the reopen";
    EXPECT_FALSE (preparedOffTheMessageThread.load());
}

TEST (EditorFrameTimerTest, WithoutAnAudioDeviceTheAudioButtonAndOneNoticeSaySo)
{
    // A machine without any output device.
    WatchedDevice device (juce::StringArray {});
    ASSERT_EQ (device.devices->getCurrentAudioDevice(), nullptr);

    FrameRig rig (true);
    LogCapture lines;
    auto& editor = rig.editor();
    rig.tick();

    EXPECT_EQ (editor.audioButton.getButtonText(), "No audio device");
    EXPECT_NE (editor.audioButton.getDotColour(), 0xff3ddc8au) << "not the green of a working device";
    EXPECT_TRUE (editor.recordOverlay.getToast().getText().startsWith ("No audio device is open"));
    EXPECT_EQ (editor.recordOverlay.getToast().getForm(), Toast::Form::warning);

    // Said once; the button keeps saying it.
    editor.recordOverlay.showMessage ("-", 100);
    // The marker text must survive 200 ticks and the log must hold a single line, so the notice
    // belongs to the first tick that finds no device and is not repeated.
    rig.ticks (200);
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), "-");
    EXPECT_EQ (lines.countStartingWith ("Audio: no audio device is open."), 1);
    EXPECT_EQ (editor.audioButton.getButtonText(), "No audio device");
}

TEST (EditorFrameTimerTest, ThePluginNeverWatchesTheAudioDevice)
{
    FrameRig rig (false);
    LogCapture lines;
    rig.ticks (200);
    EXPECT_FALSE (lines.contains ("Audio: callback is not advancing -- forcing a device close+reopen (attempt 1/3)"));
    EXPECT_EQ (rig.editor().audioStallTicks, 0);
}

//==============================================================================
TEST (EditorFrameTimerTest, TheDeferredLayoutSaveWaitsForItsTime)
{
    FrameRig rig (false);
    auto& editor = rig.editor();
    const auto layout = rig.harness.file ("layout.xml");
    // Starts without a file, so that finding one later proves the tick wrote it.
    layout.deleteFile();

    editor.scheduleLayoutSave();
    // The save is due 500 ms after it was asked for: 499 ms are one too few, and the next
    // millisecond writes the file. The pending time returns to 0 with the save, which keeps later
    // ticks from writing again.
    rig.tick (499);
    EXPECT_FALSE (layout.existsAsFile());
    EXPECT_NE (editor.pendingLayoutSaveAt, 0u);

    rig.tick (1);
    EXPECT_TRUE (layout.existsAsFile());
    EXPECT_EQ (editor.pendingLayoutSaveAt, 0u);

    layout.deleteFile();
    rig.tick (1000);
    EXPECT_FALSE (layout.existsAsFile()) << "saved once";
}

TEST (EditorFrameTimerTest, ANoteOnLightsTheMidiIndicatorForEightTicks)
{
    FrameRig rig (false);
    auto& bar = rig.editor().statusBar;
    auto& noteOns = rig.processor().noteOnCount;

    rig.tick();
    ASSERT_FALSE (bar.isMidiActive());

    // The tick compares the count with the one it saw last, so a single note lights the indicator
    // from the next tick on. It stays lit for that tick and seven more, and the ninth finds it
    // dark.
    ++noteOns;

    for (int i = 0; i < 8; ++i)
    {
        rig.tick();
        EXPECT_TRUE (bar.isMidiActive()) << "tick " << i;
    }

    rig.tick();
    EXPECT_FALSE (bar.isMidiActive());

    // A steady stream keeps it lit.
    for (int i = 0; i < 30; ++i)
    {
        // A note every fifth tick renews the eight ticks before they run out. The last one, at
        // tick 25, would last to tick 32, beyond the end of the loop.
        if (i % 5 == 0)
            ++noteOns;

        rig.tick();
        EXPECT_TRUE (bar.isMidiActive()) << "tick " << i;
    }
}

TEST (EditorFrameTimerTest, TheStatusBarFollowsTheTakeAndTheSettings)
{
    FrameRig rig (false);
    auto& p = rig.processor();
    auto& bar = rig.editor().statusBar;

    p.recordFormat = 1;   // video, which the plug-in shows as audio
    p.sustainEnabled = true;
    // The bar shows whole seconds, cut off and not rounded: 30.9 becomes 30.
    p.recorder.setClipSeconds (30.9);
    rig.tick();
    EXPECT_EQ (bar.getRecordFormat(), 0);
    EXPECT_TRUE (bar.isSustainOn());
    EXPECT_EQ (bar.getClipSeconds(), 30);
    EXPECT_FALSE (bar.isRecording());

    ASSERT_TRUE (p.recorder.startTake (48000.0, p.getRecordTracks(), 1));
    rig.tick();
    EXPECT_TRUE (bar.isRecording());
    // The take's time runs from the tick that first saw it, not from the call that started it.
    // 2500 ms later the bar shows 2 whole seconds.
    EXPECT_EQ (rig.editor().takeStartMs, rig.time.counterMs);
    rig.tick (2500);
    EXPECT_EQ (bar.getRecordControl().getElapsedSeconds(), 2);

    p.stopAudioTake();
    rig.tick();
    EXPECT_FALSE (bar.isRecording());
    EXPECT_EQ (rig.editor().takeStartMs, 0u);
}

//==============================================================================
TEST (EditorFrameTimerTest, TheFileFollowsTheMetronomeTempoOnlyWhenItChanges)
{
    FrameRig rig (false);
    auto& p = rig.processor();

    // A file at 100 bpm.
    juce::MidiMessageSequence track;
    // The tempo is given in microseconds per quarter note: 60,000,000 / 600,000 is 100 bpm.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto path = rig.harness.file ("tempo.mid");
    {
        juce::FileOutputStream out (path);
        ASSERT_TRUE (midi.writeTo (out));
    }

    juce::String error;
    ASSERT_TRUE (p.loadMidiFile (path.getFullPathName(), error)) << error;
    ASSERT_DOUBLE_EQ (p.player.fileBpm, 100.0);

    struct Case
    {
        double bpm, scale;
    };

    // The scale is the metronome's tempo divided by the file's 100 bpm, kept between 0.25 and 2.
    // 240 bpm would give 2.4 and is held at 2.0, 20 bpm would give 0.2 and is raised to 0.25, and
    // 150 bpm gives 1.5 unchanged.
    for (const auto& c : { Case { 240.0, 2.0 }, Case { 20.0, 0.25 }, Case { 150.0, 1.5 } })
    {
        p.metronome.bpm = c.bpm;
        rig.tick();
        EXPECT_DOUBLE_EQ (p.player.tempoScale.load(), c.scale) << c.bpm << " bpm";
    }

    // The scale is changed by hand while the metronome stays at 150 bpm. If the tick wrote the
    // scale each time, and not just on a change of tempo, it would go back to 1.5.
    p.player.tempoScale = 1.0;
    rig.tick();
    EXPECT_DOUBLE_EQ (p.player.tempoScale.load(), 1.0) << "no tempo change, no new scale";
}

//==============================================================================
TEST (EditorFrameTimerTest, HeldNotesReachTheCanvasWidgets)
{
    FrameRig rig (false);
    auto& p = rig.processor();
    auto* widget = dynamic_cast<ChordNameWidget*> (rig.editor().canvas->addWidget ("chordName", 0, 0, 4, 2, {}));
    ASSERT_NE (widget, nullptr);

    p.prepareToPlay (48000.0, 256);
    // The tick has to pass the same notes both to a widget on the canvas and to the chord road.
    rig.harness.pressNotes ({ 60, 64, 67 });
    rig.tick();

    EXPECT_EQ (widget->getSoundingNotes(), (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (rig.editor().chordRoad.lastSoundingNotes, (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (rig.editor().chordRoad.lastChordTimeMs, rig.time.highResMs) << "the road runs on the high-resolution clock";

    p.releaseResources();
}

//==============================================================================
TEST (EditorFrameTimerTest, ALiveOutputThatFailsIsTriedThreeTimesTwoAndFourSecondsApart)
{
    FrameRig rig (true);
    rig.capture.liveStarts = false;
    auto& editor = rig.editor();
    // The output is not started until the editor is attached to a window. The test puts the editor
    // on the desktop and sets the flag itself, as no application window does it here.
    editor.addToDesktop (0);
    editor.windowAttached = true;
    rig.processor().syphonEnabled = true;
    LogCapture lines;

    rig.tick();
    ASSERT_NE (rig.capture.live, nullptr);
    EXPECT_EQ (rig.capture.live->starts, 1);
    EXPECT_EQ (editor.liveOutputError, "fake output refused");
    EXPECT_TRUE (lines.contains ("PipeWire: fake output refused"));

    // The first retry comes 2000 ms after the first failure, the second 4000 ms after the next.
    // Each wait is checked one millisecond short and then at its end.
    rig.tick (1999);
    EXPECT_EQ (rig.capture.live->starts, 1);
    rig.tick (1);
    EXPECT_EQ (rig.capture.live->starts, 2);

    rig.tick (3999);
    EXPECT_EQ (rig.capture.live->starts, 2);
    rig.tick (1);
    EXPECT_EQ (rig.capture.live->starts, 3);

    // A gap of a minute also counts as a resume after sleep, and even that does not start a fourth
    // attempt.
    rig.tick (60'000);
    EXPECT_EQ (rig.capture.live->starts, 3) << "parked after the third failure";
    EXPECT_EQ (editor.liveOutputFailures, 3);

    editor.removeFromDesktop();
}

TEST (EditorFrameTimerTest, TheOptionsLearnWhetherTheSystemCanPublishWhenItAnswers)
{
    FrameRig rig (true);
    rig.capture.liveSupported = false; // the system has not answered yet, or has no server
    auto& editor = rig.editor();
    auto& panel = editor.optionsPanel;
    editor.addToDesktop (0);
    editor.windowAttached = true;
    rig.processor().syphonEnabled = true;

    rig.tick();
    EXPECT_EQ (rig.capture.live, nullptr) << "nothing is started while the system cannot publish";
    EXPECT_FALSE (panel.liveOutputAvailable);
    EXPECT_EQ (panel.liveOutputUnavailableText, "Live output needs a running PipeWire server.");
    EXPECT_EQ (panel.liveStatusLabel.getText(), "Live output needs a running PipeWire server.");

    rig.capture.liveSupported = true;
    // Nothing is switched on again in between: the tick itself asks whether publishing is
    // possible, clears the notice and starts the output that was already enabled.
    rig.tick();
    EXPECT_TRUE (panel.liveOutputAvailable) << "the answer reaches the options without reopening them";
    EXPECT_TRUE (panel.liveOutputUnavailableText.isEmpty());
    ASSERT_NE (rig.capture.live, nullptr);
    EXPECT_TRUE (rig.capture.live->running);

    editor.removeFromDesktop();
}

TEST (EditorFrameTimerTest, ANewAlphaModeStopsTheOutputOnOneTickAndStartsItOnTheNext)
{
    FrameRig rig (true);
    auto& editor = rig.editor();
    auto& p = rig.processor();
    editor.addToDesktop (0);
    editor.windowAttached = true;
    p.syphonEnabled = true;
    p.syphonAlphaMode = 0;
    LogCapture lines;

    rig.tick();
    ASSERT_NE (rig.capture.live, nullptr);
    EXPECT_TRUE (rig.capture.live->running);
    EXPECT_EQ (editor.liveOutputAlphaMode, 0);

    rig.tick();
    // The call count is 1 after two ticks: the tick that starts the output does not pass the
    // height, the ones that find it running do.
    EXPECT_EQ (rig.capture.live->topInsetCalls, 1) << "a running output gets the chrome height every tick";
    EXPECT_EQ (rig.capture.live->topInset, 0) << "no window frame around the editor";

    p.syphonAlphaMode = 2;
    rig.tick();
    EXPECT_FALSE (rig.capture.live->running);
    // -1 means that no output is running, so the next tick sees one enabled but not started, and
    // starts it with the mode set by then.
    EXPECT_EQ (editor.liveOutputAlphaMode, -1);
    EXPECT_TRUE (lines.contains ("PipeWire: restarting for an alpha-mode change."));

    rig.tick();
    EXPECT_TRUE (rig.capture.live->running);
    EXPECT_EQ (rig.capture.live->alphaMode, 2);
    EXPECT_EQ (editor.liveOutputAlphaMode, 2);

    // Switched off: stopped.
    p.syphonEnabled = false;
    rig.tick();
    EXPECT_FALSE (rig.capture.live->running);
    EXPECT_EQ (editor.liveOutputAlphaMode, -1);

    editor.removeFromDesktop();
}

TEST (EditorFrameTimerTest, TheKeeperWaitsForTheApplicationWindow)
{
    FrameRig rig (true);
    rig.processor().syphonEnabled = true;
    // The output is enabled, but windowAttached was never set, so the ticks do not even create
    // one.
    rig.ticks (3);
    EXPECT_EQ (rig.capture.live, nullptr) << "not attached to its window yet";
}

//==============================================================================
TEST (EditorFrameTimerTest, CaptureStatisticsAreLoggedOnceAMinuteForTheEnabledSources)
{
    FrameRig rig (false);
    LogCapture lines;
    rig.processor().sourceBus.setEnabled (SourceBus::desktopSlot, true);

    // The minute is counted in ticks: the 3600th writes the line, which on these clocks is after
    // 57.6 seconds.
    rig.ticks (3599);
    EXPECT_EQ (lines.countStartingWith ("Capture source "), 0);
    rig.tick();
    EXPECT_TRUE (lines.contains ("Capture source 1: underruns=0 trims=0 overruns=0 cushion=0 fill=0 drift=0ppm"));
    // One line in all, because only one source was enabled; the others are left out.
    EXPECT_EQ (lines.countStartingWith ("Capture source "), 1);
}

//==============================================================================
TEST (EditorFrameTimerTest, GalleryTheDefaultWidgetsShowAPlayedChord)
{
    FrameRig rig (false);
    auto& p = rig.processor();
    auto& editor = rig.editor();
    editor.setSize (1100, 740);

    // On the desktop the widgets are showing, so they tick as they do in a window.
    editor.addToDesktop (0);
    editor.setVisible (true);

    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (auto note : { 48, 64, 67, 71, 74 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        // The note-ons belong to the first block only. The notes stay held through the other
        // seven, since no note-off follows.
        midi.clear();
        rig.tick();
    }

    // The keyboard's own timer shows the played keys.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    rig.tick();

    EXPECT_EQ (editor.chordRoad.lastSoundingNotes, (std::vector<int> { 48, 64, 67, 71, 74 }));
    saveGallerySnapshot (editor, "editor-frame-chord.png", 1.0f);
    editor.removeFromDesktop();
    p.releaseResources();
}
