#pragma once

#include "platform/ProcessAndPipes.h"

#include <functional>
#include <memory>

/** Writes one movie file: an H.264 video stream from BGRA frames and one AAC stream per audio
    track from 16-bit PCM. Streams are added and configured before begin; stream 0 is the video,
    the audio streams follow in the order they were added.

    Samples carry a time and a duration in 100-nanosecond units from the start of the clip. The
    picture is written at a constant frame rate: each frame lands on the slot its time names, a
    slot no frame reached repeats the picture before it, and a later frame for a slot replaces the
    earlier one. Audio blocks keep their times too, so picture and sound share one clock.

    Threads: everything up to begin, and finalize, on one owner thread; video frames from one thread
    and each audio stream's blocks from one thread each, all stopped before finalize. */
class MediaSinkWriter
{
public:
    static constexpr juce::int64 ticksPerSecond = 10'000'000;

    virtual ~MediaSinkWriter() = default;

    /** Targets the file; its folder must exist. The container follows the extension: QuickTime
        for ".mov", MPEG-4 for anything else. */
    virtual bool create (const juce::File& output) = 0;

    /** The H.264 stream: its size in pixels (even numbers), frame rate and average bit rate
        (0 or less: the encoder's own choice). The stream's index, or -1. */
    virtual int addVideoStream (int width, int height, int framesPerSecond, int bitsPerSecond) = 0;

    /** The size of the BGRA frames that go in; they are scaled when it differs from the stream's. */
    virtual bool setVideoInput (int stream, int width, int height) = 0;

    /** One AAC stream: sample rate, channels and average bit rate. The stream's index, or -1. */
    virtual int addAudioStream (int sampleRate, int channels, int bitsPerSecond) = 0;

    /** 16-bit interleaved PCM of the stream's rate and channels goes in. */
    virtual bool setAudioInput (int stream) = 0;

    /** Starts writing; every stream must have its input set. */
    virtual bool begin() = 0;

    /** One frame of the input size, rows top to bottom, rowPitch bytes apart. */
    virtual bool writeVideoFrame (int stream, const void* topLeftPixel, int rowPitch, juce::int64 time,
                                  juce::int64 duration) = 0;

    /** A block of interleaved samples. */
    virtual bool writeAudioBlock (int stream, const juce::int16* samples, int frames, juce::int64 time,
                                  juce::int64 duration) = 0;

    /** The picture lasts at least until this time: the last frame is repeated up to it. From the
        video thread, or from the owner once the video thread has stopped. */
    virtual void extendVideoTo (juce::int64 endTime) = 0;

    /** Completes the file; false when it could not be completed (it may then be incomplete or
        missing). */
    virtual bool finalize() = 0;

    /** For a writer that stopped taking input: every write waiting for room returns at once with
        a failure, later ones fail, and the encoder is ended; finalize then keeps what was written.
        From any thread, at any time after begin. */
    virtual void abandon() = 0;

    //==============================================================================
    /** This platform's writer, which runs the given ffmpeg (with its libx264 and aac encoders).
        Tests may give their own processes. */
    static std::unique_ptr<MediaSinkWriter> createPlatformWriter (
        const juce::File& ffmpeg,
        std::function<std::unique_ptr<ProcessAndPipes>()> makeProcess = {});

    /** What the platform writer tells ffmpeg after its own path: the video input from pipes[0],
        audio input k from pipes[k]. */
    struct VideoFormat
    {
        int width = 0, height = 0, framesPerSecond = 0, bitsPerSecond = 0;
        int inputWidth = 0, inputHeight = 0;
    };

    struct AudioFormat
    {
        int sampleRate = 0, channels = 0, bitsPerSecond = 0;
    };

    static juce::StringArray ffmpegArguments (const VideoFormat& video, const juce::Array<AudioFormat>& audio,
                                              const juce::StringArray& pipes, const juce::File& output);
};
