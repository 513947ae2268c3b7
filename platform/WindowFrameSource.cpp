#include "platform/WindowFrameSource.h"

#include "platform/CrashSignals.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** Physical pixels per logical pixel of a window: the display's scale and the program's own. */
double scaleOf (juce::ComponentPeer& peer)
{
    return peer.getPlatformScaleFactor() * (double) peer.getComponent().getDesktopScaleFactor();
}

/** Copies a snapshot into a frame buffer of another size: top-left aligned, cut where the buffer
    is smaller, transparent where it is larger. */
void copyInto (const juce::Image& image, juce::uint8* destination, int width, int height)
{
    const auto rowBytes = (size_t) width * 4;
    std::memset (destination, 0, rowBytes * (size_t) height);

    if (! image.isValid())
        return;

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const auto columns = juce::jmin (width, source.width);
    const auto rows = juce::jmin (height, source.height);

    for (int y = 0; y < rows; ++y)
    {
        const auto* in = source.getLinePointer (y);
        auto* out = destination + (size_t) y * rowBytes;

        if (source.pixelFormat == juce::Image::ARGB)
        {
            // The framework keeps ARGB pixels premultiplied, in B, G, R, A byte order.
            std::memcpy (out, in, (size_t) columns * 4);
        }
        else if (source.pixelFormat == juce::Image::RGB)
        {
            for (int x = 0; x < columns; ++x, in += source.pixelStride, out += 4)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
        else
        {
            for (int x = 0; x < columns; ++x, in += source.pixelStride, out += 4)
                out[0] = out[1] = out[2] = out[3] = in[0];
        }
    }
}

/** The window's child components painted onto a clear picture of the window's size, without the
    window's own painting (its background and frame): what the contents cover is opaque, the rest
    stays transparent even where the window on screen shows its opaque background. */
juce::Image contentsOnClearBackground (juce::Component& window, float scale)
{
    const auto width = juce::roundToInt (scale * (float) window.getWidth());
    const auto height = juce::roundToInt (scale * (float) window.getHeight());

    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    if (width != window.getWidth() || height != window.getHeight())
        g.addTransform (juce::AffineTransform::scale ((float) width / (float) window.getWidth(),
                                                      (float) height / (float) window.getHeight()));

    for (auto* child : window.getChildren())
    {
        if (! child->isVisible())
            continue;

        const juce::Graphics::ScopedSaveState saved (g);

        if (child->isTransformed())
            g.addTransform (child->getTransform());

        if (g.reduceClipRegion (child->getBounds()))
        {
            g.setOrigin (child->getPosition());
            child->paintEntireComponent (g, true);
        }
    }

    return image;
}

//==============================================================================
/** Frames from snapshots of the window's component, painted on the message thread at the frame
    rate; a worker hands them to the callback. Two frames wait at most: when the worker falls
    behind, the older waiting frame is dropped. */
class LinuxWindowFrameSource final : public WindowFrameSource, private juce::Timer
{
public:
    LinuxWindowFrameSource() = default;
    ~LinuxWindowFrameSource() override { stop(); }

    bool isSupported() override
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    juce::Result open (juce::ComponentPeer* window, int& width, int& height) override
    {
        if (window == nullptr || ! juce::ComponentPeer::isValidPeer (window))
            return juce::Result::fail ("The window is not on screen.");

        peer = window;
        const auto size = physicalSize (*window);
        width = size.x;
        height = size.y;
        return juce::Result::ok();
    }

    int dpiFor (juce::ComponentPeer* window) override
    {
        if (window == nullptr || ! juce::ComponentPeer::isValidPeer (window))
            return 0;

        return juce::roundToInt (96.0 * scaleOf (*window));
    }

    bool start (int width, int height, double framesPerSecond, FrameCallback onFrame) override
    {
        if (peer == nullptr || running || width <= 0 || height <= 0 || framesPerSecond <= 0.0 || onFrame == nullptr)
            return false;

        recreate (width, height);
        halted = false;
        callback = std::move (onFrame);
        periodMs = 1000.0 / framesPerSecond;
        nextDueMs = juce::Time::getMillisecondCounterHiRes();

        {
            const std::lock_guard<std::mutex> sl (lock);
            stopping = false;
        }

        worker = std::thread ([this] { deliverFrames(); });
        running = true;

        // The timer runs a few times per frame, so frames leave close to their due time.
        startTimer (juce::jlimit (1, 10, (int) (periodMs / 4.0)));
        timerCallback();
        return true;
    }

    void recreate (int width, int height) override
    {
        wantedSize.store (pack (juce::jmax (0, width), juce::jmax (0, height)));
    }

    void setClearBackground (bool clear) override { clearBackground = clear; }

    // X11 and Wayland draw no capture border around a window.
    void setBorderRequired (bool) override {}

    void haltFrames() override
    {
        stopTimer();
        halted = true;
    }

    void stop() override
    {
        // Off the message thread the timer was halted there already.
        if (! halted.load())
            stopTimer();

        {
            const std::lock_guard<std::mutex> sl (lock);
            stopping = true;
        }

        wake.notify_all();

        if (worker.joinable())
            worker.join();

        const std::lock_guard<std::mutex> sl (lock);
        ready.clear();
        spare.clear();
        callback = nullptr;
        running = false;
    }

private:
    struct Slot
    {
        std::vector<juce::uint8> pixels;
        int width = 0, height = 0, contentWidth = 0, contentHeight = 0;
        juce::int64 time = 0;
    };

    static juce::int64 pack (int width, int height) { return ((juce::int64) width << 32) | (juce::uint32) height; }

    static juce::Point<int> physicalSize (juce::ComponentPeer& window)
    {
        const auto scale = scaleOf (window);
        const auto& component = window.getComponent();
        return { juce::roundToInt (component.getWidth() * scale), juce::roundToInt (component.getHeight() * scale) };
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (now < nextDueMs)
            return;

        // A source that fell more than a frame behind starts a new schedule instead of catching up
        // with a burst.
        nextDueMs += periodMs;

        if (now - nextDueMs > periodMs)
            nextDueMs = now + periodMs;

        if (halted.load() || peer == nullptr || ! juce::ComponentPeer::isValidPeer (peer))
            return;

        auto& component = peer->getComponent();
        const auto paintedAt = juce::Time::getHighResolutionTicks();
        const auto scale = (float) scaleOf (*peer);
        const auto snapshot = clearBackground ? contentsOnClearBackground (component, scale)
                                              : component.createComponentSnapshot (component.getLocalBounds(), true, scale);

        // A picture that took longer than half a frame to paint is followed by at least as long
        // without one: the message thread keeps time for the user's clicks and keys.
        const auto paintMs = juce::Time::getMillisecondCounterHiRes() - now;

        if (paintMs > periodMs / 2.0)
            nextDueMs = juce::jmax (nextDueMs, now + 2.0 * paintMs);
        const auto size = wantedSize.load();
        const auto width = (int) (size >> 32);
        const auto height = (int) (size & 0xffffffff);

        if (width <= 0 || height <= 0)
            return;

        std::unique_ptr<Slot> slot;

        {
            const std::lock_guard<std::mutex> sl (lock);

            if (! spare.empty())
            {
                slot = std::move (spare.back());
                spare.pop_back();
            }
        }

        if (slot == nullptr)
            slot = std::make_unique<Slot>();

        slot->pixels.resize ((size_t) width * (size_t) height * 4);
        slot->width = width;
        slot->height = height;
        slot->contentWidth = snapshot.getWidth();
        slot->contentHeight = snapshot.getHeight();
        slot->time = paintedAt;
        copyInto (snapshot, slot->pixels.data(), width, height);

        {
            const std::lock_guard<std::mutex> sl (lock);
            ready.push_back (std::move (slot));

            if (ready.size() > 2)
            {
                spare.push_back (std::move (ready.front()));
                ready.pop_front();
            }
        }

        wake.notify_one();
    }

    void deliverFrames()
    {
        platform::ensureAlternateSignalStack();
        std::unique_lock<std::mutex> sl (lock);

        for (;;)
        {
            wake.wait (sl, [this] { return stopping || ! ready.empty(); });

            if (stopping)
                return;

            auto slot = std::move (ready.front());
            ready.pop_front();
            sl.unlock();

            Frame frame;
            frame.pixels = slot->pixels.data();
            frame.rowPitch = slot->width * 4;
            frame.width = slot->width;
            frame.height = slot->height;
            frame.contentWidth = slot->contentWidth;
            frame.contentHeight = slot->contentHeight;
            frame.time = slot->time;
            callback (frame);

            sl.lock();
            spare.push_back (std::move (slot));
        }
    }

    juce::ComponentPeer* peer = nullptr;
    bool clearBackground = false;
    std::atomic<bool> halted { false };
    FrameCallback callback;
    bool running = false;
    double periodMs = 1000.0 / 60.0;
    double nextDueMs = 0.0;
    std::atomic<juce::int64> wantedSize { 0 };

    std::mutex lock; // guards stopping, ready and spare
    std::condition_variable wake;
    bool stopping = false;
    std::deque<std::unique_ptr<Slot>> ready;
    std::vector<std::unique_ptr<Slot>> spare;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxWindowFrameSource)
};
} // namespace

std::unique_ptr<WindowFrameSource> WindowFrameSource::create()
{
    return std::make_unique<LinuxWindowFrameSource>();
}
