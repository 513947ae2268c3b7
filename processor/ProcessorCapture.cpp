/*
 * Routes record tracks, runs window video takes, publishes the live output, and opens desktop
 * audio and the audio input. Platform objects come from the factories in CaptureBackends and are
 * created at first use. The rings and the track list are changed here only while processing is
 * suspended, and routing changes wait for running audio and video takes. During a video take the
 * block callback fills videoRing, the recorder's audio thread drains it through videoPull, and the
 * recorder's report ends the take. Results, notices and permission requests wait behind flags
 * until a take method collects them.
 */
#include "processor/TonefoldProcessor.h"

#include "capture/AlphaVideoEncoder.h"
#include "capture/LoopbackDesktopCapture.h"
#include "capture/TextureSharingOutput.h"
#include "capture/ThreadedCameraCapture.h"
#include "capture/WindowVideoRecorder.h"

#include "processor/StandaloneHooks.h"
#include "log/Log.h"
#include "processor/VideoTakeRules.h"
#include "platform/PulseLoopbackEndpoint.h"
#include "platform/V4l2CameraBackend.h"

namespace
{
// A backend set may leave out its codec entry, which counts as having no codecs.
juce::Array<AlphaVideoCodec> availableAlphaCodecs (const CaptureBackends& backends)
{
    return backends.alphaVideoCodecs != nullptr ? backends.alphaVideoCodecs() : juce::Array<AlphaVideoCodec>();
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

// Each entry is a function that runs only when called, so building the set opens no device and
// looks for no ffmpeg. The methods below test an entry for null before they call it.
CaptureBackends TonefoldProcessor::defaultCaptureBackends()
{
    CaptureBackends backends;
    backends.alphaVideoCodecs = [] { return alphaVideoCodecs(); };

    // Window video is written by ffmpeg: without one there is no recorder.
    backends.createVideoRecorder = []() -> std::unique_ptr<VideoRecorder>
    {
        const auto ffmpeg = AlphaVideoEncoder::findFfmpeg();

        // A null recorder leaves videoRecorder empty, so the next startVideoRecording runs this
        // search again.
        if (ffmpeg.path == juce::File())
        {
            logLine ("Video: window video needs ffmpeg -- " + ffmpeg.problem);
            return nullptr;
        }

        return std::make_unique<WindowVideoRecorder>();
    };

    // Cameras through V4L2; without any the widget says that no camera was found.
    backends.createCameraCapture = []() -> std::unique_ptr<CameraCapture>
    {
        return std::make_unique<ThreadedCameraCapture> (std::make_unique<V4l2CameraBackend>());
    };

    // Listing uses a backend of its own that lasts for this call, so no camera capture object is
    // needed.
    backends.listCameraDevices = []
    {
        V4l2CameraBackend cameras;
        return ThreadedCameraCapture::listDevices (cameras);
    };

    // The live output publishes through the platform's picture-sharing kit; while its service is
    // not running, both entries say so and the options tell why.
    backends.isLiveOutputSupported = [] { return TextureSharingOutput::isSupported(); };
    backends.createLiveOutput = [] { return TextureSharingOutput::create(); };

    // Desktop audio is the PulseAudio monitor of the default sink.
    backends.createDesktopCapture = []() -> std::unique_ptr<DesktopAudioCapture>
    {
        return std::make_unique<LoopbackDesktopCapture> (std::make_unique<platform::PulseLoopbackEndpoint>());
    };

    return backends;
}

//==============================================================================
// Record tracks

juce::Array<int> TonefoldProcessor::getRecordTracks() const
{
    // Bit t of a slot's mask routes that slot to track t, and the tracks in use are the union over
    // the slots. Masks 0001 and 0100 give 0101, so the ids are 0 and 2, in ascending order.
    auto mask = 0;

    for (int slot = 0; slot < SourceBus::numSlots; ++slot)
        mask |= sourceBus.getTrackMask (slot);

    juce::Array<int> ids;

    for (int t = 0; t < 4; ++t)
        if ((mask >> t) & 1)
            ids.add (t);

    return ids;
}

// Brings the track list and clipRing in line with the routing masks. The block callback reads
// recordTrackIds and recordTrackCount without a lock, so both change only while processing is
// suspended.
void TonefoldProcessor::updateRecordTracks()
{
    // The routing must not change under a running take; it is applied when the take ends.
    if (recorder.isTakeRunning() || videoTakeActive.load())
    {
        recordTracksPending = true;
        return;
    }

    recordTracksPending = false;

    const auto ids = getRecordTracks();
    // With nothing routed one track is still counted, so the ring keeps at least two channels in
    // use.
    const auto count = juce::jmax (1, ids.size());

    auto unchanged = count == recordTrackCount;

    for (int i = 0; i < ids.size() && unchanged; ++i)
        unchanged = ids[i] == recordTrackIds[(size_t) i];

    // Both paths below reset or replace clipRing, so an unchanged routing returns before either.
    if (unchanged)
        return;

    AudioRingStorage fresh;
    // The ring needs two channels per track: three tracks need 6. A ring that is already wide
    // enough is kept and only reset. Allocation comes before processing is suspended, which keeps
    // the silent gap short.
    const auto reallocate = clipRing.getNumChannels() < 2 * count && preparedSampleRate > 0.0;

    if (reallocate)
        fresh = AudioRing::allocate (preparedSampleRate, 60.0, 2 * count);

    // Declared outside the suspended stretch, so the storage swapIn hands back is freed when the
    // method returns, after processing has resumed.
    AudioRingStorage previous;
    suspendProcessing (true);

    if (reallocate)
        previous = clipRing.swapIn (std::move (fresh), preparedSampleRate);
    else
        clipRing.reset();

    // Unused entries get 0, which is a valid track index.
    for (int i = 0; i < 4; ++i)
        recordTrackIds[(size_t) i] = i < ids.size() ? ids[i] : 0;

    recordTrackCount = count;
    suspendProcessing (false);

    juce::StringArray names;

    for (auto id : ids)
        names.add ("T" + juce::String (id + 1));

    logLine ("Record tracks: " + juce::String (count) + " active ("
             + (names.isEmpty() ? juce::String ("none routed") : names.joinIntoString (", ")) + "), ring "
             + juce::String (clipRing.getNumChannels()) + " ch" + (reallocate ? " (reallocated)" : ""));
}

// Sets the record tracks a source feeds. Only the low four bits count, so 0x15 is stored as 0x5.
// While an audio or video take runs it changes nothing and returns false; a slot out of range
// changes no mask but still returns true.
bool TonefoldProcessor::setSourceTracks (int slot, int mask)
{
    if (recorder.isTakeRunning() || videoTakeActive.load())
        return false;

    if (juce::isPositiveAndBelow (slot, SourceBus::numSlots) && sourceBus.getTrackMask (slot) != (mask & 0xF))
        sourceBus.setTrackMask (slot, mask & 0xF);

    updateRecordTracks();
    return true;
}

void TonefoldProcessor::stopAudioTake()
{
    recorder.stopTake();

    // A routing change put off by updateRecordTracks is applied once neither kind of take is
    // running. If a video take goes on, it stays pending.
    if (recordTracksPending && ! recorder.isTakeRunning() && ! videoTakeActive.load())
        updateRecordTracks();
}

//==============================================================================
// Window video

bool TonefoldProcessor::isAlphaVideoAvailable() const
{
    return videoAlpha && ! availableAlphaCodecs (captureBackends).isEmpty();
}

// Picks the saved codec when this system offers it, otherwise the first one offered. The saved
// choice is not overwritten, and with no codecs at all it is returned as it is.
int TonefoldProcessor::effectiveAlphaCodec() const
{
    const auto codecs = availableAlphaCodecs (captureBackends);

    for (auto& codec : codecs)
        if (codec.id == videoAlphaCodec)
            return videoAlphaCodec;

    return codecs.isEmpty() ? videoAlphaCodec : codecs.getReference (0).id;
}

juce::File TonefoldProcessor::getVideoFolder() const
{
    const auto chosen = videoSaveDir.get();

    // juce::File expects an absolute path, so an empty or relative setting falls back to the
    // movies folder.
    if (chosen.isNotEmpty() && juce::File::isAbsolutePath (chosen))
        return juce::File (chosen);

    return juce::File::getSpecialLocation (juce::File::userMoviesDirectory).getChildFile ("Tonefold");
}

juce::File TonefoldProcessor::videoFileName() const
{
    // This counts as false until a recorder exists, which is why startVideoRecording creates the
    // recorder before it asks for the file name.
    const auto movH264 = videoRecorder != nullptr && videoRecorder->canWriteH264InMov();
    return videotake::videoFileName (getVideoFolder(), videoFormat, isAlphaVideoAvailable(), movH264);
}

int TonefoldProcessor::videoBitrate() const
{
    return videotake::videoBitrate (videoMaxSizeMB, videoTargetSeconds, recordTrackCount, isAlphaVideoAvailable());
}

double TonefoldProcessor::estimateVideoByteRate() const
{
    return videotake::estimateVideoByteRate (videoRes, videoFps, isAlphaVideoAvailable(), videoBitrate());
}

// Reports a failure found before a take begins. The text is written under the lock before the flag
// is raised, so whoever sees the flag finds the message.
void TonefoldProcessor::reportVideoFailure (const juce::String& text)
{
    logLine ("Video capture failed: " + text);

    {
        const juce::ScopedLock sl (videoLock);
        videoError = text;
    }

    videoErrorKeepsFile = false;
    videoErrorPending = true;
}

bool TonefoldProcessor::takeVideoError (juce::String& text)
{
    // exchange hands a report to one caller; a second call before the next failure returns false
    // and leaves text alone.
    if (! videoErrorPending.exchange (false))
        return false;

    const juce::ScopedLock sl (videoLock);
    text = videoError;
    return true;
}

juce::File TonefoldProcessor::getLastVideoFile() const
{
    // The recorder's finished report writes this file under the same lock, so the copy is made
    // while it is held.
    const juce::ScopedLock sl (videoLock);
    return lastVideoFile;
}

bool TonefoldProcessor::takeVideoTakeResult (VideoTakeResult& result)
{
    // The same one-time handover as in takeVideoError: result is untouched when nothing is
    // waiting.
    if (! videoTakeResultPending.exchange (false))
        return false;

    const juce::ScopedLock sl (videoLock);
    result = videoTakeResult;
    return true;
}

// Starts a window take, in the application only. The recorder must exist before the file name is
// chosen, the disk check comes before the take is marked active, and that mark is set before the
// recorder starts. True also means that a take was already running.
bool TonefoldProcessor::startVideoRecording (juce::ComponentPeer* window, int topInset)
{
    if (! isStandalone())
        return false;

    if (videoTakeActive.load())
        return true;

    // A ring left for the old rate by a device restart is rebuilt before a new take reads it.
    swapVideoRingWhenIdle();

    if (window == nullptr)
    {
        reportVideoFailure ("No window to record. Try again once the Tonefold window is on screen.");
        return false;
    }

    if (videoRecorder == nullptr && captureBackends.createVideoRecorder != nullptr)
        videoRecorder = captureBackends.createVideoRecorder();

    if (videoRecorder == nullptr)
    {
        reportVideoFailure ("Video recording isn't available on this system.");
        return false;
    }

    const auto alpha = isAlphaVideoAvailable();
    // The size limit applies only to takes without alpha. Without a budget, the limit and both
    // bitrates are passed as 0.
    const auto budget = videoMaxSizeMB > 0 && ! alpha;

    VideoTakeSettings settings;
    settings.targetHeight = videoRes == 1 ? 1080 : videoRes == 2 ? 720 : 0;
    settings.topInset = juce::jmax (0, topInset);
    settings.fps = videoFps == 30 ? 30 : 60;
    settings.withAudio = true;
    settings.sampleRate = preparedSampleRate;
    settings.audioTracks = juce::jmax (1, recordTrackCount);
    settings.outputPath = videoFileName();
    settings.alpha = alpha;
    settings.alphaCodec = effectiveAlphaCodec();
    settings.sizeLimitBytes = budget ? videotake::sizeLimitBytes (videoMaxSizeMB, alpha) : 0;
    settings.videoBitrate = budget ? videoBitrate() : 0;
    settings.audioBitrate = budget ? 128'000 : 0;

    // Counts stereo tracks, not single channels: videoPull doubles it, so 3 tracks are pulled as 6
    // channels. It matches settings.audioTracks, and updateRecordTracks leaves the routing alone
    // during the take.
    videoChannels = juce::jmax (1, recordTrackCount);
    videoStoppedAtLimit = false;

    const auto folder = settings.outputPath.getParentDirectory();
    // The budget gives bits per second directly, while the estimate is in bytes and is multiplied
    // by 8: 1,000,000 bytes become 8,000,000 bits.
    const auto bitsPerSecond = budget ? (double) videoBitrate() : estimateVideoByteRate() * 8.0;
    const auto gate = videotake::checkDiskSpace (freeDiskSpace != nullptr ? freeDiskSpace (folder) : 0,
                                                 folder.getFullPathName(), bitsPerSecond);

    if (gate.refused)
    {
        reportVideoFailure (gate.userText);
        logLine (gate.logText);
        return false;
    }

    if (gate.logText.isNotEmpty())
        logLine (gate.logText);

    // The take's audio starts now.
    videoReadCursor = videoRing.getTotalWritten();
    // Reports left by an earlier take are dropped before this one can make its own.
    videoErrorPending = false;
    videoTakeResultPending = false;
    videoTakeSaving = false;
    videoTakeActive = true;
    // The number identifies this take, so a late report from an earlier one is ignored by the
    // checks below.
    const auto takeId = ++videoTakeId;
    const auto sizeLimitMB = budget ? videoMaxSizeMB : 0;
    // The callbacks hold a weak pointer and touch members only when the flag still exists and is
    // true, since a report may come after the processor has gone.
    std::weak_ptr<std::atomic<bool>> alive = aliveFlag;

    auto onError = [this, alive, takeId] (const juce::String& text)
    {
        auto flag = alive.lock();

        if (flag == nullptr || ! flag->load())
            return;

        // Done before the take number is checked, because a waiting ring rebuild is due whichever
        // take reports.
        swapVideoRingWhenIdle();

        if (takeId != videoTakeId.load())
            return;

        logLine ("Video capture failed: " + text);

        {
            const juce::ScopedLock sl (videoLock);
            videoError = text;
        }

        videoErrorKeepsFile = false;
        videoErrorPending = true;
        videoTakeSaving = false;
        // Cleared last, after the message and its flag are in place, so whoever sees the take end
        // also finds the reason.
        videoTakeActive = false;
    };

    auto onFinished = [this, alive, takeId, sizeLimitMB] (const juce::File& file, bool saved, bool stoppedAtLimit)
    {
        auto flag = alive.lock();

        if (flag == nullptr || ! flag->load())
            return;

        // The take's sound thread has ended: a ring a device restart left waiting is rebuilt.
        swapVideoRingWhenIdle();

        if (takeId != videoTakeId.load())
            return;

        {
            const juce::ScopedLock sl (videoLock);

            if (saved)
                lastVideoFile = file;

            // This take's own result: a take that saved nothing names no file, so the previous
            // take's file is never announced again.
            videoTakeResult = { takeId, saved ? file : juce::File(), saved && stoppedAtLimit, sizeLimitMB };
        }

        // Published before the take counts as ended, so whoever sees the end finds the result.
        videoTakeResultPending = true;

        if (saved && stoppedAtLimit)
            videoStoppedAtLimit = true;

        videoTakeSaving = false;
        videoTakeActive = false;
    };

    const auto started = videoRecorder->start (window, settings,
                                               [this] (float* destination, int frames) { return videoPull (destination, frames); },
                                               std::move (onError), std::move (onFinished));
    // A refused start takes back the active mark set above, which would otherwise keep the track
    // routing locked.
    videoTakeActive = started;
    return started;
}

void TonefoldProcessor::stopVideoRecording()
{
    if (videoRecorder != nullptr)
    {
        // The recorder finishes the file on its own thread; the take stays active until its
        // report arrives.
        const auto wasRecording = videoRecorder->isRecording();
        videoRecorder->stop();
        // The active flag is read after stop: if the report has already ended the take, saving
        // must stay false, as no later report of this take would clear it.
        videoTakeSaving = wasRecording && videoTakeActive.load();
    }
    else
    {
        videoTakeActive = false;
    }

    // A take still being finished counts as active, so a waiting routing change stays pending
    // here.
    if (recordTracksPending && ! recorder.isTakeRunning() && ! videoTakeActive.load())
        updateRecordTracks();
}

// Rebuilds videoRing for the current sample rate when a swap is waiting. It holds off while the
// recorder pulls audio, because videoPull reads the ring on another thread and suspendProcessing
// stops only the block callback.
void TonefoldProcessor::swapVideoRingWhenIdle()
{
    if (! videoRingSwapPending || (videoRecorder != nullptr && videoRecorder->isPullingAudio()))
        return;

    videoRingSwapPending = false;

    // The negated comparison also turns away NaN, which a test for <= 0 would let through.
    if (! (preparedSampleRate > 0.0))
        return;

    // Eight channels cover four stereo tracks, the most a block writes, so a routing change never
    // needs a wider ring. As with clipRing, allocation and release stay outside the suspended
    // stretch.
    auto fresh = AudioRing::allocate (preparedSampleRate, 2.0, 8);
    suspendProcessing (true);
    auto previous = videoRing.swapIn (std::move (fresh), preparedSampleRate);
    suspendProcessing (false);
    juce::ignoreUnused (previous);
}

// Fills destination with interleaved frames and returns how many the ring delivered. destination
// must have room for frames times twice the track count.
int TonefoldProcessor::videoPull (float* destination, int frames)
{
    // The video recorder's audio thread; it is the ring's only cursor reader.
    if (destination == nullptr || frames <= 0)
        return 0;

    const auto channels = 2 * juce::jmax (1, videoChannels);

    // The scratch buffers only grow, so later requests of the same size or smaller reuse them
    // without allocating.
    if ((int) videoPullScratch.size() < channels)
        videoPullScratch.resize ((size_t) channels);

    videoPullPointers.resize ((size_t) channels);

    for (int c = 0; c < channels; ++c)
    {
        auto& scratch = videoPullScratch[(size_t) c];

        if ((int) scratch.size() < frames)
            scratch.resize ((size_t) frames);

        // Taken anew at each call, because resizing a scratch buffer can move its data.
        videoPullPointers[(size_t) c] = scratch.data();
    }

    const auto before = videoReadCursor;
    const auto read = videoRing.readFrom (videoReadCursor, videoPullPointers.data(), channels, frames);
    // The cursor passes over lost frames as well as delivered ones. If it advances by 5000 and 480
    // frames come back, 4520 were dropped.
    const auto skipped = (videoReadCursor - before) - read;

    if (skipped > 0)
        logLine ("Video: audio ring overran -- dropped " + juce::String ((juce::int64) skipped)
                 + " frames; this take's audio will drift early.");

    // Interleaves the separate channels: with 4 channels, frame 2 of channel 1 lands at 2 * 4 + 1
    // = 9.
    for (int i = 0; i < read; ++i)
        for (int c = 0; c < channels; ++c)
            destination[i * channels + c] = videoPullScratch[(size_t) c][(size_t) i];

    return read;
}

//==============================================================================
// Live output, desktop audio and the audio input

bool TonefoldProcessor::isLiveOutputAvailable() const
{
    return isStandalone() && captureBackends.isLiveOutputSupported != nullptr && captureBackends.isLiveOutputSupported();
}

juce::String TonefoldProcessor::getLiveOutputUnavailableText() const
{
    // Text comes back only when the application has a support check and that check says no;
    // otherwise the string is empty.
    if (! isStandalone() || captureBackends.isLiveOutputSupported == nullptr || isLiveOutputAvailable())
        return {};

    return LiveOutput::unsupportedText;
}

// Creates the output at the first call and keeps it for later starts. If it is already running,
// true is returned and the window and inset passed in are not applied.
bool TonefoldProcessor::startLiveOutput (juce::ComponentPeer* window, int topInset, juce::String& error)
{
    if (! isLiveOutputAvailable())
    {
        error = "Live output is not available in this build.";
        return false;
    }

    if (liveOutput == nullptr && captureBackends.createLiveOutput != nullptr)
        liveOutput = captureBackends.createLiveOutput();

    if (liveOutput == nullptr)
    {
        error = "Could not create the " + juce::String (LiveOutput::backendName) + " output.";
        return false;
    }

    if (liveOutput->isRunning())
        return true;

    return liveOutput->start (window, topInset, LiveOutput::senderBaseName, juce::jlimit (0, 2, syphonAlphaMode), error);
}

bool TonefoldProcessor::isAnyTakeRecording() const noexcept
{
    return recorder.isTakeRunning() || isVideoTakeActive() || midiRecorder.isRecording();
}

void TonefoldProcessor::stopLiveOutput()
{
    if (liveOutput != nullptr)
        liveOutput->stop();
}

bool TonefoldProcessor::isLiveOutputRunning() const
{
    return liveOutput != nullptr && liveOutput->isRunning();
}

void TonefoldProcessor::setLiveOutputTopInset (int px)
{
    if (liveOutput != nullptr)
        liveOutput->setTopInset (px);
}

// Turning the source off works in any wrapper, turning it on only in the application. The capture
// object is kept after a stop and reused by the next start.
void TonefoldProcessor::setDesktopCaptureEnabled (bool on)
{
    if (! on)
    {
        // The slot is disabled first, so the mix is told to leave it before the capture stops
        // filling it.
        sourceBus.setEnabled (SourceBus::desktopSlot, false);

        if (desktopCapture != nullptr)
            desktopCapture->stop();

        // While this flag is set, currentCaptureDelay counts at least 20 ms of extra latency for
        // the program's own sound.
        desktopCaptureEnabled = false;
        return;
    }

    if (! isStandalone())
    {
        logLine ("Desktop capture unavailable (not Standalone, or the OS backend reports unsupported).");
        return;
    }

    if (desktopCapture == nullptr && captureBackends.createDesktopCapture != nullptr)
        desktopCapture = captureBackends.createDesktopCapture();

    if (desktopCapture == nullptr)
    {
        logLine ("Desktop capture: backend could not be created.");
        return;
    }

    if (! desktopCapture->isRunning())
    {
        sourceBus.resetSlot (SourceBus::desktopSlot);

        // The callbacks run on the capture thread, which the capture object joins before the
        // source bus goes.
        const auto started = desktopCapture->start (
            [this] (const float* const* channels, int numChannels, int numFrames, double sampleRate)
            {
                sourceBus.write (SourceBus::desktopSlot, channels, numChannels, numFrames, sampleRate);
            },
            [] (double, int) {},
            [this] (const juce::String& text)
            {
                logLine ("Desktop capture failed: " + text);
                requestPermission (2);
            });

        if (! started)
        {
            desktopCaptureEnabled = false;
            sourceBus.setEnabled (SourceBus::desktopSlot, false);
            logLine ("Desktop capture: start() refused (permission denied, or no capturable output device).");
            requestPermission (2);
            return;
        }
    }

    // Set only once a capture is running, so a refused start neither delays the program's own
    // sound nor enables the slot.
    desktopCaptureEnabled = true;
    sourceBus.setEnabled (SourceBus::desktopSlot, true);
}

void TonefoldProcessor::setAudioInputDevice (const juce::String& name)
{
    // The name is stored even while the input is closed, for the next openAudioInput; an open
    // input is reopened at once.
    inputDevice = name;

    if (inputTap.isOpen())
        openAudioInput (true);
}

// Opens or closes the device behind the input slot. When the chosen device is absent the system
// default stands in, and inputDevice keeps the saved name, so a later opening tries that device
// again.
void TonefoldProcessor::openAudioInput (bool on)
{
    if (! on)
    {
        sourceBus.setEnabled (SourceBus::inputSlot, false);
        inputTap.close();
        return;
    }

    if (! isStandalone())
        return;

    // Opening resets the slot, which may only happen while the block callback leaves it alone:
    // it is disabled first and enabled again only once a device is open.
    sourceBus.setEnabled (SourceBus::inputSlot, false);

    const auto wanted = inputDevice.get();

    if (wanted.isNotEmpty() && ! inputTap.isDeviceAvailable (wanted))
    {
        logLine ("Audio input: " + quoted (wanted)
                 + " is not connected -- falling back to the system default for now (the saved choice is kept).");

        // An empty name asks for the system default. If that fails too, control falls through to
        // the attempt with the wanted name, whose failure is logged below.
        if (inputTap.open ({}))
        {
            sourceBus.setEnabled (SourceBus::inputSlot, true);
            const auto opened = inputTap.getOpenedName();
            inputNotice = wanted + " isn't connected. Using " + (opened.isNotEmpty() ? opened : juce::String ("the system default"));
            // Raised after the text is in place, because takeInputNotice reads the text as soon as
            // it sees the flag.
            inputNoticePending = true;
            return;
        }
    }

    if (inputTap.open (wanted))
    {
        sourceBus.setEnabled (SourceBus::inputSlot, true);
        return;
    }

    juce::String output;

    // Either pointer may be null; the output name then stays empty and no device conflict is
    // reported.
    if (auto* manager = standaloneDeviceManager())
        if (auto* device = manager->getCurrentAudioDevice())
            output = device->getName();

    logLine ("Audio input: could not open device " + quoted (wanted.isNotEmpty() ? wanted : juce::String ("<system default>"))
             + ": " + inputTap.getLastError() + " [output device currently open: " + quoted (output) + "]");

    // A matching name means a device conflict, so no permission is requested. When the system
    // default was wanted the name is empty and cannot match.
    if (output.isNotEmpty() && output == wanted)
        logLine ("Audio input: that is the SAME device the synth is playing through. A duplex driver (ASIO) cannot be "
                 "opened twice in one process, so this is a device conflict, NOT a microphone permission problem.");
    else
        requestPermission (1);
}

// Keeps the first request until it is collected. Returns 0 when code was stored, otherwise the
// code already waiting: with 1 waiting, a request for 2 returns 1 and is dropped.
int TonefoldProcessor::requestPermission (int code)
{
    auto expected = 0;
    permissionRequest.compare_exchange_strong (expected, code);
    return expected;
}

bool TonefoldProcessor::takePermissionRequest (int& code)
{
    // Reading and clearing in one step delivers a request once. As 0 means that nothing waits, it
    // cannot serve as a code.
    const auto waiting = permissionRequest.exchange (0);

    if (waiting == 0)
        return false;

    code = waiting;
    return true;
}

bool TonefoldProcessor::takeInputNotice (juce::String& text)
{
    // A notice is handed out once; text is left alone when none is waiting.
    if (! inputNoticePending.exchange (false))
        return false;

    text = inputNotice;
    return true;
}
