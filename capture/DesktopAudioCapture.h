#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Captures what the desktop plays on a thread of its own. */
class DesktopAudioCapture
{
public:
    /** (channel pointers, channel count, frame count, sample rate), on the capture thread. */
    using DataCallback = std::function<void (const float* const*, int, int, double)>;
    /** (sample rate, channel count) of the captured stream, on the capture thread. */
    using FormatCallback = std::function<void (double, int)>;
    /** A failure text, on the capture thread. */
    using ErrorCallback = std::function<void (const juce::String&)>;

    /** Stops and joins the capture thread. */
    virtual ~DesktopAudioCapture() = default;

    /** Starts the capture thread and returns true (also when already running, in which case the new
        callbacks are dropped). The endpoint is opened on the capture thread, so device failures
        arrive later through the error callback, which is the last thing the thread does. */
    virtual bool start (DataCallback onData, FormatCallback onFormat, ErrorCallback onError) = 0;

    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};
