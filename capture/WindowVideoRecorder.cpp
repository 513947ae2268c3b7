#include "capture/WindowVideoRecorder.h"

#include "log/Log.h"
#include "platform/CrashSignals.h"
#include "platform/MovieFile.h"
#include "platform/PowerThrottling.h"

#include <chrono>
#include <thread>

namespace
{
constexpr juce::int64 unitsPerSecond = 10'000'000; // the take's clock counts 100-nanosecond units

/** Whether this ffmpeg can write an H.264 take with AAC tracks. */
bool writesH264 (const FfmpegInfo& info)
{
    return info.path != juce::File() && info.hasLibx264 && info.hasAac;
}
} // namespace

WindowVideoRecorder::WindowVideoRecorder (WindowVideoLayers l) : layers (std::move (l))
{
}

WindowVideoRecorder::~WindowVideoRecorder()
{
    alive->store (false);
    joinFinisher();
    finish (true);
}

bool WindowVideoRecorder::isRecording() const
{
    return recording.load();
}

bool WindowVideoRecorder::isPullingAudio() const
{
    return soundThreadAlive.load();
}

void WindowVideoRecorder::stop()
{
    const auto wasRecording = recording.exchange (false);
    const auto wasStarting = starting.exchange (false);

    if (! wasRecording && ! wasStarting)
        return;

    // The pictures end now; draining ffmpeg and waiting for it may take seconds, which the
    // message thread does not wait for.
    beginStop();
    joinFinisher();
    finisher = std::thread ([this, wasRecording, wasStarting]
    {
        platform::ensureAlternateSignalStack();
        finishTake (wasRecording, wasStarting);
    });
}

void WindowVideoRecorder::joinFinisher()
{
    if (finisher.joinable())
        finisher.join();
}

void WindowVideoRecorder::stopOnWriterFailure()
{
    if (writerFailed.exchange (true))
        return;

    // What was written so far stays playable; recording on into a writer that is gone would lose
    // everything after this, so the take ends here.
    post ([this, stillHere = alive, take = takeNumber]
    {
        if (stillHere->load() && take == takeNumber)
            stop();
    });
}

juce::int64 WindowVideoRecorder::ticksToUnits (juce::int64 ticks)
{
    const auto perSecond = juce::Time::getHighResolutionTicksPerSecond();
    return (ticks / perSecond) * unitsPerSecond + (ticks % perSecond) * unitsPerSecond / perSecond;
}

juce::int64 WindowVideoRecorder::now()
{
    return ticksToUnits (juce::Time::getHighResolutionTicks());
}

void WindowVideoRecorder::post (std::function<void()> message)
{
    juce::MessageManager::callAsync (std::move (message));
}

//==============================================================================
bool WindowVideoRecorder::start (juce::ComponentPeer* peer, const VideoTakeSettings& s, AudioPull pull,
                                 ErrorCallback error, FinishedCallback finishedCallback)
{
    // The caller never starts a take over a running one.
    jassert (! recording.load() && ! starting.load());

    if (peer == nullptr)
        return false;

    // The previous take's finishing has posted its report already; only its end is left.
    joinFinisher();

    window = peer;
    audioPull = std::move (pull);
    onError = std::move (error);
    onFinished = std::move (finishedCallback);
    settings = s;

    stopping = false;
    stopTime = 0;
    finalizing = false;
    audioComplete = false;
    writerFailed = false;
    sizeLimitHit = false;
    firstFrameSeen = false;
    pictureMoving = false;
    firstFrameTime = 0;
    startTime = -1;
    videoStream = 0;
    audioStreams.clear();
    trackCount = juce::jmax (1, settings.audioTracks);
    framesPerSecond = settings.fps > 0 ? settings.fps : 60;
    audioRate = settings.sampleRate > 0.0 ? settings.sampleRate : 48000.0;
    ffmpeg = {};
    sinkWriter.reset();
    encoder.reset();
    framesArrived = 0;
    framesWritten = 0;
    writeFailures = 0;
    keepaliveFrames = 0;
    lostVideoFrames = 0;
    lostAudioBlocks = 0;
    lastFrame.clear();
    cropBuffer.clear();
    lastWriteTime = 0;
    pictureEnd = 0;
    finalPictureEnd = -1;
    finished = false;
    alphaMode = false;
    ++takeNumber;
    starting = true;

    if (settings.alpha)
    {
        ffmpeg = layers.ffmpeg();

        if (! AlphaVideoEncoder::isAvailable (ffmpeg))
            return fail ("Alpha video: " + AlphaVideoEncoder::ffmpegProblem (ffmpeg));

        if (! AlphaVideoEncoder::canEncode (settings.alphaCodec, ffmpeg))
            return fail ("Alpha video: the bundled ffmpeg cannot encode the selected codec (id "
                         + juce::String (settings.alphaCodec) + "). Pick another in Settings > Recording > Video.");

        alphaMode = true;
    }

    // The frame source of an earlier take goes; every take gets its own.
    frameSource.reset();
    frameSource = layers.createFrameSource != nullptr ? layers.createFrameSource() : nullptr;

    if (frameSource != nullptr && ! frameSource->isSupported())
        return fail ("Window capture isn't supported on this version of Linux.");

    PowerThrottleGuard::acquire();
    throttleHeld = true;

    if (frameSource == nullptr)
        return fail ("Could not create the graphics device.");

    if (! alphaMode)
    {
        ffmpeg = layers.ffmpeg();

        if (! writesH264 (ffmpeg))
        {
            logLine ("Video: H.264 takes need ffmpeg with its libx264 and aac encoders"
                     + (ffmpeg.problem.isNotEmpty() ? " -- " + ffmpeg.problem : juce::String()));
            return fail ("Could not start the media engine.");
        }

        sinkWriter = layers.createSinkWriter != nullptr ? layers.createSinkWriter (ffmpeg) : nullptr;

        if (sinkWriter == nullptr)
            return fail ("Could not create the video device manager.");

        if (! sinkWriter->create (settings.outputPath))
            return fail ("Could not create the video file.");
    }

    if (! setupCapture())
        return false;

    if (alphaMode)
    {
        keepaliveRunning = true;
        keepaliveThread = std::thread ([this] { keepaliveLoop(); });
    }

    if (settings.withAudio && audioPull != nullptr)
    {
        audioRunning = true;
        soundThreadAlive = true;
        audioThread = std::thread ([this] { audioLoop(); });
    }

    if (settings.sizeLimitBytes > 0)
    {
        watchRunning = true;
        watchThread = std::thread ([this, take = takeNumber] { sizeWatchLoop (take); });
    }

    recording = true;
    return true;
}

bool WindowVideoRecorder::fail (const juce::String& message)
{
    post ([callback = onError, message]
    {
        if (callback != nullptr)
            callback (message);
    });

    finish (false);
    return false;
}

//==============================================================================
void WindowVideoRecorder::finish (bool force)
{
    const auto wasRecording = recording.exchange (false);
    const auto wasStarting = starting.exchange (false);

    if (! wasRecording && ! wasStarting && ! force)
        return;

    beginStop();
    finishTake (wasRecording, wasStarting);
}

void WindowVideoRecorder::beginStop()
{
    stopTime = now();
    stopping = true;

    // A first frame still waiting for ffmpeg to open the video pipe would hold the frame lock for
    // up to ten seconds: no frame has reached ffmpeg, so nothing is lost by ending the wait.
    if (encoder != nullptr && framesWritten.load() == 0)
        encoder->cancelIo();

    if (frameSource != nullptr)
        frameSource->haltFrames();
}

void WindowVideoRecorder::watchFinishDeadline()
{
    std::unique_lock<std::mutex> lock (deadlineLock);

    if (deadlineWake.wait_for (lock, std::chrono::milliseconds (finishLimitMs), [this] { return finishDone; }))
        return;

    // ffmpeg has stopped taking input (it hangs, or the system stopped it): every write waiting
    // for it is let go and it is ended, so the take ends with what reached the file.
    logLine ("Video: the take could not be finished within " + juce::String (finishLimitMs / 1000.0, 1)
             + " s -- ffmpeg stopped taking input; ending it and keeping what was written.");

    if (sinkWriter != nullptr)
        sinkWriter->abandon();

    if (encoder != nullptr)
        encoder->abandon();
}

void WindowVideoRecorder::finishTake (bool wasRecording, bool wasStarting)
{
    const auto stoppedAt = stopTime.load();

    // The writers stay until the deadline's watch has ended: it may abandon them meanwhile.
    {
        const std::lock_guard<std::mutex> sl (deadlineLock);
        finishDone = false;
    }

    std::thread deadline ([this] { watchFinishDeadline(); });

    // Frames stop before the audio: a frame handler can be waiting for ffmpeg, which reads no
    // picture until every audio input has given it its first samples.
    if (frameSource != nullptr)
        frameSource->stop();

    const auto alphaLogged = alphaMode && (wasRecording || wasStarting);

    if (alphaLogged)
    {
        const auto elapsed = startTime >= 1 ? (double) (now() - startTime) / (double) unitsPerSecond : 0.0;
        const auto written = framesWritten.load();
        logLine ("Alpha video: take finished; " + juce::String (framesArrived) + " frames arrived from WGC, "
                 + juce::String (written) + " written to ffmpeg over " + juce::String (elapsed, 2) + "s ("
                 + juce::String (elapsed > 0.0 ? (double) written / elapsed : 0.0, 1) + " fps written, "
                 + juce::String (elapsed > 0.0 ? (double) framesArrived / elapsed : 0.0, 1) + " fps arrived), "
                 + juce::String (writeFailures.load()) + " write failures");
    }

    {
        const std::lock_guard<std::mutex> sl (wakeLock);
        keepaliveRunning = false;
        watchRunning = false;
    }

    wake.notify_all();

    if (keepaliveThread.joinable())
        keepaliveThread.join();

    {
        const std::lock_guard<std::mutex> sl (frameLock);

        // A non-empty last frame went through the video pipe, so the pipe is open.
        if (encoder != nullptr && ! lastFrame.empty() && encoder->writeVideoFrame (lastFrame.data(), geometry.cropWidth * 4))
        {
            ++framesWritten;
            noteAlphaFrameWritten();
        }

        if (alphaLogged)
            logLine ("Alpha video: " + juce::String (keepaliveFrames) + " keepalive frames sent while the canvas was idle");

        finished = true;

        // Frames on their way when the stop came can take the picture past the stop time.
        if (firstFrameSeen.load())
            finalPictureEnd = juce::jmax (pictureEnd, stoppedAt - firstFrameTime.load());
    }

    // The sound runs on to the stop, or made up with silence where none came to the end of the
    // picture; a writer that takes no more is not waited for long.
    for (const auto deadline = now() + 30'000'000; audioRunning.load() && firstFrameSeen.load() && ! audioComplete.load()
                                                   && ! writerFailed.load() && now() < deadline;)
        std::this_thread::sleep_for (std::chrono::milliseconds (4));

    audioRunning = false;

    if (encoder != nullptr)
        encoder->cancelIo();

    if (audioThread.joinable())
        audioThread.join();

    soundThreadAlive = false;

    if (watchThread.joinable())
        watchThread.join();

    if (throttleHeld)
    {
        throttleHeld = false;
        PowerThrottleGuard::release();
    }

    frameSource.reset();

    auto ok = false;

    if (encoder != nullptr)
        ok = encoder->finish();

    if (sinkWriter != nullptr && ! finalizing.exchange (true))
    {
        // When the last frames could not be taken in time (ffmpeg was behind), the last picture
        // stands in for them: the picture lasts as long as the take and its sound.
        if (startTime >= 0)
            sinkWriter->extendVideoTo (stoppedAt - startTime);

        ok = sinkWriter->finalize();
    }

    {
        const std::lock_guard<std::mutex> sl (deadlineLock);
        finishDone = true;
    }

    deadlineWake.notify_all();
    deadline.join();

    encoder.reset();
    sinkWriter.reset();

    const auto lostFrames = alphaMode ? writeFailures.load() : lostVideoFrames.load();
    const auto lostBlocks = lostAudioBlocks.load();

    if (wasRecording && (lostFrames > 0 || lostBlocks > 0))
    {
        logLine ("Video: " + juce::String (lostFrames) + " video frames and " + juce::String (lostBlocks)
                 + " audio blocks could not be written.");
        ok = false;
    }

    // A complete take becomes one ordinary file; written in pieces, it plays as it is otherwise.
    if (ok && layers.finishMovie != nullptr)
        layers.finishMovie (ffmpeg, settings.outputPath);

    if (wasRecording && ok)
        logLine ("Video: take saved: " + settings.outputPath.getFileName());

    if (wasRecording)
    {
        if (! ok)
            post ([callback = onError, text = juce::String (moviefile::holdsMedia (settings.outputPath) ? keptPartText : unsavedTakeText)]
            {
                if (callback != nullptr)
                    callback (text);
            });

        if (onFinished != nullptr)
            post ([callback = onFinished, file = settings.outputPath, ok, limit = sizeLimitHit.load()]
            {
                callback (file, ok, limit);
            });
    }
}
