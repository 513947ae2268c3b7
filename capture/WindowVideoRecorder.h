#pragma once

#include "capture/VideoCaptureGeometry.h"
#include "capture/VideoRecorder.h"
#include "capture/WindowVideoLayers.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Films the program's main window with the sound it plays into one file: an MP4 with H.264 and
    one AAC track per record track through the media sink writer, or with alpha, a QuickTime file
    through the transparent-video encoder. One recorder serves any number of takes in turn.

    Threads: start, stop, destruction and every callback it posts run on the message thread. stop
    only ends the pictures; the take is finished (ffmpeg drained and waited for) on a thread of
    its own, whose finished report arrives when the file is done. Frames arrive on the frame
    source's worker; the take's audio moves on its own thread, and a keepalive thread (transparent
    takes) and a size-limit thread (takes with a limit) run beside. */
class WindowVideoRecorder final : public VideoRecorder
{
public:
    explicit WindowVideoRecorder (WindowVideoLayers layers = WindowVideoLayers::platform());

    /** Finishes a running take, waiting for it (its report is posted), and releases everything. */
    ~WindowVideoRecorder() override;

    bool start (juce::ComponentPeer* window,
                const VideoTakeSettings& settings,
                AudioPull audioPull,
                ErrorCallback onError,
                FinishedCallback onFinished) override;

    void stop() override;
    bool isRecording() const override;
    bool isPullingAudio() const override;

    /** How long finishing a stopped take may take, 30 s unless a test shortens it: past it, an
        ffmpeg that stopped taking input is ended and what it wrote is kept. */
    void setFinishTimeLimit (int milliseconds) noexcept   { finishLimitMs = milliseconds; }

    /** The media sink writer picks the container from the file's extension, with the same H.264
        and AAC streams in either. */
    bool canWriteH264InMov() const override { return true; }

    /** What a take that ended without a complete file reports before its finished report. */
    static constexpr const char* unsavedTakeText
        = "The video could not be saved completely; the file may be incomplete or missing.";

    /** What a take that failed after some of it was written reports instead: that part plays. */
    static constexpr const char* keptPartText
        = "The video could not be saved completely; the part recorded before the failure was kept.";

    /** Frames of interleaved audio moved at a time. */
    static constexpr int audioBlockFrames = 4096;

private:
    bool fail (const juce::String& message);
    bool setupCapture();
    bool setUpSinkStreams();
    void finish (bool force);
    void beginStop();
    void finishTake (bool wasRecording, bool wasStarting);
    void watchFinishDeadline();
    void joinFinisher();
    void stopOnWriterFailure();
    void post (std::function<void()> message);

    void onFrameArrived (const WindowFrameSource::Frame& frame);
    const juce::uint8* cropFrom (const WindowFrameSource::Frame& frame, int& rowPitch);
    void writeSinkFrame (const juce::uint8* pixels, int rowPitch, juce::int64 time);
    void writeAlphaFrame (const juce::uint8* pixels, int rowPitch, juce::int64 time);
    void noteAlphaFrameWritten(); // under frameLock, after a frame went into the encoder

    void audioLoop();
    void sendAudioToSink (const float* interleaved, int frames, juce::int64 framesBefore, double rate);
    void keepaliveLoop();
    void sizeWatchLoop (int take);

    /** The high-resolution clock in 100-nanosecond units. */
    static juce::int64 now();
    static juce::int64 ticksToUnits (juce::int64 ticks);

    WindowVideoLayers layers;

    // The take, set by start on the message thread before any other thread of the take runs.
    juce::ComponentPeer* window = nullptr;
    VideoTakeSettings settings;
    int trackCount = 1;
    int framesPerSecond = 60;
    double audioRate = 48000.0;
    AudioPull audioPull;
    ErrorCallback onError;
    FinishedCallback onFinished;
    int takeNumber = 0; // posted stops of an earlier take find another number

    // What films and writes the take.
    FfmpegInfo ffmpeg;
    std::unique_ptr<WindowFrameSource> frameSource;
    std::unique_ptr<MediaSinkWriter> sinkWriter;
    std::unique_ptr<AlphaVideoEncoder> encoder;
    int videoStream = 0;
    std::vector<int> audioStreams; // per track, in track order

    VideoCaptureGeometry geometry;

    // Timing, in 100-nanosecond units of the high-resolution clock.
    juce::int64 startTime = -1;                 // the first frame's time; frame handler only
    std::atomic<juce::int64> firstFrameTime { 0 }; // published with the first frame
    std::atomic<juce::int64> stopTime { 0 };       // when the take was stopped; 0 while it runs
    juce::int64 lastWriteTime = 0;              // transparent takes; under frameLock
    juce::int64 pictureEnd = 0;                 // where the frames handed on end, after the first frame; under frameLock
    std::atomic<juce::int64> finalPictureEnd { -1 }; // pictureEnd once the last frame has gone; -1 until then

    // Frames: the crop of a frame smaller than the take's, and the last frame sent to the encoder.
    std::vector<juce::uint8> cropBuffer;
    std::vector<juce::uint8> lastFrame; // rows packed, cropWidth x 4 bytes each
    std::vector<juce::int16> sinkPcm;   // one track's block as 16-bit stereo; audio thread only
    juce::int64 framesArrived = 0, keepaliveFrames = 0; // under frameLock
    std::atomic<juce::int64> framesWritten { 0 }, writeFailures { 0 };

    // Writes the sink refused (H.264 takes) and audio blocks lost on either path.
    std::atomic<juce::int64> lostVideoFrames { 0 }, lostAudioBlocks { 0 };

    std::atomic<bool> recording { false }, starting { false }, stopping { false };
    std::atomic<bool> audioRunning { false }, watchRunning { false }, keepaliveRunning { false };
    std::atomic<bool> sizeLimitHit { false }, firstFrameSeen { false };
    std::atomic<bool> pictureMoving { false }; // a frame for a later slot than the first reached the sink
    std::atomic<bool> finalizing { false };
    std::atomic<bool> audioComplete { false }; // the sound reached the stop (a silent tail: the picture's end)
    std::atomic<bool> writerFailed { false };  // a stop for a failed writer was posted
    std::atomic<bool> soundThreadAlive { false }; // the take's sound thread may still call the pull
    bool finished = false;     // under frameLock
    bool alphaMode = false;    // set by start before frames flow
    bool throttleHeld = false; // message thread

    /** True while the recorder exists; posted stops hold a share of it. */
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    std::mutex frameLock; // the encoder's video pipe, the frame buffers, finished and the frame counters

    // Wakes the keepalive and size-limit threads when they are told to end.
    std::mutex wakeLock;
    std::condition_variable wake;

    // Ends a finish that ffmpeg holds up past the time limit.
    int finishLimitMs = 30000;
    std::mutex deadlineLock;
    std::condition_variable deadlineWake;
    bool finishDone = false; // under deadlineLock

    std::thread audioThread, watchThread, keepaliveThread;
    std::thread finisher; // finishes a stopped take; joined by the next start and the destructor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowVideoRecorder)
};
