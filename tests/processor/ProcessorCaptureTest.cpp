/*
 * Drives a TonefoldProcessor through WAV takes, video takes, live output, desktop capture and the
 * microphone, and checks its state, its log and the messages it hands to the editor. A test
 * usually builds a Rig, replaces entries of captureBackends before the processor first uses them,
 * and then plays the host by calling prepareToPlay() and processBlock() itself. The processor owns
 * the fakes it creates; the tests reach them through raw pointers to set results, fire callbacks
 * and count calls. Errors, notices, permission requests and take results are read with take...()
 * calls that empty what they read, so the order of the checks matters. Two routines run in a child
 * process because they change which ffmpeg the process uses.
 */
#include "capture/AlphaVideoEncoder.h"
#include "capture/LoopbackDesktopCapture.h"
#include "capture/TextureSharingOutput.h"
#include "capture/WindowVideoRecorder.h"
#include "processor/TonefoldProcessor.h"
#include "processor/TonefoldState.h"
#include "support/ChildRoutines.h"
#include "support/FakeAudioDevices.h"
#include "support/FakeCapture.h"
#include "support/FakeWindowHandle.h"
#include "support/FakeWindowFrameSource.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
// Sample counts in the tests follow from this pair: at 48000 Hz, 20 ms is 960 samples, 10 ms is
// 480, and one block of 512 lasts about 10.7 ms.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A processor built as the application or as the plug-in, prepared, with its data in a
    temporary folder and the process log captured after it. */
struct Rig
{
    explicit Rig (bool standalone)
    {
        // The first processor of a process installs the process log; capture what follows it.
        std::make_unique<TonefoldProcessor> (logFolder.get()).reset();

        // JUCE hands this type to the next processor constructed, so it has to be set before the
        // constructor runs; the processor cannot be switched between application and plug-in
        // afterwards.
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<TonefoldProcessor> (folder.get());
        // Put back at once, so that a processor built later does not inherit the type chosen for
        // this one.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        processor->prepareToPlay (rate, blockSize);
        processor->recorder.setOutputFolder (folder / "takes");
        processor->videoSaveDir = (folder / "videos").getFullPathName();
        // Reads freeBytes through this at each call, so a test can change the free space after the
        // Rig is built. It also ties the Rig to its address: it must not be moved or copied while
        // the processor lives.
        processor->freeDiskSpace = [this] (const juce::File&) { return freeBytes; };
        // Created last, so the lines written while the processor is built and prepared stay out of
        // it. Tests that expect an empty log rely on that.
        log = std::make_unique<LogCapture>();
    }

    ~Rig()
    {
        log.reset();

        // A test may already have destroyed the processor to look at its teardown. Otherwise it is
        // released before it is destroyed, in the order a host would use.
        if (processor != nullptr)
            processor->releaseResources();

        // Explicit because capture and desktop are declared after the processor and would
        // otherwise be destroyed before it. Here the processor goes while the rest of the Rig
        // still exists.
        processor.reset();
    }

    void useFakes()
    {
        // Also replaces the video recorder factory, so a test that wants its own recorder set-up
        // has to call useFakeVideoRecorder() after this.
        capture.install (processor->captureBackends);
        processor->captureBackends.createDesktopCapture = [this]
        {
            auto fake = std::make_unique<FakeDesktopCapture>();
            // The address is noted before the unique_ptr is moved away. The processor owns the
            // fake from then on, so desktop is valid only as long as the processor keeps that
            // capture.
            desktop = fake.get();
            return std::unique_ptr<DesktopAudioCapture> (std::move (fake));
        };
    }

    /** Stops the take and ends it as the recorder would. */
    void endVideoTake (const juce::File& file, bool saved, bool atLimit)
    {
        processor->stopVideoRecording();
        // Reported by hand, with the outcome the test wants. The fake's finishOnStop has to be
        // false by then, or the stop above would already have reported an end of its own.
        capture.video->onFinished (file, saved, atLimit);
    }

    // Plays the audio callback on the calling thread: count silent stereo blocks of 512 samples,
    // one after the other without real-time pauses. 20 blocks are 10240 samples per channel.
    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }
    }

    TempFolder logFolder, folder;
    std::unique_ptr<TonefoldProcessor> processor;
    std::unique_ptr<LogCapture> log;
    // 100 GB, far above the 2.0 GB floor and the 5.2 GB recommendation, so disk space plays no
    // part until a test lowers it.
    juce::int64 freeBytes = 100'000'000'000;
    FakeCaptureBackends capture;
    // Not owned. Stays null until the processor asks for a desktop capture, which is how a test
    // can tell that none was ever created.
    FakeDesktopCapture* desktop = nullptr;
};

// The masks are bit sets: bit 0 is track 1, bit 2 is track 3, so 1 | 2 sends a source to tracks 1
// and 2, and 0 to none. The three masks are set first, so updateRecordTracks() derives the record
// tracks once from the complete routing.
void routeTracks (TonefoldProcessor& p, int app, int desktop, int input)
{
    p.sourceBus.setTrackMask (SourceBus::appSlot, app);
    p.sourceBus.setTrackMask (SourceBus::desktopSlot, desktop);
    p.sourceBus.setTrackMask (SourceBus::inputSlot, input);
    p.updateRecordTracks();
}

/** The processor's video recorder becomes a fake, set up by the test. */
void useFakeVideoRecorder (Rig& rig, std::function<void (FakeVideoRecorder&)> setUp)
{
    // The factory runs later, when the processor first needs a recorder, so it holds its own copy
    // of setUp. The Rig is held by reference and has to outlive the processor's use of the
    // factory, which it does as the processor's owner.
    rig.processor->captureBackends.createVideoRecorder = [&rig, setUp]
    {
        auto fake = std::make_unique<FakeVideoRecorder>();
        // Runs before the processor receives the recorder, so properties it may ask about before
        // starting a take are already in place.
        setUp (*fake);
        rig.capture.video = fake.get();
        return std::unique_ptr<VideoRecorder> (std::move (fake));
    };
}

} // namespace

//==============================================================================
TEST (ProcessorCaptureTest, RecordTracksFollowTheSourcesTrackMasks)
{
    Rig rig (false);
    auto& p = *rig.processor;

    // Masks 1 and 4 have bits 0 and 2 set, giving the track ids 0 and 2, which the log counts from
    // one as T1 and T3. Two stereo tracks need a ring of 4 channels.
    routeTracks (p, 1, 4, 0);
    EXPECT_EQ (p.recordTrackCount, 2);
    EXPECT_EQ (p.recordTrackIds[0], 0);
    EXPECT_EQ (p.recordTrackIds[1], 2);
    EXPECT_EQ (p.clipRing.getNumChannels(), 4);
    EXPECT_TRUE (rig.log->contains ("Record tracks: 2 active (T1, T3), ring 4 ch (reallocated)"));

    rig.log->clear();
    // With nothing routed there is still one record track, the first. It needs only 2 channels,
    // but the ring keeps its 4 instead of shrinking, so this log line does not end in
    // "(reallocated)".
    routeTracks (p, 0, 0, 0);
    EXPECT_EQ (p.recordTrackCount, 1);
    EXPECT_EQ (p.recordTrackIds[0], 0);
    EXPECT_EQ (rig.log->lines(), juce::StringArray ("Record tracks: 1 active (none routed), ring 4 ch"));

    // Back to track 1 alone: the routing is what it was, and the ring is big enough anyway.
    rig.log->clear();
    routeTracks (p, 1, 0, 0);
    EXPECT_TRUE (rig.log->lines().isEmpty());
    EXPECT_EQ (p.clipRing.getNumChannels(), 4);

    rig.log->clear();
    routeTracks (p, 0, 0, 0);
    EXPECT_TRUE (rig.log->lines().isEmpty()) << "un-routing a single track changes nothing";
}

// Track count and files are fixed for the length of a take. During it setSourceTracks() refuses
// and leaves the mask alone, and a mask set directly on the bus is not applied by
// updateRecordTracks(); stopAudioTake() catches up on the deferred routing.
TEST (ProcessorCaptureTest, TheRoutingWaitsForARunningWavTake)
{
    Rig rig (false);
    auto& p = *rig.processor;

    ASSERT_TRUE (p.recorder.startTake (rate, p.getRecordTracks(), p.recordTrackCount));
    EXPECT_FALSE (p.setSourceTracks (SourceBus::desktopSlot, 2));
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::desktopSlot), 1);

    p.sourceBus.setTrackMask (SourceBus::desktopSlot, 2);
    p.updateRecordTracks();
    EXPECT_EQ (p.recordTrackCount, 1) << "deferred";

    p.stopAudioTake();
    // The desktop went to track 2 while another source is still on track 1, hence two tracks.
    EXPECT_EQ (p.recordTrackCount, 2);
    // 0x13 is 16 + 2 + 1. Bit 4 stands for no track and is dropped, so the stored mask is 2 + 1 =
    // 3, and the call still succeeds.
    EXPECT_TRUE (p.setSourceTracks (SourceBus::desktopSlot, 0x13));
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::desktopSlot), 3);
}

TEST (ProcessorCaptureTest, TheBlockCallbackFeedsTheWavTakeAndTheClipRing)
{
    Rig rig (false);
    auto& p = *rig.processor;
    // Routed before the take starts, because a running take would defer the change.
    routeTracks (p, 1 | 2, 0, 0);
    ASSERT_EQ (p.recordTrackCount, 2);

    ASSERT_TRUE (p.recorder.startTake (rate, p.getRecordTracks(), p.recordTrackCount));
    rig.runBlocks (20);
    // The take has to be stopped before its files are read back; only then are they listed as
    // saved.
    p.stopAudioTake();

    auto files = p.recorder.lastSavedFiles();
    ASSERT_EQ (files.size(), 2);

    for (auto& file : files)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the true makes JUCE delete the stream if
        // it cannot be opened as WAV, so it does not leak on either path.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 20 * blockSize);
    }

    // The ring counts sample frames, not single values: 20 * 512 = 10240, although it holds 4
    // channels.
    EXPECT_EQ (p.clipRing.getTotalWritten(), 20 * blockSize);
    EXPECT_FALSE (p.recorder.lastTakeReport().hasGaps());
}

//==============================================================================
TEST (ProcessorCaptureTest, VideoExistsOnlyInTheApplication)
{
    Rig rig (false);
    // With working fakes in place, the refusal below can only come from the processor running as a
    // plug-in. It is a silent one: no error for the editor, and no recorder is created.
    rig.useFakes();

    EXPECT_FALSE (rig.processor->startVideoRecording (fakeWindowHandle(), 0));
    juce::String error;
    EXPECT_FALSE (rig.processor->takeVideoError (error));
    EXPECT_EQ (rig.capture.video, nullptr);
}

// Walks through the refusals in the order the processor meets them: no window, no recorder, too
// little disk space. Each leaves one message, which takeVideoError() hands out once.
TEST (ProcessorCaptureTest, VideoRefusalsAreReportedToTheEditor)
{
    Rig rig (true);
    auto& p = *rig.processor;
    juce::String error;

    EXPECT_FALSE (p.startVideoRecording (nullptr, 0));
    ASSERT_TRUE (p.takeVideoError (error));
    EXPECT_EQ (error, "No window to record. Try again once the Tonefold window is on screen.");
    EXPECT_FALSE (p.takeVideoError (error)) << "taken once";

    // A build without a way to record video.
    p.captureBackends.createVideoRecorder = nullptr;
    EXPECT_FALSE (p.startVideoRecording (fakeWindowHandle(), 0));
    ASSERT_TRUE (p.takeVideoError (error));
    EXPECT_EQ (error, "Video recording isn't available on this system.");
    EXPECT_TRUE (rig.log->contains ("Video capture failed: Video recording isn't available on this system."));

    rig.useFakes();
    // Below the floor of 2.0 GB, so the take is refused, and the message asks for the difference:
    // 2.0 - 1.5 = 0.5 GB. Sizes are decimal, so 1'500'000'000 bytes read as 1.5 GB.
    rig.freeBytes = 1'500'000'000;
    EXPECT_FALSE (p.startVideoRecording (fakeWindowHandle(), 0));
    ASSERT_TRUE (p.takeVideoError (error));
    EXPECT_EQ (error, "Not enough disk space to record: only 1.5 GB free. Free up at least 0.5 GB to start recording.");
    EXPECT_TRUE (rig.log->contains ("Video: refused to start -- 1.50 GB free on " + (rig.folder / "videos").getFullPathName()
                                    + ", floor is 2.0 GB."));
    // The recorder is created before the disk is checked, so it exists here but has not been
    // started.
    ASSERT_NE (rig.capture.video, nullptr);
    EXPECT_EQ (rig.capture.video->starts, 0);
    EXPECT_FALSE (p.isVideoTakeActive());
}

TEST (ProcessorCaptureTest, AVideoTakeGetsItsSettingsAndPullsTheRecordTracks)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;

    p.videoRes = 1;
    p.videoFps = 30;
    p.videoMaxSizeMB = 100;
    p.videoTargetSeconds = 60;
    routeTracks (p, 1 | 2, 0, 0);

    // A negative top inset is clamped: the recorder gets 0, not -5.
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), -5));
    ASSERT_NE (rig.capture.video, nullptr);
    EXPECT_TRUE (p.isVideoTakeActive());
    EXPECT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0)) << "a running take is not started twice";
    EXPECT_EQ (rig.capture.video->starts, 1);

    // A reference into the fake, still usable after the stop below because the processor keeps its
    // recorder between takes.
    const auto& s = rig.capture.video->settings;
    EXPECT_EQ (rig.capture.video->lastWindow, fakeWindowHandle());
    EXPECT_EQ (s.targetHeight, 1080);
    EXPECT_EQ (s.topInset, 0);
    EXPECT_EQ (s.fps, 30);
    EXPECT_TRUE (s.withAudio);
    EXPECT_EQ (s.sampleRate, rate);
    EXPECT_EQ (s.audioTracks, 2);
    EXPECT_EQ (s.outputPath.getParentDirectory(), rig.folder / "videos");
    EXPECT_TRUE (s.outputPath.getFileName().startsWith ("Tonefold_"));
    EXPECT_EQ (s.outputPath.getFileExtension(), ".mp4") << "the default format is .mp4 (H.264)";
    EXPECT_FALSE (s.alpha);
    // 97 % of the chosen 100 MB, which leaves 3'000'000 bytes between the recorder's limit and the
    // size the user asked for.
    EXPECT_EQ (s.sizeLimitBytes, 97'000'000);
    // 100 MB over 60 seconds are 800'000'000 / 60 = 13'333'333 bits per second, and 12'266'666 is
    // 92 % of that. Two audio tracks of 128'000 each take 256'000 off, leaving 12'010'666 for the
    // picture.
    EXPECT_EQ (s.videoBitrate, 12'266'666 - 256'000);
    EXPECT_EQ (s.audioBitrate, 128'000);

    // The take's audio: every block of the record tracks, interleaved as 4 channels.
    rig.runBlocks (4);
    // Room for 3000 frames of 4 channels. Filled with ones, unlike the silent blocks fed in.
    std::vector<float> audio (4 * 3000, 1.0f);
    // The pull returns frames, and the 4 here counts blocks, not channels: 4 * 512 = 2048 of the
    // 3000 requested are available. The next pull finds the ring drained, and one without a
    // destination gets nothing.
    EXPECT_EQ (rig.capture.video->audioPull (audio.data(), 3000), 4 * blockSize);
    EXPECT_EQ (rig.capture.video->audioPull (audio.data(), 3000), 0);
    EXPECT_EQ (rig.capture.video->audioPull (nullptr, 3000), 0);

    p.stopVideoRecording();
    // The fake reports its file from within the stop unless told otherwise, so the take is already
    // over here.
    EXPECT_FALSE (p.isVideoTakeActive());
    EXPECT_EQ (p.getLastVideoFile(), s.outputPath);
}

TEST (ProcessorCaptureTest, AnH264TakeFollowsTheChosenContainerWhenTheRecorderCanWriteIt)
{
    struct Case
    {
        int format;
        bool recorderWritesMov;
        const char* extension;
    };

    // Format 0 asks for QuickTime and falls back to .mp4 when the recorder cannot put H.264 into
    // .mov. Format 1 is .mp4 whatever the recorder can do.
    const Case cases[] = { { 0, true, ".mov" }, { 0, false, ".mp4" }, { 1, true, ".mp4" }, { 1, false, ".mp4" } };

    for (const auto& c : cases)
    {
        // A new Rig for each case, because a processor keeps the recorder it once created and
        // would not run the factory again for the next case.
        Rig rig (true);
        rig.useFakes();
        auto& p = *rig.processor;
        useFakeVideoRecorder (rig, [&c] (FakeVideoRecorder& fake) { fake.h264InMov = c.recorderWritesMov; });
        p.videoFormat = c.format;

        ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
        EXPECT_EQ (rig.capture.video->settings.outputPath.getFileExtension(), c.extension)
            << "format " << c.format << ", recorder writes H.264 in .mov: " << c.recorderWritesMov;
        p.stopVideoRecording();
    }
}

TEST (ProcessorCaptureTest, AnH264TakeIsAnMp4FileUntilTheUserChoosesMov)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;
    useFakeVideoRecorder (rig, [] (FakeVideoRecorder& fake) { fake.h264InMov = true; });

    // Untouched settings: the recorder could write QuickTime, the take is MPEG-4 all the same.
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    EXPECT_EQ (rig.capture.video->settings.outputPath.getFileExtension(), ".mp4");
    p.stopVideoRecording();

    // A state saved before the format was ever chosen reads as the default too.
    TonefoldState state;
    // Starts from the other value, so the check below shows that reading an element without the
    // key writes the default 1 and does not just leave the field as it was.
    state.videoFormat = 0;
    const juce::XmlElement withoutKeys ("TonefoldState");
    state.readLeadingKeys (withoutKeys);
    state.readRemainingKeys (withoutKeys);
    EXPECT_EQ (state.videoFormat, 1);
}

// A take has two phases. It is active from the start until onFinished arrives, and saving only
// between the stop and that report. The file becomes the last video file with the report, not with
// the stop.
TEST (ProcessorCaptureTest, AStoppedVideoTakeIsSavingUntilItsReportArrives)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;

    // The file is finished later, off the message thread.
    useFakeVideoRecorder (rig, [] (FakeVideoRecorder& fake) { fake.finishOnStop = false; });

    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    EXPECT_FALSE (p.isVideoTakeSaving());

    p.stopVideoRecording();
    EXPECT_TRUE (p.isVideoTakeActive());
    EXPECT_TRUE (p.isVideoTakeSaving());

    rig.capture.video->onFinished (rig.capture.video->settings.outputPath, true, false);
    EXPECT_FALSE (p.isVideoTakeActive());
    EXPECT_FALSE (p.isVideoTakeSaving());
    EXPECT_EQ (p.getLastVideoFile(), rig.capture.video->settings.outputPath);
}

TEST (ProcessorCaptureTest, ALowDiskOnlyWarnsWhileTheTakeStarts)
{
    Rig rig (true);
    rig.useFakes();
    // Between the two thresholds: above the 2.0 GB floor, so the take starts, but below the
    // recommended 5.2 GB, so a warning is logged.
    rig.freeBytes = 5'100'000'000;

    ASSERT_TRUE (rig.processor->startVideoRecording (fakeWindowHandle(), 0));
    EXPECT_TRUE (rig.log->contains ("Video: starting a take with only 5.1 GB free on " + (rig.folder / "videos").getFullPathName()
                                    + ". 5.2 GB recommended."));
}

TEST (ProcessorCaptureTest, CallbacksOfAnEarlierTakeChangeNothing)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;

    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    // Copies, because the next start gives the recorder callbacks for the new take. These still
    // belong to the first one, like a report that arrives late from another thread.
    auto firstFinished = rig.capture.video->onFinished;
    auto firstError = rig.capture.video->onError;
    // Keeps the stop from reporting by itself, so that endVideoTake() decides how the take ends.
    rig.capture.video->finishOnStop = false;
    rig.endVideoTake (juce::File(), false, false);   // the first take ends without a file

    // Starting drops the result the first take left behind, so any result seen after the two late
    // calls would have come from them.
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    // Saved and stopped at the limit: if the processor took this for the running take, the take
    // would end and the last file, the limit flag and the result would change. Each of these is
    // checked below.
    firstFinished (rig.folder / "old.mp4", true, true);
    firstError ("old failure");

    juce::String error;
    EXPECT_TRUE (p.isVideoTakeActive());
    EXPECT_EQ (p.getLastVideoFile(), juce::File());
    EXPECT_FALSE (p.videoStoppedAtLimit.load());
    EXPECT_FALSE (p.takeVideoError (error));

    TonefoldProcessor::VideoTakeResult result;
    EXPECT_FALSE (p.takeVideoTakeResult (result)) << "an earlier take publishes no result";

    rig.capture.video->onFinished (rig.folder / "new.mp4", true, true);
    EXPECT_FALSE (p.isVideoTakeActive());
    EXPECT_EQ (p.getLastVideoFile(), rig.folder / "new.mp4");
    // Read and cleared in one step, so the limit is noticed once.
    EXPECT_TRUE (p.videoStoppedAtLimit.exchange (false));
    ASSERT_TRUE (p.takeVideoTakeResult (result));
    EXPECT_EQ (result.file, rig.folder / "new.mp4");
}

TEST (ProcessorCaptureTest, ARecorderErrorEndsTheTakeAndReachesTheEditor)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;

    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    // The error ends the take by itself; the test neither stops the recorder nor reports a
    // finished file.
    rig.capture.video->onError ("encoder gave up");

    juce::String error;
    EXPECT_FALSE (p.isVideoTakeActive());
    ASSERT_TRUE (p.takeVideoError (error));
    EXPECT_EQ (error, "encoder gave up");
    EXPECT_TRUE (rig.log->contains ("Video capture failed: encoder gave up"));

    // Set on the recorder of the failed take, and it decides the next start, because the processor
    // uses the same recorder again. The reason then comes from the recorder and reaches the editor
    // unchanged.
    rig.capture.video->startResult = false;
    EXPECT_FALSE (p.startVideoRecording (fakeWindowHandle(), 0));
    EXPECT_FALSE (p.isVideoTakeActive());
    ASSERT_TRUE (p.takeVideoError (error));
    EXPECT_EQ (error, "fake recorder refused");
}

TEST (ProcessorCaptureTest, ADeviceRestartEndsTheTakeAndStopsTheRecorderLater)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;

    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    // Another rate and block size than the Rig's, so the rebuilt ring can be recognised by its
    // 44100 Hz at the end.
    p.prepareToPlay (44100.0, 256);

    juce::String error;
    ASSERT_TRUE (p.takeVideoError (error));
    EXPECT_EQ (error, "Recording stopped mid-take: the audio device restarted, which tears down the capture. Nothing was lost before that point.");
    // The error is there at once, but the stop is only posted as a message. No message has been
    // dispatched yet, so the recorder has not been told.
    EXPECT_EQ (rig.capture.video->stops, 0);

    // The take is stopped on the message thread as a stop by the user is, and ends once its file
    // is finished; only then is the ring its sound thread read rebuilt for the new rate.
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return rig.capture.video->stops > 0; }, 5000));
    EXPECT_EQ (rig.capture.video->stops, 1);
    EXPECT_FALSE (p.isVideoTakeActive());
    EXPECT_EQ (p.videoRing.getSampleRate(), 44100.0);
}

TEST (ProcessorCaptureTest, TeardownStopsARunningVideoTakeAndOutlivesAPendingRestartMessage)
{
    Rig rig (true);
    rig.useFakes();

    ASSERT_TRUE (rig.processor->startVideoRecording (fakeWindowHandle(), 0));
    rig.processor->prepareToPlay (44100.0, 256);   // posts the message that stops the recorder later
    // No message loop has run since the restart, so the posted stop is still waiting when the
    // processor is destroyed below.
    ASSERT_TRUE (rig.processor->startVideoRecording (fakeWindowHandle(), 0));

    rig.processor->releaseResources();
    rig.processor.reset();

    // The order matters: the recorder is stopped before the updater is shut down and before the
    // members are destroyed, so its callbacks do not meet a half-destroyed processor.
    const juce::StringArray expected { "shutdown: processor teardown begin",
                                       "shutdown: stopping video recorder",
                                       "shutdown: auto-updater begin",
                                       "shutdown: auto-updater done",
                                       "shutdown: processor teardown body done (members destruct after this line)" };
    juce::StringArray teardown;

    // Compares only the lines of these three kinds, so other shutdown lines can come and go
    // without breaking the test.
    for (auto& line : rig.log->lines())
        if (line.startsWith ("shutdown: processor") || line.startsWith ("shutdown: stopping")
            || line.startsWith ("shutdown: auto-updater"))
            teardown.add (line);

    EXPECT_EQ (teardown, expected);

    // The device-restart message finds the processor gone and does nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// effectiveAlphaCodec() returns the chosen codec if it is offered, and an offered one if it is
// not: choice 1 with only 3 on offer gives 3. With nothing on offer the choice comes back
// unchanged, so isAlphaVideoAvailable() has to be asked as well.
TEST (ProcessorCaptureTest, AlphaVideoNeedsAnOfferedCodec)
{
    Rig rig (true);
    auto& p = *rig.processor;
    p.videoAlpha = true;
    p.videoAlphaCodec = 1;

    // Without an ffmpeg that offers a codec.
    p.captureBackends.alphaVideoCodecs = [] { return juce::Array<AlphaVideoCodec>(); };
    EXPECT_FALSE (p.isAlphaVideoAvailable());
    EXPECT_EQ (p.effectiveAlphaCodec(), 1);

    // Replacing the function takes effect with the next query, without building the processor
    // again.
    p.captureBackends.alphaVideoCodecs = []
    {
        juce::Array<AlphaVideoCodec> codecs;
        codecs.add ({ 3, "Apple ProRes 4444", {} });
        return codecs;
    };
    EXPECT_TRUE (p.isAlphaVideoAvailable());
    EXPECT_EQ (p.effectiveAlphaCodec(), 3);
    EXPECT_EQ (p.videoFileName().getFileExtension(), ".mov");
    EXPECT_EQ (p.videoBitrate(), 0);
    // 66'250'000 bytes per second are 530 Mbit/s. With alpha the bitrate above is 0, so the
    // estimate cannot be derived from it. The tolerance of 1.0 only absorbs floating-point
    // rounding.
    EXPECT_NEAR (p.estimateVideoByteRate(), 66'250'000.0, 1.0);

    p.captureBackends.alphaVideoCodecs = []
    {
        juce::Array<AlphaVideoCodec> codecs;
        codecs.add ({ 2, "QuickTime Animation (lossless)", {} });
        codecs.add ({ 3, "Apple ProRes 4444", {} });
        return codecs;
    };
    p.videoAlphaCodec = 3;
    EXPECT_EQ (p.effectiveAlphaCodec(), 3);
}

// Uses the real query instead of a fake, so the result depends on the ffmpeg of the machine:
// without both encoders this test fails.
TEST (ProcessorCaptureTest, AlphaCodecsComeFromTheInstalledFfmpegByDefault)
{
    Rig rig (true);
    auto& p = *rig.processor;
    ASSERT_NE (p.captureBackends.alphaVideoCodecs, nullptr);

    // The setup script installs Debian's ffmpeg, which has both encoders.
    const auto codecs = p.captureBackends.alphaVideoCodecs();
    ASSERT_EQ (codecs.size(), 2);
    EXPECT_EQ (codecs[0].id, 2);
    EXPECT_EQ (codecs[1].id, 3);

    p.videoAlpha = true;
    p.videoAlphaCodec = 3;
    EXPECT_TRUE (p.isAlphaVideoAvailable());
    EXPECT_EQ (p.effectiveAlphaCodec(), 3);
}

TEST (ProcessorCaptureTest, TheWindowVideoRecorderIsMadeWhenFfmpegIsThere)
{
    Rig rig (true);
    ASSERT_NE (rig.processor->captureBackends.createVideoRecorder, nullptr);

    // The setup script installs Debian's ffmpeg.
    auto recorder = rig.processor->captureBackends.createVideoRecorder();
    ASSERT_NE (recorder, nullptr);
    // The cast tells the real window recorder from any other implementation of the interface. It
    // is created idle and not started here.
    EXPECT_NE (dynamic_cast<WindowVideoRecorder*> (recorder.get()), nullptr);
    EXPECT_FALSE (recorder->isRecording());
}

// A process without ffmpeg has no window video: the take is refused with the reason in the log.
const tonefold::test::ChildRoutine noFfmpegChild ("noFfmpegForVideo", [] (const juce::String& folder)
{
    // The child process needs a JUCE message manager of its own. Declared first, it is destroyed
    // last, after the processor and the log that depend on JUCE.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dataFolder (folder);
    // Written before the processor is built, so that the path is in force from its first look for
    // ffmpeg.
    dataFolder.getChildFile ("prefs.xml").replaceWithText ("<TonefoldPrefs ffmpegPath=\"/nonexistent/ffmpeg\"/>");

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TonefoldProcessor processor (dataFolder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.videoSaveDir = dataFolder.getChildFile ("videos").getFullPathName();
    LogCapture log;

    juce::String error;
    // The error is fetched only if the start was refused, and its text has to match too. The log
    // then has to name the actual cause, which the editor's message leaves out.
    const auto refused = ! processor.startVideoRecording (fakeWindowHandle(), 0) && processor.takeVideoError (error)
                         && error == "Video recording isn't available on this system.";
    const auto logged = log.contains ("Video: window video needs ffmpeg -- ffmpeg was not found at /nonexistent/ffmpeg "
                                      "(ffmpegPath in the preferences).");
    return refused && logged ? 0 : 1;
});

// The routine is found by its name, so this string has to match the one it was registered with.
// Its return value comes back as the result, with 0 for success.
TEST (ProcessorCaptureTest, WithoutFfmpegThereIsNoWindowVideo)
{
    TempFolder folder;
    EXPECT_EQ (tonefold::test::runChildRoutine ("noFfmpegForVideo", folder.get().getFullPathName()), 0);
}

// A process whose preferences name an ffmpeg that is not there: the search tries that path alone.
const tonefold::test::ChildRoutine preferredFfmpegChild ("preferredFfmpeg", [] (const juce::String& folder)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dataFolder (folder);
    dataFolder.getChildFile ("prefs.xml").replaceWithText ("<TonefoldPrefs ffmpegPath=\"/nonexistent/ffmpeg\"/>");

    TonefoldProcessor processor (dataFolder);
    // A static call that is given no path, so the one from the preferences reached it through
    // state shared by the whole process. In the test process it would leak into the other tests,
    // hence the child.
    const auto info = AlphaVideoEncoder::findFfmpeg();
    // An empty file means that nothing was found: the search did not go on to an ffmpeg installed
    // elsewhere on the machine.
    const auto ok = info.path == juce::File()
                    && info.problem == "ffmpeg was not found at /nonexistent/ffmpeg (ffmpegPath in the preferences)."
                    && processor.captureBackends.alphaVideoCodecs().isEmpty();
    return ok ? 0 : 1;
});

TEST (ProcessorCaptureTest, TheFfmpegPathOfThePreferencesIsTheOnlyOneTried)
{
    TempFolder folder;
    EXPECT_EQ (tonefold::test::runChildRoutine ("preferredFfmpeg", folder.get().getFullPathName()), 0);
}

//==============================================================================
TEST (ProcessorCaptureTest, LiveOutputStartsOnceAndOnlyInTheApplication)
{
    juce::String error;

    {
        Rig plugin (false);
        // The fakes would support live output, so the refusal comes from being a plug-in.
        plugin.useFakes();
        EXPECT_FALSE (plugin.processor->isLiveOutputAvailable());
        EXPECT_FALSE (plugin.processor->startLiveOutput (nullptr, 0, error));
        EXPECT_EQ (error, "Live output is not available in this build.");
    }

    Rig rig (true);
    auto& p = *rig.processor;
    EXPECT_FALSE (p.startLiveOutput (nullptr, 0, error));
    EXPECT_EQ (error, "Live output is not available in this build.");

    // Claims support while the platform's own factory still returns no output, which leads to the
    // second error: supported, but not created.
    p.captureBackends.isLiveOutputSupported = [] { return true; };
    EXPECT_FALSE (p.startLiveOutput (nullptr, 0, error));
    EXPECT_EQ (error, "Could not create the PipeWire output.");

    rig.useFakes();
    // Out of range, and clamped to 2 on the way to the output.
    p.syphonAlphaMode = 7;
    EXPECT_TRUE (p.startLiveOutput (fakeWindowHandle(), 12, error));
    // A second start while the output runs succeeds without starting it again, so the count below
    // stays at 1.
    EXPECT_TRUE (p.startLiveOutput (fakeWindowHandle(), 12, error));
    EXPECT_EQ (rig.capture.live->starts, 1);
    EXPECT_EQ (rig.capture.live->senderName, "Tonefold");
    EXPECT_EQ (rig.capture.live->alphaMode, 2);
    EXPECT_EQ (rig.capture.live->topInset, 12);

    p.stopLiveOutput();
    EXPECT_FALSE (rig.capture.live->running);
}

TEST (ProcessorCaptureTest, TheRunningQueryAndTheTopInsetReachTheLiveOutput)
{
    Rig rig (true);
    auto& p = *rig.processor;
    juce::String error;

    // Nothing to ask or to tell before an output exists.
    EXPECT_FALSE (p.isLiveOutputRunning());
    p.setLiveOutputTopInset (30);

    rig.useFakes();
    ASSERT_TRUE (p.startLiveOutput (fakeWindowHandle(), 12, error));
    EXPECT_TRUE (p.isLiveOutputRunning());
    p.setLiveOutputTopInset (30);
    EXPECT_EQ (rig.capture.live->topInset, 30);
    // Only the call made while the output exists arrives. The earlier one is not kept and
    // replayed, and the inset of 12 came with the start itself.
    EXPECT_EQ (rig.capture.live->topInsetCalls, 1);

    p.stopLiveOutput();
    EXPECT_FALSE (p.isLiveOutputRunning());
}

TEST (ProcessorCaptureTest, EveryVideoTakePublishesItsOwnResultOnce)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;
    TonefoldProcessor::VideoTakeResult result;

    EXPECT_FALSE (p.takeVideoTakeResult (result)) << "no take yet";

    // A take that saves its file at the size limit.
    p.videoMaxSizeMB = 100;
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    // Read while the take runs, to be compared with the id its result carries.
    const auto firstId = p.getVideoTakeId();
    rig.capture.video->finishOnStop = false;
    rig.endVideoTake (rig.folder / "first.mov", true, true);

    ASSERT_TRUE (p.takeVideoTakeResult (result));
    EXPECT_EQ (result.takeId, firstId);
    EXPECT_EQ (result.file, rig.folder / "first.mov");
    // Limit flag and size limit travel with the result, so the editor can describe this take even
    // after the settings have changed.
    EXPECT_TRUE (result.stoppedAtLimit);
    EXPECT_EQ (result.sizeLimitMB, 100);
    EXPECT_FALSE (p.takeVideoTakeResult (result)) << "taken once";

    // The next take ends without a file: its result names none, though the last file stays.
    p.videoMaxSizeMB = 0;
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    const auto secondId = p.getVideoTakeId();
    EXPECT_NE (secondId, firstId);
    // Reported as not saved but at the limit: the result drops both the file name and the limit
    // flag.
    rig.endVideoTake (rig.folder / "second.mov", false, true);

    ASSERT_TRUE (p.takeVideoTakeResult (result));
    EXPECT_EQ (result.takeId, secondId);
    EXPECT_EQ (result.file, juce::File());
    EXPECT_FALSE (result.stoppedAtLimit) << "a take that saved nothing did not stop at a limit";
    EXPECT_EQ (result.sizeLimitMB, 0);
    // The last file is the last one that was saved, whereas a result speaks for its own take only.
    EXPECT_EQ (p.getLastVideoFile(), rig.folder / "first.mov");

    // A result nobody took is dropped when the next take starts.
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    rig.endVideoTake (rig.folder / "third.mov", true, false);
    ASSERT_TRUE (p.startVideoRecording (fakeWindowHandle(), 0));
    EXPECT_FALSE (p.takeVideoTakeResult (result));
}

TEST (ProcessorCaptureTest, OnThisPlatformTheLiveOutputIsNotAvailable)
{
    // The platform's entries are there and ask the texture-sharing kit, which Linux lacks.
    const auto backends = TonefoldProcessor::defaultCaptureBackends();
    ASSERT_NE (backends.isLiveOutputSupported, nullptr);
    ASSERT_NE (backends.createLiveOutput, nullptr);
    EXPECT_FALSE (backends.isLiveOutputSupported());
    EXPECT_EQ (backends.createLiveOutput(), nullptr);

    Rig rig (true);
    juce::String error;
    EXPECT_FALSE (rig.processor->isLiveOutputAvailable());
    EXPECT_FALSE (rig.processor->startLiveOutput (fakeWindowHandle(), 0, error));
    EXPECT_EQ (error, "Live output is not available in this build.");
    // Stopping is allowed when no output was ever created.
    rig.processor->stopLiveOutput();
}

// Runs the real TextureSharingOutput over a fake frame source and sender kit, to check the path
// from the processor to a published picture: the sender registers on start, a frame passes
// through, and the name is gone after the stop.
TEST (ProcessorCaptureTest, TheProcessorPublishesThroughTheTextureSharingOutput)
{
    // Shared, because the output owns the layers it creates while the test still has to feed
    // frames and look at the published picture.
    auto source = std::make_shared<FakeWindowFrameSource>();
    auto kit = std::make_shared<FakeTextureSenderKit>();
    LiveOutputLayers layers;
    layers.createFrameSource = [source] { return std::make_unique<FakeFrameSourceHandle> (source); };
    layers.createDevice = [] { return std::make_unique<CpuTextureDevice>(); };
    layers.kit = kit;

    Rig rig (true);
    auto& p = *rig.processor;
    p.captureBackends.isLiveOutputSupported = [] { return true; };
    p.captureBackends.createLiveOutput = [layers] { return std::make_unique<TextureSharingOutput> (layers); };
    // The output registers under the processor's "Tonefold" with a suffix for this mode.
    p.syphonAlphaMode = 1;

    juce::String error;
    ASSERT_TRUE (p.startLiveOutput (fakeWindowHandle(), 0, error)) << error;
    EXPECT_EQ (kit->registeredNames(), juce::StringArray { "Tonefold Premultiplied" });
    // The top byte ff makes the colour fully opaque, so premultiplying leaves it as it is and the
    // pixel at the centre, 640 of 1280 by 360 of 720, can be compared directly.
    EXPECT_TRUE (source->deliverFilled (1280, 720, 0xff204060u, 1280, 720));
    EXPECT_EQ (kit->lastPicture (1).pixelAt (640, 360), 0xff204060u);
    EXPECT_TRUE (rig.log->contains ("PipeWire: first frame published as \"Tonefold Premultiplied\" (1280x720)."));

    p.stopLiveOutput();
    EXPECT_TRUE (kit->registeredNames().isEmpty());
    EXPECT_TRUE (rig.log->contains ("PipeWire: stopped after 1 frames."));
}

TEST (ProcessorCaptureTest, DesktopCaptureFeedsSlotOneAndAsksForPermissionWhenRefused)
{
    {
        Rig plugin (false);
        plugin.useFakes();
        plugin.processor->setDesktopCaptureEnabled (true);
        EXPECT_TRUE (plugin.log->contains ("Desktop capture unavailable (not Standalone, or the OS backend reports unsupported)."));
        EXPECT_EQ (plugin.desktop, nullptr);
        EXPECT_FALSE (plugin.processor->sourceBus.isEnabled (SourceBus::desktopSlot));
    }

    Rig rig (true);
    auto& p = *rig.processor;
    int code = 0;

    // A build without a desktop back-end.
    p.captureBackends.createDesktopCapture = nullptr;
    p.setDesktopCaptureEnabled (true);
    EXPECT_TRUE (rig.log->contains ("Desktop capture: backend could not be created."));

    rig.useFakes();
    p.captureBackends.createDesktopCapture = [&rig]
    {
        auto fake = std::make_unique<FakeDesktopCapture>();
        fake->startResult = false;
        rig.desktop = fake.get();
        return std::unique_ptr<DesktopAudioCapture> (std::move (fake));
    };

    p.setDesktopCaptureEnabled (true);
    EXPECT_FALSE (p.isDesktopCaptureEnabled());
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::desktopSlot));
    EXPECT_TRUE (rig.log->contains ("Desktop capture: start() refused (permission denied, or no capturable output device)."));
    ASSERT_TRUE (p.takePermissionRequest (code));
    // 2 is the request for desktop capture; the microphone uses 1. Like the messages, it is handed
    // out once.
    EXPECT_EQ (code, 2);
    EXPECT_FALSE (p.takePermissionRequest (code));

    // Set on the fake that just refused: the processor kept it and starts it again. One refused
    // and one successful start make the 2 counted below, and the third enabling adds none.
    rig.desktop->startResult = true;
    p.setDesktopCaptureEnabled (true);
    EXPECT_TRUE (p.isDesktopCaptureEnabled());
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::desktopSlot));
    p.setDesktopCaptureEnabled (true);
    EXPECT_EQ (rig.desktop->starts, 2) << "a running capture only has its slot enabled again";

    // A failure on the capture thread asks once; a waiting request is not replaced.
    EXPECT_EQ (p.requestPermission (1), 0);
    rig.desktop->onError ("device lost");
    EXPECT_TRUE (rig.log->contains ("Desktop capture failed: device lost"));
    ASSERT_TRUE (p.takePermissionRequest (code));
    // Still the microphone's 1, which was waiting first; the desktop's own request for 2 was
    // discarded.
    EXPECT_EQ (code, 1);

    p.setDesktopCaptureEnabled (false);
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::desktopSlot));
    EXPECT_FALSE (rig.desktop->running);
    EXPECT_FALSE (p.isDesktopCaptureEnabled());
}

TEST (ProcessorCaptureTest, RunningDesktopCaptureDelaysTheOwnSoundByAtLeastTwentyMilliseconds)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;
    const auto length = p.getDelayLineLength();

    struct Case { int syncMs; int expected; };
    // One block of 512, plus 20 ms = 960 samples, plus the sync offset: 1472 for 0 ms, and 1472 +
    // 480 = 1952 for 10 ms.
    for (const auto& c : { Case { 0, 512 + 960 }, Case { 10, 512 + 960 + 480 } })
    {
        SCOPED_TRACE (c.syncMs);
        p.captureSyncMs = c.syncMs;
        p.setDesktopCaptureEnabled (true);
        ASSERT_TRUE (p.isDesktopCaptureEnabled());
        // The delay is worked out in the block callback, so blocks have to run before it can be
        // read.
        rig.runBlocks (2);
        EXPECT_EQ (p.getLastCaptureDelay(), c.expected);
        EXPECT_EQ (c.expected, TonefoldProcessor::computeCaptureDelay (c.syncMs, blockSize, rate, 0.02, length));
    }

    // A capture source without the desktop capture gets one block and the sync offset only.
    p.setDesktopCaptureEnabled (false);
    p.captureSyncMs = 0;
    // The slot is switched on by hand while the capture is off, so the extra 960 samples do not
    // apply and 512 + 0 remain.
    p.sourceBus.setEnabled (SourceBus::desktopSlot, true);
    rig.runBlocks (1);
    EXPECT_EQ (p.getLastCaptureDelay(), blockSize);
    p.sourceBus.setEnabled (SourceBus::desktopSlot, false);
}

TEST (ProcessorCaptureTest, ADeviceRestartRestartsTheDesktopCapture)
{
    Rig rig (true);
    rig.useFakes();
    auto& p = *rig.processor;

    p.setDesktopCaptureEnabled (true);
    // The restart stops the capture once and starts the same object again, so the starts go from 1
    // to 2 and the slot is back on.
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (rig.desktop->stops, 1);
    EXPECT_EQ (rig.desktop->starts, 2);
    EXPECT_TRUE (p.isDesktopCaptureEnabled());
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::desktopSlot));
}

TEST (ProcessorCaptureTest, ADeviceRestartReopensTheSavedAudioInputOnceItIsBack)
{
    Rig rig (true);
    auto& p = *rig.processor;
    auto type = std::make_unique<FakeAudioDeviceType> ("Fake", juce::StringArray { "Mic A" });
    // The device manager takes ownership of the type below; this pointer lets the test plug
    // devices in and make opening fail later.
    auto* fakeType = type.get();
    p.inputTap.getDeviceManager().addAudioDeviceType (std::move (type));

    // The saved microphone is unplugged: the default input stands in for it.
    p.setAudioInputDevice ("Mic B");
    p.openAudioInput (true);
    ASSERT_TRUE (p.inputTap.isOpen());
    ASSERT_NE (p.inputTap.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (p.inputTap.getDeviceManager().getCurrentAudioDevice()->getName(), "Mic A");
    juce::String notice;
    // Also empties the notice, so the check at the end sees only what the restart adds.
    EXPECT_TRUE (p.takeInputNotice (notice));

    // It is plugged in again; the next device restart opens it.
    fakeType->inputNames.add ("Mic B");
    // The restart looks for the saved name again, not for the device that was open. "Mic B" is
    // found now, so it replaces "Mic A" and there is nothing to notify the user about.
    p.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (p.inputTap.isOpen());
    EXPECT_EQ (p.inputTap.getDeviceManager().getCurrentAudioDevice()->getName(), "Mic B");
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::inputSlot));
    EXPECT_FALSE (p.takeInputNotice (notice));
}

TEST (ProcessorCaptureTest, TheInputSlotIsOffWhileTheTapOpensAndStaysOffWithoutAnOpenTap)
{
    Rig rig (true);
    auto& p = *rig.processor;
    auto type = std::make_unique<FakeAudioDeviceType> ("Fake", juce::StringArray { "Mic A", "Mic B" });
    auto* fakeType = type.get();

    // Opening resets the slot, which the block callback must not be mixing at that moment.
    std::vector<bool> slotOnWhileOpening;
    // Called as a device opens, and records whether the slot was on at that very moment. A check
    // afterwards could not show it, as the slot is on again by then.
    fakeType->log->onOpen = [&] (const juce::String&) { slotOnWhileOpening.push_back (p.sourceBus.isEnabled (SourceBus::inputSlot)); };
    p.inputTap.getDeviceManager().addAudioDeviceType (std::move (type));

    p.setAudioInputDevice ("Mic A");
    p.openAudioInput (true);
    ASSERT_TRUE (p.inputTap.isOpen());
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::inputSlot));

    // With the tap open, choosing another microphone switches to it right away, without another
    // openAudioInput().
    p.setAudioInputDevice ("Mic B");
    ASSERT_TRUE (p.inputTap.isOpen());
    EXPECT_EQ (p.inputTap.getDeviceManager().getCurrentAudioDevice()->getName(), "Mic B");
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::inputSlot));
    ASSERT_EQ (slotOnWhileOpening.size(), 2u);
    EXPECT_FALSE (slotOnWhileOpening[0]);
    EXPECT_FALSE (slotOnWhileOpening[1]) << "switching microphones reset the slot while it was being mixed";

    // A device restart closes the tap; when it cannot reopen, the slot stays off, so the own
    // sound is not delayed for a source that has no writer.
    fakeType->openError = "the device is busy";
    p.prepareToPlay (rate, blockSize);
    EXPECT_FALSE (p.inputTap.isOpen());
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::inputSlot));
    rig.runBlocks (4);
    // -1 means that no capture delay is applied. Had the slot stayed on, the delay would be at
    // least one block of 512.
    EXPECT_EQ (p.getLastCaptureDelay(), -1);
}

TEST (ProcessorCaptureTest, TheAudioInputIsLeftAloneInThePlugin)
{
    Rig rig (false);
    // A saved device name alone must not make the plug-in open an input: nothing is opened, logged
    // or asked for.
    rig.processor->inputDevice = "Some Mic";
    rig.processor->openAudioInput (true);
    EXPECT_FALSE (rig.processor->inputTap.isOpen());
    EXPECT_TRUE (rig.log->lines().isEmpty());

    int code = 0;
    EXPECT_FALSE (rig.processor->takePermissionRequest (code));
}

TEST (ProcessorCaptureTest, AMissingInputFallsBackOrAsksForTheMicrophone)
{
    Rig rig (true);
    auto& p = *rig.processor;
    // A name no real device should have, so the fallback runs on whatever audio hardware the test
    // machine offers.
    p.inputDevice = "Tonefold Test Mic That Is Not There";
    p.openAudioInput (true);

    EXPECT_TRUE (rig.log->contains ("Audio input: \"Tonefold Test Mic That Is Not There\" is not connected -- falling back to the "
                                    "system default for now (the saved choice is kept)."));
    EXPECT_EQ (p.inputDevice.get(), "Tonefold Test Mic That Is Not There");

    // Which branch follows depends on whether this machine has a default input at all.
    juce::String notice;
    int code = 0;

    if (p.inputTap.isOpen())
    {
        ASSERT_TRUE (p.takeInputNotice (notice));
        EXPECT_EQ (notice, "Tonefold Test Mic That Is Not There isn't connected. Using the system default");
        EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::inputSlot));
    }
    else
    {
        ASSERT_TRUE (p.takePermissionRequest (code));
        EXPECT_EQ (code, 1);
        // Only the start of the line is compared, because the reason after the colon comes from
        // the audio system and differs between machines.
        auto logged = false;

        for (auto& line : rig.log->lines())
            logged = logged || line.startsWith ("Audio input: could not open device \"Tonefold Test Mic That Is Not There\": ");

        EXPECT_TRUE (logged);
    }

    // Closing switches the slot off as well, so the mix does not wait for a source without a
    // writer.
    p.openAudioInput (false);
    EXPECT_FALSE (p.inputTap.isOpen());
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::inputSlot));
}

TEST (ProcessorCaptureTest, DesktopAudioComesFromTheLoopbackCapture)
{
    const auto backends = TonefoldProcessor::defaultCaptureBackends();
    ASSERT_NE (backends.createDesktopCapture, nullptr);

    const auto capture = backends.createDesktopCapture();
    EXPECT_NE (dynamic_cast<LoopbackDesktopCapture*> (capture.get()), nullptr);
    EXPECT_FALSE (capture->isRunning()) << "made idle; it opens nothing until started";
}
