#pragma once

#include "capture/AlphaEncoderConfig.h"
#include "capture/AlphaVideoCodec.h"
#include "capture/FfmpegInfo.h"
#include "platform/ProcessAndPipes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** Encodes one transparent video take with the external ffmpeg program: ffmpeg reads raw BGRA
    frames from one pipe and raw float audio from one pipe per track, and writes the file.

    Threads: start, finish and destruction on the message thread; writeVideoFrame on the frame
    threads, never two at once (the caller's frame lock); writeAudio and isAudioPipeConnected on
    one audio thread; cancelIo from anywhere. */
class AlphaVideoEncoder final
{
public:
    /** What the encoder runs on; tests put fakes and short waits here. */
    struct Environment
    {
        std::optional<FfmpegInfo> ffmpeg; // none: the process's own (findFfmpeg)
        std::function<std::unique_ptr<ProcessAndPipes>()> makeProcess; // none: the platform's
        int pipeWaitMs = 10000; // how long a write waits for ffmpeg to open its pipe
        int exitWaitMs = 30000; // how long finish waits for ffmpeg before ending it
        int killWaitMs = 5000;  // and after ending it
    };

    AlphaVideoEncoder();
    explicit AlphaVideoEncoder (Environment environment);

    /** Cancels pending writes and runs finish. */
    ~AlphaVideoEncoder();

    //==============================================================================
    /** The process's ffmpeg: searched and asked for its encoders on the first call (which waits for
        that), the same answer afterwards. Any thread. */
    static FfmpegInfo findFfmpeg();

    /** The "ffmpegPath" preference. Counts only when given before the first search. */
    static void setFfmpegPathPreference (const juce::String& path);

    /** ffmpeg was found and has qtrle or prores_ks. */
    static bool isAvailable (const FfmpegInfo& info = findFfmpeg());

    /** Codec 2 with qtrle, or codec 3 with prores_ks; false for any other id. */
    static bool canEncode (int codecId, const FfmpegInfo& info = findFfmpeg());

    static juce::String ffmpegProblem (const FfmpegInfo& info = findFfmpeg());

    //==============================================================================
    /** Starts ffmpeg on fresh pipes. False with the reason in error. */
    bool start (const AlphaEncoderConfig& config, juce::String& error);

    /** One frame: input width x height BGRA pixels, rows top to bottom, rowPitch bytes apart. Waits
        up to ten seconds for ffmpeg to open the video pipe. After a failure every later frame is
        refused at once. */
    bool writeVideoFrame (const void* topLeftPixel, int rowPitch);

    /** Interleaved samples of one track (index from 0). After a failure every later block of every
        track is refused. */
    bool writeAudio (int track, const float* samples, int frames);

    /** Whether ffmpeg has opened this track's pipe, without waiting; false when not running or
        cancelled. */
    bool isAudioPipeConnected (int track);

    /** Ends every wait and write in progress; later ones fail at once. */
    void cancelIo();

    /** For an ffmpeg that stopped taking input: cancelIo, then ends ffmpeg; finish then keeps
        what it wrote. From any thread while the encoder exists. */
    void abandon();

    /** Closes the inputs, waits for ffmpeg (ending it after the wait) and says whether the file
        was made. The log is deleted; the output file never is. */
    bool finish();

private:
    bool waitForPipe (int index, int timeoutMs);
    juce::String takeLogSummary();
    void discardProcess();

    Environment environment;
    AlphaEncoderConfig config;
    std::unique_ptr<ProcessAndPipes> process;
    bool hasProcessOrPipes = false;
    bool spawned = false;
    juce::File logPath;

    std::atomic<bool> running { false };
    std::atomic<bool> videoBroken { false };
    std::atomic<bool> audioBroken { false };
    std::atomic<bool> cancelled { false };

    std::vector<juce::uint8> packBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlphaVideoEncoder)
};

/** The alpha codecs the given ffmpeg can write, in id order; empty when it offers none. */
juce::Array<AlphaVideoCodec> alphaVideoCodecs (const FfmpegInfo& info = AlphaVideoEncoder::findFfmpeg());
