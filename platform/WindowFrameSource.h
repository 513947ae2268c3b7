#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The composed picture of one of this program's top-level windows, delivered as frames. Frames
    have the size the source was started (or last recreated) with, like a pool of fixed-size
    buffers; the window's own size travels with each frame as its content size, so a window that
    changed size can be noticed and the frames resized with recreate.

    Threads: open, start, haltFrames and dpiFor on the message thread; frames arrive on a worker
    thread of the source; recreate and setBorderRequired from any thread; stop on the message
    thread, or from any thread once haltFrames has returned. */
class WindowFrameSource
{
public:
    /** One frame, valid only during the callback. */
    struct Frame
    {
        const juce::uint8* pixels = nullptr; // premultiplied BGRA, top row first
        int rowPitch = 0;                    // bytes from one row to the next
        int width = 0, height = 0;           // the frame buffer's size
        int contentWidth = 0, contentHeight = 0; // the window's size in pixels when the frame was taken
        juce::int64 time = 0; // when the picture was taken, in juce::Time::getHighResolutionTicks units; 0 if unknown
    };

    using FrameCallback = std::function<void (const Frame&)>;

    virtual ~WindowFrameSource() = default;

    /** Whether this system can deliver window frames at all. */
    virtual bool isSupported() = 0;

    /** Targets a window. Its size in physical pixels, or a failure with the reason. */
    virtual juce::Result open (juce::ComponentPeer* window, int& width, int& height) = 0;

    /** The window's dots per inch: 96 at a scale of 1. */
    virtual int dpiFor (juce::ComponentPeer* window) = 0;

    /** Starts delivering frames of width x height at about framesPerSecond. False when no window
        is open, the size is empty or frames already flow. */
    virtual bool start (int width, int height, double framesPerSecond, FrameCallback onFrame) = 0;

    /** Frames taken from now on have this size. */
    virtual void recreate (int width, int height) = 0;

    /** Whether frames show only what the window's contents paint, on a clear background, instead
        of the window as it looks on screen: what takes with transparency need, whatever the
        window's own background and whether the desktop can show a see-through window. Before start. */
    virtual void setClearBackground (bool clear) = 0;

    /** Whether the system should mark the captured window with a border; a wish the system may ignore. */
    virtual void setBorderRequired (bool required) = 0;

    /** Takes no more pictures; a frame already taken may still reach the callback until stop. */
    virtual void haltFrames() = 0;

    /** Stops the frames. Once it returns, the callback runs no more. Not from the callback. */
    virtual void stop() = 0;

    /** The platform's source. */
    static std::unique_ptr<WindowFrameSource> create();
};
