/*
 * Feeds timestamps to VideoFrameGrid and AudioBlockClock and checks how they turn uneven times
 * into an unbroken run of video slots or audio samples. For video, filmstrip replays the grid's
 * answers as a writer would: it repeats the held picture as told, takes over the new one unless it
 * is dropped, and writes the rest at finish. The audio tests check silence put into gaps and
 * frames skipped on overlap.
 */
#include "platform/AudioBlockClock.h"
#include "platform/VideoFrameGrid.h"

#include <gtest/gtest.h>

namespace
{
// Times count in units of 100 ns, so one second is ten million.
constexpr juce::int64 second = 10'000'000;

/** Replays frames through a grid and returns, slot by slot, which frame the file shows. */
std::vector<int> filmstrip (int fps, const std::vector<juce::int64>& times, juce::int64 duration)
{
    VideoFrameGrid grid (fps);
    std::vector<int> written;
    int held = -1;

    for (int i = 0; i < (int) times.size(); ++i)
    {
        const auto step = grid.place (times[(size_t) i], duration);
        // The slots due before this frame show the picture held until now, so they must be written
        // before held changes.
        written.insert (written.end(), (size_t) step.writeHeld, held);

        if (step.action != VideoFrameGrid::Action::drop)
            held = i;
    }

    written.insert (written.end(), (size_t) grid.finish(), held);
    EXPECT_EQ ((juce::int64) written.size(), grid.getWrittenSlots());
    return written;
}
} // namespace

TEST (VideoFrameGridTest, TimesRoundToTheNearestSlot)
{
    VideoFrameGrid grid (30);
    struct Case { juce::int64 time; juce::int64 slot; };
    // Half a slot at 30 fps is about 166666.7 units: 166665 still rounds to slot 0 and 166667 to
    // slot 1. Negative times go to slot 0.
    const Case cases[] = {
        { -5, 0 }, { 0, 0 }, { second / 60 - 1, 0 }, { second / 60 + 1, 1 }, { second / 30, 1 },
        { second, 30 }, { 10 * second + 1, 300 }, { 3600 * second, 108000 },
    };

    for (auto& c : cases)
        EXPECT_EQ (grid.slotOf (c.time), c.slot) << c.time;
}

TEST (VideoFrameGridTest, FramesFillTheGridByTheirTimes)
{
    const auto frame = second / 30;

    struct Case
    {
        const char* name;
        std::vector<juce::int64> times;
        std::vector<int> shown;
    };

    // In the late row, frame 1 at slot 2 causes slots 0 and 1 to be written with frame 0. Frame 2,
    // meant for slot 1, then comes too late and is dropped.
    const Case cases[] = {
        { "steady", { 0, frame, 2 * frame }, { 0, 1, 2 } },
        { "a gap repeats the last picture", { 0, 4 * frame }, { 0, 0, 0, 0, 1 } },
        { "a burst keeps the latest of a slot", { 0, frame, frame + 1000, frame + 2000, 2 * frame }, { 0, 3, 4 } },
        { "a late frame is dropped", { 0, 2 * frame, frame, 3 * frame }, { 0, 0, 1, 3 } },
        { "a late first frame also fills the start", { 3 * frame, 4 * frame }, { 0, 0, 0, 0, 1 } },
        { "jitter stays in its slot", { 0, frame - 20000, 2 * frame + 30000, 3 * frame }, { 0, 1, 2, 3 } },
        { "one frame", { 0 }, { 0 } },
        { "none", {}, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (filmstrip (30, c.times, frame), c.shown);
    }
}

TEST (VideoFrameGridTest, TheLastFrameLastsItsDuration)
{
    const auto frame = second / 30;
    // Frame 1 starts at slot 1 and lasts five slots, so the file ends after slot 5. With a
    // duration of 0 it still gets one slot.
    EXPECT_EQ (filmstrip (30, { 0, frame }, 5 * frame), std::vector<int> ({ 0, 1, 1, 1, 1, 1 }));
    EXPECT_EQ (filmstrip (30, { 0, frame }, 0), std::vector<int> ({ 0, 1 }));
}

TEST (VideoFrameGridTest, AnExtendedClipRepeatsItsLastFrameUpToTheEnd)
{
    const auto frame = second / 30;
    VideoFrameGrid grid (30);

    grid.extendTo (10 * frame); // before any frame: nothing to extend
    grid.place (0, frame);
    EXPECT_EQ (grid.place (frame, frame).writeHeld, 1);
    grid.extendTo (2 * frame);  // shorter than the frame's own end: no change
    grid.extendTo (5 * frame);
    // Slot 0 was written when the second frame came, which leaves slots 1 to 4 of the five.
    EXPECT_EQ (grid.finish(), 4);
    EXPECT_EQ (grid.getWrittenSlots(), 5);

    VideoFrameGrid empty (30);
    empty.extendTo (10 * frame);
    EXPECT_EQ (empty.finish(), 0);
}

TEST (AudioBlockClockTest, BlocksKeepTheirTimesOnOneSampleClock)
{
    AudioBlockClock clock (48000);
    // Multiplies before dividing to keep precision, but still cuts fractions: frame 1900 becomes
    // 395833 units, or 1899.998 frames. The clock must round this back to 1900 for the skip of 20
    // to come out.
    const auto at = [] (juce::int64 frames) { return frames * second / 48000; };

    struct Case { juce::int64 time; int frames; int silence, skip; juce::int64 written; };
    const Case cases[] = {
        { at (0), 480, 0, 0, 480 },      // in step
        { at (480), 480, 0, 0, 960 },
        { at (1440), 480, 480, 0, 1920 }, // a gap of 480 frames becomes silence
        { at (1900), 100, 0, 20, 2000 },  // overlaps by 20
        { at (1000), 200, 0, 200, 2000 }, // entirely before: nothing of it
        { at (2000), 0, 0, 0, 2000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        const auto step = clock.place (c.time, c.frames);
        EXPECT_EQ (step.silenceFrames, c.silence);
        EXPECT_EQ (step.skipFrames, c.skip);
        EXPECT_EQ (clock.getWrittenFrames(), c.written);
    }
}

TEST (AudioBlockClockTest, AFirstBlockAfterTheStartIsPrecededBySilence)
{
    AudioBlockClock clock (44100);
    const auto step = clock.place (second / 10, 441);
    // A tenth of a second at 44100 Hz is 4410 frames; with the block's 441 that makes 4851.
    EXPECT_EQ (step.silenceFrames, 4410);
    EXPECT_EQ (step.skipFrames, 0);
    EXPECT_EQ (clock.getWrittenFrames(), 4851);
}
