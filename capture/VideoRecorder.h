#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the processor asks of one window video take; the recorder copies it at start. */
struct VideoTakeSettings
{
    int targetHeight = 0;          // shorter output side in pixels: 1080, 720, or 0 for the window's own size
    int topInset = 0;              // logical pixels of window chrome cut from the top
    int fps = 60;
    bool withAudio = true;
    double sampleRate = 0.0;       // rate of the audio the pull delivers
    int audioTracks = 1;           // stereo tracks, at least 1
    juce::File outputPath;
    bool alpha = false;            // transparent video through the external encoder
    int alphaCodec = 0;
    juce::int64 sizeLimitBytes = 0; // 0: no limit
    int videoBitrate = 0;          // bits/s; 0 lets the recorder choose
    int audioBitrate = 0;          // bits/s; 0 lets the recorder choose
};

/** Films the program's own window, with the audio the program plays, into one file. */
class VideoRecorder
{
public:
    /** (interleaved destination, frames wanted) -> frames delivered; called on the recorder's
        audio thread. */
    using AudioPull = std::function<int (float*, int)>;
    /** A failure text; posted to the message thread. */
    using ErrorCallback = std::function<void (const juce::String&)>;
    /** (file, saved, stopped at the size limit); posted to the message thread after a take that
        had started ends. */
    using FinishedCallback = std::function<void (const juce::File&, bool, bool)>;

    virtual ~VideoRecorder() = default;

    /** False when the take cannot start; the reason has then gone through the error callback. */
    virtual bool start (juce::ComponentPeer* window,
                        const VideoTakeSettings& settings,
                        AudioPull audioPull,
                        ErrorCallback onError,
                        FinishedCallback onFinished) = 0;

    /** Ends the running take; the finished callback follows. */
    virtual void stop() = 0;

    virtual bool isRecording() const = 0;

    /** Whether the take's sound thread may still call the audio pull: from a start until the
        finishing of the stopped take has ended that thread (before its finished callback is
        posted). */
    virtual bool isPullingAudio() const = 0;

    /** Whether an opaque H.264 take can go into a QuickTime (.mov) file; when not, such takes are
        written as MPEG-4 (.mp4). */
    virtual bool canWriteH264InMov() const = 0;
};
