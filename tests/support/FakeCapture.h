#pragma once

#include "capture/CaptureBackends.h"

namespace tonefold::test
{
/** A scriptable window video recorder: remembers what it was given and lets a test play the
    recorder's side (pull audio, fail, finish). */
class FakeVideoRecorder final : public VideoRecorder
{
public:
    bool start (juce::ComponentPeer* window, const VideoTakeSettings& s, AudioPull pull,
                ErrorCallback error, FinishedCallback finished) override
    {
        ++starts;
        lastWindow = window;
        settings = s;
        audioPull = std::move (pull);
        onError = std::move (error);
        onFinished = std::move (finished);

        if (! startResult)
        {
            if (onError != nullptr)
                onError (startFailureText);

            return false;
        }

        recording = true;
        return true;
    }

    void stop() override
    {
        ++stops;
        recording = false;

        if (finishOnStop && onFinished != nullptr)
            onFinished (settings.outputPath, true, false);
    }

    bool isRecording() const override { return recording; }

    bool startResult = true;
    juce::String startFailureText { "fake recorder refused" };
    bool finishOnStop = true;

    int starts = 0, stops = 0;
    bool recording = false;
    juce::ComponentPeer* lastWindow = nullptr;
    VideoTakeSettings settings;
    AudioPull audioPull;
    ErrorCallback onError;
    FinishedCallback onFinished;
};

class FakeLiveOutput final : public LiveOutput
{
public:
    bool start (juce::ComponentPeer* window, int inset, const juce::String& name, int mode, juce::String& error) override
    {
        ++starts;
        lastWindow = window;
        topInset = inset;
        senderName = name;
        alphaMode = mode;

        if (! startResult)
        {
            error = startFailureText;
            return false;
        }

        running = true;
        return true;
    }

    void stop() override { ++stops; running = false; }
    bool isRunning() const override { return running; }

    bool startResult = true;
    juce::String startFailureText { "fake output refused" };
    int starts = 0, stops = 0;
    bool running = false;
    juce::ComponentPeer* lastWindow = nullptr;
    int topInset = -1, alphaMode = -1;
    juce::String senderName;
};

class FakeDesktopCapture final : public DesktopAudioCapture
{
public:
    bool start (DataCallback data, FormatCallback format, ErrorCallback error) override
    {
        ++starts;
        onData = std::move (data);
        onFormat = std::move (format);
        onError = std::move (error);
        running = startResult;
        return startResult;
    }

    void stop() override { ++stops; running = false; }
    bool isRunning() const override { return running; }

    bool startResult = true;
    int starts = 0, stops = 0;
    bool running = false;
    DataCallback onData;
    FormatCallback onFormat;
    ErrorCallback onError;
};
} // namespace tonefold::test
