/*
 * Checks a level meter in two stages: measure turns a frame of samples into RMS and peak decibels,
 * and step moves a meter's state towards such a pair. The state holds the needle level, the held
 * peak and the clip light, the last two with their own countdowns. Time is counted in calls to
 * step, not in seconds, so the caller's frame rate sets the real speed. Most tests feed step
 * decibel values directly; the last one joins both stages.
 */
#include "analysis/VuBallistics.h"
#include "analysis/MeterHelpers.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

TEST (VuBallisticsTest, MeasuresTheRmsAndPeakOfAFrame)
{
    // 50 ms at 48 kHz, a whole number of periods of 1 kHz.
    const auto sine = tonefold::test::sineWave (1000.0, 48000.0, 2400, 1.0, 0.25);
    const auto full = VuBallistics::measure (sine.data(), (int) sine.size());
    EXPECT_NEAR (full.rmsDb, -3.01f, 0.01f);
    EXPECT_NEAR (full.peakDb, 0.0f, 0.01f);

    const auto quiet = tonefold::test::sineWave (1000.0, 48000.0, 2400, 0.01);
    EXPECT_NEAR (VuBallistics::measure (quiet.data(), 2400).rmsDb, -43.01f, 0.01f);

    const std::vector<float> silence (2400, 0.0f);
    const auto silent = VuBallistics::measure (silence.data(), 2400);
    EXPECT_EQ (silent.rmsDb, -100.0f);
    EXPECT_EQ (silent.peakDb, -100.0f);

    // An amplitude of 1e-7 is -140 dB, so both readings are raised to -100.
    const std::vector<float> whisper (64, 1.0e-7f);   // below the floor
    EXPECT_EQ (VuBallistics::measure (whisper.data(), 64).rmsDb, -100.0f);
    EXPECT_EQ (VuBallistics::measure (whisper.data(), 64).peakDb, -100.0f);

    // No samples gives an RMS of -120 dB, the level a new meter starts at, which sets an empty
    // frame apart from a silent one at -100.
    const auto empty = VuBallistics::measure (silence.data(), 0);
    EXPECT_EQ (empty.rmsDb, -120.0f);
    EXPECT_EQ (empty.peakDb, -100.0f);
}

TEST (VuBallisticsTest, MeasuresThePickedChannel)
{
    const std::vector<float> left { 0.5f, -0.5f, 0.5f, -0.5f };
    const std::vector<float> right { 0.5f, 0.5f, 0.5f, 0.5f };

    struct Case { int channel; float rmsDb; float peakDb; };
    const Case cases[] = {
        { AnalysisChannel::left, -6.02f, -6.02f },
        { AnalysisChannel::right, -6.02f, -6.02f },
        { AnalysisChannel::mid, -9.03f, -6.02f },    // (0.5, 0, 0.5, 0)
        { AnalysisChannel::side, -9.03f, -6.02f },   // (0, -0.5, 0, -0.5)
        { 9, -9.03f, -6.02f },
    };

    for (const auto& c : cases)
    {
        const auto levels = VuBallistics::measure (left.data(), right.data(), 4, c.channel);
        EXPECT_NEAR (levels.rmsDb, c.rmsDb, 0.01f) << "channel " << c.channel;
        EXPECT_NEAR (levels.peakDb, c.peakDb, 0.01f) << "channel " << c.channel;
    }
}

TEST (VuBallisticsTest, StartsAtMinus120WithNothingHeld)
{
    VuBallistics meter;
    EXPECT_EQ (meter.level, -120.0f);
    EXPECT_EQ (meter.peak, -120.0f);
    EXPECT_EQ (meter.holdFrames, 0);
    EXPECT_FALSE (meter.clip);
    EXPECT_EQ (meter.clipFrames, 0);
}

TEST (VuBallisticsTest, RisesAndFallsByAShareOfTheDistancePerFrame)
{
    struct Case { bool fast; float from; float to; float share; };
    // In the first row the level covers 0.6 of the 50 dB to the target and lands on -30. The
    // second step leaves 0.4 of the remaining 20 dB, which gives -18.
    const Case cases[] = {
        { true, -60.0f, -10.0f, 0.6f },
        { false, -60.0f, -10.0f, 0.35f },
        { true, -10.0f, -100.0f, 0.3f },
        { false, -10.0f, -100.0f, 0.1f },
        { true, -20.0f, -20.0f, 0.3f },   // equal counts as falling
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.fast ? "fast " : "slow ") << c.from << " -> " << c.to);
        VuBallistics meter;
        meter.level = c.from;
        VuBallistics::step (meter, c.to, -100.0f, c.fast);
        EXPECT_FLOAT_EQ (meter.level, c.from + (c.to - c.from) * c.share);

        // Frame after frame the distance shrinks by the same share.
        const auto distance = meter.level - c.to;
        VuBallistics::step (meter, c.to, -100.0f, c.fast);
        EXPECT_NEAR (meter.level - c.to, distance * (1.0f - c.share), 1.0e-4f);
    }
}

TEST (VuBallisticsTest, TheLevelNeverGoesBelowMinus120)
{
    VuBallistics meter;
    // Falling by 0.3 of the 380 dB distance would reach -234, so the result shows the lower limit
    // at work.
    VuBallistics::step (meter, -500.0f, -100.0f, true);
    EXPECT_EQ (meter.level, -120.0f);
}

TEST (VuBallisticsTest, APeakHolds48FramesThenFalls06DbPerFrameToTheFloor)
{
    VuBallistics meter;
    VuBallistics::step (meter, -10.0f, -6.0f, true);
    EXPECT_EQ (meter.peak, -6.0f);
    EXPECT_EQ (meter.holdFrames, 48);

    // The frame that sets the peak loads the counter, and the 48 quieter frames after it only
    // count down. The 49th is the first to lower the peak.
    for (int frame = 1; frame <= 48; ++frame)
    {
        VuBallistics::step (meter, -100.0f, -100.0f, true);
        ASSERT_EQ (meter.peak, -6.0f) << "frame " << frame;
    }

    VuBallistics::step (meter, -100.0f, -100.0f, true);
    EXPECT_FLOAT_EQ (meter.peak, -6.6f);
    VuBallistics::step (meter, -100.0f, -100.0f, true);
    EXPECT_FLOAT_EQ (meter.peak, -7.2f);

    // From -7.2 dB to -100 takes about 155 frames at 0.6 dB each, so 200 are enough to arrive and
    // then show that the peak goes no further.
    for (int frame = 0; frame < 200; ++frame)
        VuBallistics::step (meter, -100.0f, -100.0f, true);

    EXPECT_EQ (meter.peak, -100.0f);

    // An equal peak counts as a rise and restarts the hold.
    VuBallistics::step (meter, -100.0f, -100.0f, true);
    EXPECT_EQ (meter.holdFrames, 48);
}

TEST (VuBallisticsTest, AFallingPeakStopsAtTheFramesPeak)
{
    VuBallistics meter;
    VuBallistics::step (meter, -10.0f, -6.0f, true);

    // These frames are quieter than the held -6 dB, so they use up the hold without restarting it.
    for (int frame = 0; frame < 48; ++frame)
        VuBallistics::step (meter, -10.0f, -6.3f, true);

    VuBallistics::step (meter, -10.0f, -6.3f, true);
    // A full step would give -6.6 dB, which is below what this frame actually reached, so the fall
    // ends at -6.3.
    EXPECT_FLOAT_EQ (meter.peak, -6.3f);
}

TEST (VuBallisticsTest, AClipStaysLit90FramesAfterTheLastAndClearsOnThe91st)
{
    VuBallistics meter;
    VuBallistics::step (meter, -3.0f, -0.1f, true);   // -0.1 dB is a clip
    EXPECT_TRUE (meter.clip);
    EXPECT_EQ (meter.clipFrames, 90);

    // A repeated clip reloads the counter to 90 instead of letting it run down, so the light is
    // timed from the latest clip.
    VuBallistics::step (meter, -3.0f, 0.0f, true);    // the last clipping frame
    EXPECT_EQ (meter.clipFrames, 90);

    for (int frame = 1; frame <= 90; ++frame)
    {
        // -0.11 dB lies just under the limit of -0.1 dB, which itself counts as a clip, so these
        // frames only run the counter down.
        VuBallistics::step (meter, -3.0f, -0.11f, true);
        ASSERT_TRUE (meter.clip) << "frame " << frame;
    }

    VuBallistics::step (meter, -3.0f, -0.11f, true);
    EXPECT_FALSE (meter.clip);
}

TEST (VuBallisticsTest, AFullScaleSineSettlesAtMinus3DbAndClips)
{
    const auto sine = tonefold::test::sineWave (1000.0, 48000.0, 2400);
    const auto levels = VuBallistics::measure (sine.data(), 2400);
    VuBallistics meter;

    // The slow rise leaves 0.65 of the distance per frame. After 60 frames, practically nothing is
    // left of the 117 dB between -120 and -3.01.
    for (int frame = 0; frame < 60; ++frame)
        VuBallistics::step (meter, levels.rmsDb, levels.peakDb, false);

    EXPECT_NEAR (meter.level, -3.01f, 0.01f);
    // The sine's peak is near 0 dB, so the clip light is on although the RMS level settles 3 dB
    // lower.
    EXPECT_TRUE (meter.clip);
}
