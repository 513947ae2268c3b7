/*
 * Drives the mapping of decibel levels to 0..1 with a clock that moves by hand, so time-dependent
 * results are exact and no test waits. The fixture's frame() keeps the order an owner must follow:
 * move the clock, set the bin count, push the frame's top level, then map the bins. Mode 0 gives
 * the middle, mode 1 measures down from a slowly falling top, and mode 2 compares a bin with its
 * own running average.
 */
#include "analysis/LevelRange.h"

#include <gtest/gtest.h>

namespace
{
    // The function from get() captures this, so the clock must stay in place and outlive the range
    // that calls it.
    struct SteppedClock
    {
        LevelRange::Clock get()
        {
            return [this] { return now; };
        }

        // Starts away from zero, so a lastTime of 0 shows that the clock was not stored.
        juce::uint32 now = 100000;
    };

    struct LevelRangeFixture : public testing::Test
    {
        // Must be declared before range, because members are built in declaration order and
        // range's initialiser uses the clock.
        SteppedClock clock;
        LevelRange range { clock.get() };

        // One owner frame: the clock moves, the top is pushed, every bin is mapped.
        std::vector<float> frame (juce::uint32 stepMs, const std::vector<float>& levels)
        {
            clock.now += stepMs;
            range.setBinCount ((int) levels.size());
            // Needs at least one level, since the result of max_element is dereferenced.
            range.pushTop (*std::max_element (levels.begin(), levels.end()));
            std::vector<float> mapped;

            for (size_t i = 0; i < levels.size(); ++i)
                mapped.push_back (range.mapBin ((int) i, levels[i]));

            return mapped;
        }
    };
}

TEST_F (LevelRangeFixture, StartsAsTheSpectrumCreatesIt)
{
    EXPECT_EQ (range.mode, 0);
    EXPECT_FLOAT_EQ (range.amount, 0.7f);
    EXPECT_FLOAT_EQ (range.range, 45.0f);
    EXPECT_FLOAT_EQ (range.spread, 10.0f);
    EXPECT_FLOAT_EQ (range.speed, 0.003f);
    // Equals the plain speed until the first advance, which works it out from the frame length.
    EXPECT_FLOAT_EQ (range.coefficient, 0.003f);
    EXPECT_FLOAT_EQ (range.dt, 1.0f / 60.0f);
    EXPECT_EQ (range.top, 0.0f);
    EXPECT_TRUE (range.averages.empty());
    EXPECT_FALSE (range.valid);
    EXPECT_FALSE (range.hasPrevious);
    EXPECT_EQ (range.lastTime, 0u);
}

TEST_F (LevelRangeFixture, ModeOffMapsEveryBinToTheMiddleAndTouchesNothing)
{
    const auto mapped = frame (16, { -80.0f, -20.0f, 0.0f });
    EXPECT_EQ (mapped, (std::vector<float> { 0.5f, 0.5f, 0.5f }));
    EXPECT_EQ (range.lastTime, 0u);   // pushTop does nothing while off
    EXPECT_EQ (range.top, 0.0f);
}

TEST_F (LevelRangeFixture, FixedWindowMapsTheTopToOneAndOneRangeBelowToZero)
{
    range.setMode (1);
    // The window is 45 dB, so it runs from -10 down to -55. The level -32.5 is halfway, and -70 is
    // held at 0.
    const auto mapped = frame (16, { -10.0f, -32.5f, -55.0f, -70.0f });
    EXPECT_FLOAT_EQ (range.top, -10.0f);
    EXPECT_FLOAT_EQ (mapped[0], 1.0f);
    EXPECT_FLOAT_EQ (mapped[1], 0.5f);
    EXPECT_FLOAT_EQ (mapped[2], 0.0f);
    EXPECT_FLOAT_EQ (mapped[3], 0.0f);
}

TEST_F (LevelRangeFixture, AWindowBelowOneDbIsTakenAsOneDb)
{
    range.setMode (1);
    range.range = 0.5f;
    // With the 0.5 dB window taken literally, -10.5 would read 0 instead of 0.5.
    const auto mapped = frame (16, { -10.0f, -10.5f, -11.0f });
    EXPECT_FLOAT_EQ (mapped[1], 0.5f);
    EXPECT_FLOAT_EQ (mapped[2], 0.0f);
}

TEST_F (LevelRangeFixture, TheTopFollowsRisesAtOnceAndFallsAtMost20DbPerSecond)
{
    range.setMode (1);
    frame (16, { -10.0f });
    frame (50, { -5.0f });
    EXPECT_FLOAT_EQ (range.top, -5.0f);

    frame (50, { -60.0f });   // 50 ms: at most 1 dB down
    EXPECT_FLOAT_EQ (range.dt, 0.05f);
    EXPECT_FLOAT_EQ (range.top, -6.0f);

    // 100 ms would allow a fall of 2 dB to -8, but the level of -6.5 is reached first.
    frame (100, { -6.5f });   // the fall stops at the frame's level
    EXPECT_FLOAT_EQ (range.top, -6.5f);
}

TEST_F (LevelRangeFixture, FrameLengthsAreClampedToAQuarterOfAFrameAndATenthOfASecond)
{
    struct Case { juce::uint32 stepMs; float dt; };
    // 1 ms is raised to about 4.2 ms, and 400 and 500 ms are cut to 100 ms. From 501 ms the step
    // counts as a gap and the nominal 1/60 s is used.
    const Case cases[] = { { 1, 1.0f / 240.0f }, { 16, 0.016f }, { 100, 0.1f }, { 400, 0.1f }, { 500, 0.1f }, { 501, 1.0f / 60.0f } };

    // Stores a first time, so that the 1 ms step is measured from it and not taken as a gap.
    range.advance();

    for (const auto& c : cases)
    {
        clock.now += c.stepMs;
        range.advance();
        EXPECT_FLOAT_EQ (range.dt, c.dt) << c.stepMs << " ms";
        // 0.18 is the default speed of 0.003 times 60, so a frame of 1/60 s gives a coefficient of
        // about 0.003.
        EXPECT_FLOAT_EQ (range.coefficient, 1.0f - std::exp (-c.dt * 0.18f));
        EXPECT_EQ (range.lastTime, clock.now);
    }
}

TEST_F (LevelRangeFixture, TheClockSurvivesTheCounterWrap)
{
    range.setMode (1);
    clock.now = 0xffffffffu - 5u;
    frame (0, { -10.0f });
    frame (20, { -40.0f });   // wraps past zero: 20 ms, not a gap
    EXPECT_TRUE (range.hasPrevious);
    EXPECT_FLOAT_EQ (range.dt, 0.02f);
    // 20 ms at 20 dB per second is a fall of 0.4 dB.
    EXPECT_FLOAT_EQ (range.top, -10.4f);
}

TEST_F (LevelRangeFixture, RelativeModeFollowsEachBinsAverage)
{
    range.setMode (2);

    // The first frame restarts every average at the bin's level: all bins read the middle.
    EXPECT_EQ (frame (16, { -30.0f, -60.0f }), (std::vector<float> { 0.5f, 0.5f }));
    EXPECT_FALSE (range.hasPrevious);

    // A bin 10 dB above its average reads one spread above the middle, minus the little the
    // average followed.
    const auto mapped = frame (16, { -20.0f, -60.0f });
    EXPECT_TRUE (range.hasPrevious);
    const auto average = -30.0f + 10.0f * range.coefficient;
    EXPECT_FLOAT_EQ (range.averages[0], average);
    // The average moves before the bin is mapped. At 16 ms the coefficient is about 0.00288, the
    // average becomes about -29.971 and the bin reads about 0.9986. The divisor is twice the 10 dB
    // spread.
    EXPECT_FLOAT_EQ (mapped[0], (-20.0f - average) / 20.0f + 0.5f);
    EXPECT_FLOAT_EQ (mapped[1], 0.5f);
    EXPECT_EQ (range.mapBin (2, -10.0f), 0.5f);   // beyond the averages
}

TEST_F (LevelRangeFixture, AGapOfMoreThanHalfASecondRestartsTheTopAndTheAverages)
{
    range.setMode (2);
    frame (16, { -30.0f, -60.0f });
    frame (16, { -30.0f, -60.0f });

    // Had the averages been kept, the second bin would be 30 dB below its own and read far from
    // the middle.
    const auto mapped = frame (600, { -10.0f, -90.0f });
    EXPECT_FLOAT_EQ (range.dt, 1.0f / 60.0f);
    EXPECT_FALSE (range.hasPrevious);
    EXPECT_FLOAT_EQ (range.top, -10.0f);
    EXPECT_EQ (mapped, (std::vector<float> { 0.5f, 0.5f }));
    EXPECT_EQ (range.averages, (std::vector<float> { -10.0f, -90.0f }));
}

TEST_F (LevelRangeFixture, ModeAndBinCountChangesRestartTheNextFrame)
{
    range.setMode (1);
    frame (16, { -30.0f, -60.0f });
    frame (16, { -30.0f, -60.0f });
    EXPECT_TRUE (range.hasPrevious);

    range.setMode (2);   // Level to Contrast
    EXPECT_FALSE (range.valid);
    EXPECT_EQ (frame (16, { -20.0f, -70.0f }), (std::vector<float> { 0.5f, 0.5f }));

    frame (16, { -20.0f, -70.0f, -5.0f });   // a third bin
    EXPECT_FALSE (range.hasPrevious);

    // An owner can therefore set the mode repeatedly without losing the averages.
    range.setMode (2);   // the same mode again changes nothing
    EXPECT_TRUE (range.valid);
}

TEST_F (LevelRangeFixture, ModesAreClamped)
{
    range.setMode (7);
    EXPECT_EQ (range.mode, 2);
    range.setMode (-3);
    EXPECT_EQ (range.mode, 0);
}
