#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** A video camera delivering its picture as a stream of images, for the camera widget. The
    capture runs on a thread of its own; the widget polls frameCount from its per-frame tick and
    takes latestFrame when the count moved.

    What every implementation promises:
    - Making one, and start on an object that has never run, do not block; start on a running
      object first stops it and waits for its thread.
    - The status callback runs on the message thread, and only while the object exists: nothing
      is reported once its destructor has begun.
    - frameCount grows by exactly one per published frame and never goes back, so a changed count
      means a new image is there.
    - latestFrame hands out an image that is never written again (each frame gets a new one), as
      ARGB with alpha 255; a null image before the first frame.
    - An object handed to CaptureReaper::dispose may still be running for a while. */
class CameraCapture
{
public:
    /** A plain sentence for the user (an error of opening or reading the camera). */
    using StatusCallback = std::function<void (const juce::String& message)>;

    virtual ~CameraCapture() = default;

    /** Stops a running capture first, then opens the device of that index (below 0 the first
        one, past the end the last one) on the capture thread. Every failure arrives later
        through onStatus; the result is true unless the object cannot start at all. */
    virtual bool start (int deviceIndex, StatusCallback onStatus) = 0;

    /** Tells the capture thread to end without waiting for it. Any thread. */
    virtual void requestStop() = 0;

    /** Ends the capture thread and waits for it; drops the latest image. */
    virtual void stop() = 0;

    /** The frame loop is delivering. */
    virtual bool isRunning() const = 0;

    /** The number of frames this object has published. Any thread. */
    virtual juce::int64 frameCount() const = 0;

    /** The newest published frame. Any thread. */
    virtual juce::Image latestFrame() const = 0;
};
