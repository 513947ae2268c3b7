/*
 * Checks a spectrum analyser that turns each frame of samples into levels in decibels per bin,
 * then derives a smoothed level and a held peak from them. Both jump up at once; the smoothed
 * level falls at a fixed rate, and the peak waits out its hold before it falls. Falls and holds
 * depend on the time between frames, which the analyser reads from a clock function passed to its
 * constructor. The fixture supplies a clock it can move by hand, so the timing is repeatable.
 * Changing the order resizes the buffers and clears the history.
 */
#include "analysis/SpectrumAnalyser.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
    struct SpectrumAnalyserFixture : public testing::Test
    {
        double nowMs = 5000.0;
        // The lambda reads nowMs on each call, so a test can set the clock at any point. nowMs is
        // declared first and is therefore initialised before the analyser that may use it.
        SpectrumAnalyser analyser { [this] { return nowMs; } };

        void frame (const std::vector<float>& samples, double stepMs = 1000.0 / 60.0)
        {
            // The clock moves before the frame is processed, so stepMs is the time the analyser
            // sees since the previous frame.
            nowMs += stepMs;
            analyser.processFrame (samples.data(), (int) samples.size());
        }

        std::vector<float> silence() const
        {
            // This and sineOnBin use the current fftSize, so call them after setOrder; samples
            // made earlier would have the wrong length or lie on another bin.
            return std::vector<float> ((size_t) analyser.fftSize, 0.0f);
        }

        std::vector<float> sineOnBin (double bin, double amplitude = 1.0) const
        {
            const auto rate = 48000.0;
            return tonefold::test::sineWave (bin * rate / analyser.fftSize, rate, analyser.fftSize, amplitude);
        }
    };
}

TEST_F (SpectrumAnalyserFixture, StartsAtOrder11WithEverythingAtTheFloor)
{
    EXPECT_EQ (analyser.order, 11);
    EXPECT_EQ (analyser.fftSize, 2048);
    EXPECT_FLOAT_EQ (analyser.fallRate, 2.4f);
    EXPECT_FLOAT_EQ (analyser.peakFallRate, 1.008f);
    ASSERT_NE (analyser.fft, nullptr);
    EXPECT_EQ (analyser.fft->getSize(), 2048);
    EXPECT_EQ (analyser.window.size(), 2048u);
    EXPECT_EQ (analyser.fftBuffer.size(), 4096u);
    EXPECT_EQ (analyser.smoothedDb, std::vector<float> (1024, -100.0f));
    EXPECT_EQ (analyser.peakHoldLeft, std::vector<float> (1024, 0.0f));
    // Zero stands for no frame yet, which the first frame relies on to choose its time step.
    EXPECT_EQ (analyser.lastFrameMs, 0.0);
}

TEST_F (SpectrumAnalyserFixture, OrdersAreClampedTo10Through14)
{
    struct Case { int asked; int order; };
    const Case cases[] = { { 9, 10 }, { -3, 10 }, { 10, 10 }, { 12, 12 }, { 14, 14 }, { 15, 14 }, { 99, 14 } };

    for (const auto& c : cases)
    {
        analyser.setOrder (c.asked);
        EXPECT_EQ (analyser.order, c.order) << c.asked;
        EXPECT_EQ (analyser.fftSize, 1 << c.order);
        EXPECT_EQ (analyser.fft->getSize(), 1 << c.order);
        EXPECT_EQ (analyser.levelDb.size(), (size_t) (1 << c.order) / 2);
    }
}

TEST_F (SpectrumAnalyserFixture, TheWindowIsASymmetricHannOfUnitMean)
{
    analyser.setOrder (10);
    const auto& w = analyser.window;
    EXPECT_NEAR (std::accumulate (w.begin(), w.end(), 0.0) / 1024.0, 1.0, 1.0e-6);
    EXPECT_NEAR (w.front(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (w.back(), 0.0f, 1.0e-6f);
    // Indices 100 and 923 add up to 1023, so they mirror each other in a symmetric window of 1024
    // points.
    EXPECT_NEAR (w[100], w[923], 1.0e-5f);
    // A Hann window averages half its maximum, so scaling it to a mean of 1 puts the maximum at 2.
    // That scaling makes a full-scale sine on a bin read 0 dB.
    EXPECT_NEAR (*std::max_element (w.begin(), w.end()), 2.0f, 0.01f);
}

TEST_F (SpectrumAnalyserFixture, TheSameOrderAgainKeepsLevelsPeaksAndHolds)
{
    frame (sineOnBin (100.0));
    const auto peaks = analyser.peakDb;
    const auto* fft = analyser.fft.get();

    analyser.setOrder (11);
    EXPECT_EQ (analyser.fft.get(), fft);
    EXPECT_EQ (analyser.peakDb, peaks);
    EXPECT_FLOAT_EQ (analyser.peakHoldLeft[100], 0.75f);

    // A real change resets the history but keeps the frame clock.
    analyser.setOrder (12);
    // Order 12 has 4096 / 2 = 2048 bins. Old peaks belong to other frequencies after the change,
    // so they go back to the floor.
    EXPECT_EQ (analyser.peakDb, std::vector<float> (2048, -100.0f));
    EXPECT_EQ (analyser.lastFrameMs, nowMs);
}

TEST_F (SpectrumAnalyserFixture, AFullScaleSineOnABinReadsZeroDb)
{
    struct Case { int order; double bin; };
    const Case cases[] = { { 10, 37.0 }, { 11, 100.0 }, { 12, 913.0 }, { 14, 2000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        // Each row changes the order, which puts the levels back at the floor. The equalities
        // below therefore show that smoothed level and peak rise to a louder frame in a single
        // step.
        analyser.setOrder (c.order);
        frame (sineOnBin (c.bin));
        const auto k = (size_t) c.bin;
        EXPECT_NEAR (analyser.levelDb[k], 0.0f, 0.05f);
        EXPECT_LT (analyser.levelDb[k + 3], -40.0f);   // Hann sidelobes fall away fast
        EXPECT_EQ (analyser.smoothedDb[k], analyser.levelDb[k]);
        EXPECT_EQ (analyser.peakDb[k], analyser.levelDb[k]);
    }
}

TEST_F (SpectrumAnalyserFixture, ASineBetweenTwoBinsReadsOnBothWithTheHannScallopLoss)
{
    frame (sineOnBin (200.5, 0.5));
    // -6 dB for the amplitude, about -1.42 dB of scalloping halfway between bins.
    EXPECT_NEAR (analyser.levelDb[200], -6.02f - 1.42f, 0.1f);
    EXPECT_NEAR (analyser.levelDb[201], -6.02f - 1.42f, 0.1f);
    EXPECT_LT (analyser.levelDb[199], analyser.levelDb[200] - 6.0f);
    EXPECT_LT (analyser.levelDb[202], analyser.levelDb[201] - 6.0f);
}

TEST_F (SpectrumAnalyserFixture, SilenceReadsTheFloorInEveryBin)
{
    frame (silence());
    EXPECT_EQ (analyser.levelDb, std::vector<float> (1024, -100.0f));
    EXPECT_EQ (analyser.smoothedDb, std::vector<float> (1024, -100.0f));

    // No samples at all, or too few, read as zero padding.
    analyser.processFrame (nullptr, 0);
    EXPECT_EQ (analyser.levelDb, std::vector<float> (1024, -100.0f));
    const auto half = sineOnBin (64.0);
    frame (std::vector<float> (half.begin(), half.begin() + 1024));
    // Half the samples collect half the window's sum, so the tone reads about -6 dB instead of 0.
    EXPECT_GT (analyser.levelDb[64], -10.0f);
}

TEST_F (SpectrumAnalyserFixture, TheSmoothedLevelFallsAtItsRatePerSixtiethOfASecond)
{
    const auto loud = sineOnBin (100.0);
    frame (loud);
    const auto start = analyser.smoothedDb[100];

    struct Step { double ms; float fall; };
    // The fall is 2.4 dB times the step in sixtieths of a second, with the step limited to 1/240
    // to 1/10 s. So 1 ms counts as a quarter frame, 0.6 dB, and 2 s as six frames, 14.4 dB.
    const Step steps[] = {
        { 1000.0 / 60.0, 2.4f },
        { 1000.0 / 30.0, 4.8f },
        { 1.0, 0.6f },           // closer than 1/240 s counts as 1/240 s
        { 2000.0, 14.4f },       // after a long pause, at most 0.1 s
    };

    auto expected = start;

    for (const auto& s : steps)
    {
        frame (silence(), s.ms);
        expected -= s.fall;
        EXPECT_NEAR (analyser.smoothedDb[100], expected, 1.0e-3f) << s.ms << " ms";
    }

    // It never falls below the frame's own level.
    for (int i = 0; i < 60; ++i)
        frame (silence());

    EXPECT_EQ (analyser.smoothedDb[100], -100.0f);
}

TEST_F (SpectrumAnalyserFixture, TheFirstFrameCountsAsOneSixtiethOfASecond)
{
    // Whatever the clock says, a first frame has no predecessor: it falls by one frame's worth.
    nowMs = 1.0e9;
    analyser.smoothedDb[7] = 0.0f;
    analyser.peakDb[7] = 0.0f;
    analyser.peakHoldLeft[7] = 0.5f;
    // A plain difference from the zero start time would hit the 0.1 s limit and drop the level by
    // 14.4 dB. The temporary vector lives until the call returns, so its data pointer stays valid.
    analyser.processFrame (silence().data(), analyser.fftSize);

    EXPECT_FLOAT_EQ (analyser.smoothedDb[7], -2.4f);
    EXPECT_FLOAT_EQ (analyser.peakHoldLeft[7], 0.5f - 1.0f / 60.0f);
    EXPECT_EQ (analyser.lastFrameMs, 1.0e9);
}

TEST_F (SpectrumAnalyserFixture, APeakHoldsForThreeQuartersOfASecondThenFallsNoLowerThanTheSmoothedLevel)
{
    frame (sineOnBin (100.0));
    const auto top = analyser.peakDb[100];

    // 45 frames of 1/60 s use up the 0.75 s hold.
    for (int i = 0; i < 45; ++i)
    {
        frame (sineOnBin (100.0, 0.1));
        ASSERT_EQ (analyser.peakDb[100], top) << "frame " << i;
    }

    // The frame that uses up the hold doesn't lower the peak yet; the fall begins with the next
    // one.
    EXPECT_NEAR (analyser.peakHoldLeft[100], 0.0f, 1.0e-5f);

    // Float rounding may leave a sliver of hold for one more frame.
    if (analyser.peakHoldLeft[100] > 0.0f)
        frame (sineOnBin (100.0, 0.1));

    frame (sineOnBin (100.0, 0.1));
    EXPECT_NEAR (analyser.peakDb[100], top - 1.008f, 1.0e-3f);

    frame (sineOnBin (100.0, 0.1));
    EXPECT_NEAR (analyser.peakDb[100], top - 2.016f, 1.0e-3f);

    // The smoothed level settles at -20 dB; the peak stops there.
    for (int i = 0; i < 60; ++i)
        frame (sineOnBin (100.0, 0.1));

    EXPECT_NEAR (analyser.smoothedDb[100], -20.0f, 0.05f);
    EXPECT_EQ (analyser.peakDb[100], analyser.smoothedDb[100]);
}

TEST_F (SpectrumAnalyserFixture, ALouderFrameRestartsTheHold)
{
    frame (sineOnBin (100.0, 0.5));

    // Twenty frames use a third of a second of hold. About 0.42 s is left, so a reading of 0.75 s
    // afterwards can only come from a restart.
    for (int i = 0; i < 20; ++i)
        frame (silence());

    frame (sineOnBin (100.0, 1.0));
    EXPECT_FLOAT_EQ (analyser.peakHoldLeft[100], 0.75f);
    EXPECT_NEAR (analyser.peakDb[100], 0.0f, 0.05f);
}
