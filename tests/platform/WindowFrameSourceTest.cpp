/*
 * Runs a WindowFrameSource against real windows on a virtual display. PaintedWindow puts a known
 * colour on the desktop, the source is opened on its peer and started with a callback, and
 * FrameLog copies what arrives so that the test thread can look at it later. The tests pump the
 * message loop while they wait, and read the log only after its count or its last frame shows that
 * something came. The order is open, start, then stop, and a started source must be stopped before
 * what its callback writes to goes away.
 */
#include "platform/WindowFrameSource.h"
#include "support/MessagePump.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using tonefold::test::runMessagesUntil;

namespace
{
/** A top-level window painted with one colour (opaque or not). */
class PaintedWindow final : public juce::Component
{
public:
    // The tests count on the 200 by 120 size set here. addToDesktop creates the peer that open
    // needs, so getPeer is valid as soon as the constructor returns.
    PaintedWindow (juce::Colour c, bool opaque) : colour (c)
    {
        setOpaque (opaque);
        setBounds (60, 60, 200, 120);
        addToDesktop (0);
        setVisible (true);
    }

    ~PaintedWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    juce::Colour colour;
};

/** What the frame callback saw, kept for the test thread. */
struct FrameLog
{
    // Guards lastPixels and last, which the callback writes and the test thread reads. count is
    // atomic instead, so a wait can poll it without taking the lock.
    std::mutex lock;
    std::atomic<int> count { 0 };
    std::vector<juce::uint8> lastPixels;
    WindowFrameSource::Frame last;

    WindowFrameSource::FrameCallback callback()
    {
        // The callback keeps a bare pointer to this log, so the log must stay where it is while
        // frames can still arrive.
        return [this] (const WindowFrameSource::Frame& frame)
        {
            const std::lock_guard<std::mutex> sl (lock);
            last = frame;
            // Copies whole rows, padding included: a pitch of 800 bytes and a height of 120 make
            // 96000 bytes.
            lastPixels.assign (frame.pixels, frame.pixels + (size_t) frame.rowPitch * (size_t) frame.height);
            // The log does not own the source's buffer, so the pointer is dropped and readers go
            // through pixel().
            last.pixels = nullptr;
            // Counted last, so a test that sees the new count finds the pixels of that frame, or
            // of a later one, in place.
            ++count;
        };
    }

    // Needs a frame to have arrived and a point inside it, since nothing here checks the range.
    // With a pitch of 800, pixel (60, 40) starts at byte 40 * 800 + 60 * 4 = 32240.
    juce::PixelARGB pixel (int x, int y)
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto* p = lastPixels.data() + (size_t) y * (size_t) last.rowPitch + (size_t) x * 4;
        juce::PixelARGB result;
        // The bytes lie in memory as blue, green, red, alpha, and setARGB takes them the other way
        // round. The values stay premultiplied.
        result.setARGB (p[3], p[2], p[1], p[0]);
        return result;
    }

    WindowFrameSource::Frame lastFrame()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return last;
    }
};

// Keeps the message loop running for the whole time and returns how many frames came meanwhile.
// The extra second on the timeout lets the clock test end the wait, not the timeout.
int framesWithin (FrameLog& log, int milliseconds)
{
    const auto before = log.count.load();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    runMessagesUntil ([&] { return juce::Time::getMillisecondCounter() >= end; }, milliseconds + 1000);
    return log.count.load() - before;
}
} // namespace

TEST (WindowFrameSourceTest, OpeningAWindowGivesItsSizeAndDpi)
{
    ASSERT_TRUE (tonefold::test::prepareVirtualDisplayForWindows());
    auto source = WindowFrameSource::create();
    EXPECT_TRUE (source->isSupported());

    int width = 0, height = 0;
    EXPECT_TRUE (source->open (nullptr, width, height).failed());
    EXPECT_EQ (source->dpiFor (nullptr), 0);

    PaintedWindow window (juce::Colours::red, true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (source->open (peer, width, height).wasOk());

    // Sizes are expected in physical pixels. At a scale of 1.5 the window would be 300 by 180 and
    // its DPI 144.
    const auto scale = peer->getPlatformScaleFactor() * window.getDesktopScaleFactor();
    EXPECT_EQ (width, juce::roundToInt (200 * scale));
    EXPECT_EQ (height, juce::roundToInt (120 * scale));
    EXPECT_EQ (source->dpiFor (peer), juce::roundToInt (96 * scale));

    // Nothing to start without a callback, a size or a rate.
    FrameLog log;
    EXPECT_FALSE (source->start (width, height, 30, nullptr));
    EXPECT_FALSE (source->start (0, height, 30, log.callback()));
    EXPECT_FALSE (source->start (width, height, 0, log.callback()));
    EXPECT_FALSE (WindowFrameSource::create()->start (width, height, 30, log.callback())); // not opened
}

TEST (WindowFrameSourceTest, FramesCarryTheWindowsPixelsAtTheRate)
{
    struct Case { const char* name; juce::Colour colour; bool opaque; };
    const Case cases[] = {
        { "opaque", juce::Colour (0xff3080c0), true },
        { "half transparent", juce::Colour (0x80ff4020), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PaintedWindow window (c.colour, c.opaque);
        auto source = WindowFrameSource::create();
        int width = 0, height = 0;
        ASSERT_TRUE (source->open (window.getPeer(), width, height).wasOk());

        FrameLog log;
        ASSERT_TRUE (source->start (width, height, 30, log.callback()));
        // A source that is already running refuses a second start, and the frames checked below
        // still come from the first.
        EXPECT_FALSE (source->start (width, height, 30, log.callback()));
        // Waits for three frames first, so that the time taken to start does not count against the
        // rate.
        ASSERT_TRUE (runMessagesUntil ([&] { return log.count.load() >= 3; }));

        // About 30 frames a second: never more, and only a few less on a busy machine (a debug
        // build with sanitisers under a virtual display).
        const auto frames = framesWithin (log, 1000);
        EXPECT_GE (frames, 20);
        EXPECT_LE (frames, 32);

        const auto frame = log.lastFrame();
        const auto ticksPerSecond = juce::Time::getHighResolutionTicksPerSecond();
        EXPECT_GT (frame.time, 0) << "when the picture was taken";
        EXPECT_LE (frame.time, juce::Time::getHighResolutionTicks());
        // The time is in high-resolution ticks, and a frame older than two seconds would be a
        // stale one.
        EXPECT_GT (frame.time, juce::Time::getHighResolutionTicks() - 2 * ticksPerSecond);
        EXPECT_EQ (frame.width, width);
        EXPECT_EQ (frame.height, height);
        EXPECT_EQ (frame.rowPitch, width * 4);
        EXPECT_EQ (frame.contentWidth, width);
        EXPECT_EQ (frame.contentHeight, height);

        // Premultiplied, as the window composes it.
        const auto expected = c.colour.getPixelARGB();
        // For 0x80ff4020 the alpha is 128, so red 255, green 64 and blue 32 come out near 128, 32
        // and 16. The tolerance of 1 allows for rounding.
        const auto seen = log.pixel (width / 2, height / 2);
        EXPECT_NEAR (seen.getAlpha(), expected.getAlpha(), 1);
        EXPECT_NEAR (seen.getRed(), expected.getRed(), 1);
        EXPECT_NEAR (seen.getGreen(), expected.getGreen(), 1);
        EXPECT_NEAR (seen.getBlue(), expected.getBlue(), 1);

        source->stop();
    }
}

TEST (WindowFrameSourceTest, TheContentFollowsTheWindowAndRecreateResizesTheFrames)
{
    PaintedWindow window (juce::Colours::white, true);
    auto source = WindowFrameSource::create();
    int width = 0, height = 0;
    ASSERT_TRUE (source->open (window.getPeer(), width, height).wasOk());

    FrameLog log;
    ASSERT_TRUE (source->start (width, height, 60, log.callback()));
    ASSERT_TRUE (runMessagesUntil ([&] { return log.count.load() >= 2; }));

    // A smaller window: the frames keep their size, the content shrinks and the rest is clear.
    window.setSize (120, 80);
    // Compared with the unscaled 120, so this test needs a display scale of 1.
    ASSERT_TRUE (runMessagesUntil ([&] { return log.lastFrame().contentWidth == 120; }));
    auto frame = log.lastFrame();
    EXPECT_EQ (frame.contentHeight, 80);
    EXPECT_EQ (frame.width, width);
    EXPECT_EQ (frame.height, height);
    EXPECT_EQ (log.pixel (60, 40).getAlpha(), 255);
    // To the right of the 120 by 80 content, and the next point lies below it. White left over
    // from the larger window would show up here.
    EXPECT_EQ (log.pixel (150, 40).getNativeARGB(), 0u);
    EXPECT_EQ (log.pixel (60, 100).getNativeARGB(), 0u);

    // Called while running: the same callback goes on receiving frames, now in the new size.
    source->recreate (120, 80);
    ASSERT_TRUE (runMessagesUntil ([&] { return log.lastFrame().width == 120; }));
    frame = log.lastFrame();
    EXPECT_EQ (frame.height, 80);
    EXPECT_EQ (frame.rowPitch, 120 * 4);

    // A larger window is cut to the frame.
    window.setSize (300, 200);
    // contentWidth tells the window's full width, even though the frame holds only 120 of its 300
    // pixels.
    ASSERT_TRUE (runMessagesUntil ([&] { return log.lastFrame().contentWidth == 300; }));
    EXPECT_EQ (log.lastFrame().width, 120);
    EXPECT_EQ (log.pixel (119, 79).getNativeARGB(), 0xffffffffu);

    source->setBorderRequired (false);
    source->stop();
}

TEST (WindowFrameSourceTest, AClosedWindowSendsNoFrames)
{
    auto window = std::make_unique<PaintedWindow> (juce::Colours::blue, true);
    auto source = WindowFrameSource::create();
    int width = 0, height = 0;
    ASSERT_TRUE (source->open (window->getPeer(), width, height).wasOk());

    FrameLog log;
    ASSERT_TRUE (source->start (width, height, 60, log.callback()));
    ASSERT_TRUE (runMessagesUntil ([&] { return log.count.load() >= 2; }));

    window.reset();
    // Lets frames that were already on their way arrive. At 60 a second, the 200 ms after that
    // would bring about 12 if the source still sent them.
    framesWithin (log, 50);
    EXPECT_EQ (framesWithin (log, 200), 0);
    source->stop();
}

TEST (WindowFrameSourceThreadsTest, NoFrameArrivesOnceStopReturns)
{
    PaintedWindow window (juce::Colours::green, true);
    auto source = WindowFrameSource::create();
    int width = 0, height = 0;
    ASSERT_TRUE (source->open (window.getPeer(), width, height).wasOk());

    std::atomic<bool> stopped { false };
    std::atomic<int> late { 0 }, frames { 0 };

    for (int round = 0; round < 5; ++round)
    {
        stopped = false;
        // The total runs on through all rounds, so each waits for two more than it began with.
        const auto before = frames.load();

        // A slow consumer, so that frames wait in both slots while stop runs.
        ASSERT_TRUE (source->start (width, height, 120, [&] (const WindowFrameSource::Frame&)
        {
            // A frame is due about every 8 ms at 120 a second, so a callback of 15 ms always lags
            // behind.
            juce::Thread::sleep (15);
            // Read after the sleep, so a callback that began before stop but outlived it counts as
            // late too.
            late += stopped.load() ? 1 : 0;
            ++frames;
        }));

        ASSERT_TRUE (runMessagesUntil ([&] { return frames.load() >= before + 2; }));
        source->stop();
        stopped = true;
        // Four times the callback's sleep, which gives a late frame time to be counted before the
        // next round clears the flag.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    }

    EXPECT_EQ (late.load(), 0);
}
