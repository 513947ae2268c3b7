#pragma once

#include "platform/WindowFrameSource.h"

#include <mutex>

namespace tonefold::test
{
/** A scripted window frame source: every step can be made to fail, and the test delivers the
    frames itself (from any thread). Like the real one, no frame reaches the callback once stop
    has returned. */
class FakeWindowFrameSource final : public WindowFrameSource
{
public:
    bool isSupported() override { return supported; }

    juce::Result open (juce::ComponentPeer* window, int& width, int& height) override
    {
        ++opens;
        openedWindow = window;

        if (openError.isNotEmpty())
            return juce::Result::fail (openError);

        width = windowWidth;
        height = windowHeight;
        return juce::Result::ok();
    }

    int dpiFor (juce::ComponentPeer*) override { return dpi; }

    bool start (int width, int height, double framesPerSecond, FrameCallback onFrame) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++starts;
        startWidth = width;
        startHeight = height;
        rate = framesPerSecond;

        if (! startResult || onFrame == nullptr)
            return false;

        callback = std::move (onFrame);
        lastStarted = callback;
        return true;
    }

    // Like the real source's, callable from inside the frame callback.
    void recreate (int width, int height) override
    {
        const std::lock_guard<std::mutex> sl (recreateLock);
        recreated.push_back ({ width, height });
    }

    void setBorderRequired (bool required) override { borderRequired = required; }
    void setClearBackground (bool clear) override { clearBackground = clear; }

    void haltFrames() override { ++halts; }

    void stop() override
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++stops;
        callback = nullptr;
    }

    /** Hands one frame to the callback, as the source's worker would; false when not running. */
    bool deliver (const Frame& frame)
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (callback == nullptr)
            return false;

        callback (frame);
        return true;
    }

    /** A frame of width x height filled with one premultiplied BGRA value. */
    bool deliverFilled (int width, int height, juce::uint32 bgra, int contentWidth, int contentHeight)
    {
        std::vector<juce::uint32> pixels ((size_t) width * (size_t) height, bgra);
        Frame frame { reinterpret_cast<const juce::uint8*> (pixels.data()), width * 4, width, height, contentWidth, contentHeight };
        return deliver (frame);
    }

    /** The callback of the last start, kept after stop: what a system whose frame events can
        still fire after they were unregistered would call. */
    FrameCallback callbackOfLastStart()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return lastStarted;
    }

    bool isRunning()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return callback != nullptr;
    }

    // Script.
    bool supported = true;
    juce::String openError;
    int windowWidth = 1280, windowHeight = 720;
    int dpi = 96;
    bool startResult = true;

    // What happened.
    int opens = 0, starts = 0, stops = 0;
    juce::ComponentPeer* openedWindow = nullptr;
    int startWidth = 0, startHeight = 0;
    double rate = 0.0;
    std::vector<std::pair<int, int>> recreated;
    bool borderRequired = true;
    bool clearBackground = false;
    int halts = 0;

private:
    std::mutex lock; // held while a frame is delivered, so stop waits for it
    std::mutex recreateLock;
    FrameCallback callback, lastStarted;
};

/** Hands an owner a frame source that the test keeps after the owner has let it go. */
class FakeFrameSourceHandle final : public WindowFrameSource
{
public:
    explicit FakeFrameSourceHandle (std::shared_ptr<FakeWindowFrameSource> s) : source (std::move (s)) {}

    bool isSupported() override { return source->isSupported(); }
    juce::Result open (juce::ComponentPeer* w, int& width, int& height) override { return source->open (w, width, height); }
    int dpiFor (juce::ComponentPeer* w) override { return source->dpiFor (w); }
    bool start (int w, int h, double fps, FrameCallback c) override { return source->start (w, h, fps, std::move (c)); }
    void recreate (int w, int h) override { source->recreate (w, h); }
    void setBorderRequired (bool required) override { source->setBorderRequired (required); }
    void setClearBackground (bool clear) override { source->setClearBackground (clear); }
    void haltFrames() override { source->haltFrames(); }
    void stop() override { source->stop(); }

private:
    std::shared_ptr<FakeWindowFrameSource> source;
};
} // namespace tonefold::test
