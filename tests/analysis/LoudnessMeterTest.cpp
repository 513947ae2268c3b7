/*
 * Tests the loudness meter against published filter coefficients and signals of known level. The
 * helper feed hands samples to process in short chunks; the meter gathers them into blocks of a
 * tenth of a second and keeps the newest 30. The figures are means over the last blocks,
 * K-weighted for the LUFS modes and unweighted for the RMS modes, while the sample peak is held
 * separately. Calling prepare sizes the blocks for a rate and clears blocks and peak, which lets a
 * test reuse one meter.
 */
#include "analysis/LoudnessMeter.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

namespace
{
    // Feeds seconds of a stereo signal in chunks of 1/60 s, as the widget's frames do.
    void feed (LoudnessMeter& meter, const std::vector<float>& left, const std::vector<float>& right, double rate)
    {
        // 800 samples at 48 kHz and 735 at 44.1 kHz. The rate must be at least 30, or the chunk
        // rounds to 0 and the loop below does not advance.
        const auto chunk = (int) std::round (rate / 60.0);

        for (size_t start = 0; start < left.size(); start += (size_t) chunk)
        {
            // The last chunk may be shorter. The length comes from left alone, so right must have
            // at least as many samples.
            const auto count = (int) juce::jmin ((size_t) chunk, left.size() - start);
            meter.process (left.data() + start, right.data() + start, count);
        }
    }

    std::vector<float> sineAtDbfs (double frequency, double rate, double seconds, double dbfs)
    {
        // The level is that of the sine's peak, not its RMS: -20 dBFS gives an amplitude of 0.1.
        return tonefold::test::sineWave (frequency, rate, (int) std::round (seconds * rate),
                                         std::pow (10.0, dbfs / 20.0));
    }
}

TEST (LoudnessMeterTest, At48kHzTheFiltersHaveThePublishedKWeightingCoefficients)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);

    const auto& shelf = meter.getShelf();
    EXPECT_NEAR (shelf.b0, 1.53512485958697, 1.0e-9);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, 1.0e-9);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, 1.0e-9);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, 1.0e-9);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, 1.0e-9);

    const auto& highPass = meter.getHighPass();
    // The numerator is exactly 1, -2, 1. It sums to zero, so a constant offset adds no lasting
    // weighted energy.
    EXPECT_EQ (highPass.b0, 1.0);
    EXPECT_EQ (highPass.b1, -2.0);
    EXPECT_EQ (highPass.b2, 1.0);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, 1.0e-9);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, 1.0e-9);
}

TEST (LoudnessMeterTest, PreparingSizesTheBlocksAndClearsEverything)
{
    struct Case { double rate; double usedRate; int blockLength; };
    // Rates of 0 or less fall back to 48 kHz. At 4 Hz a tenth of a second is less than one sample,
    // so the block length is held at 1.
    const Case cases[] = { { 48000.0, 48000.0, 4800 }, { 44100.0, 44100.0, 4410 }, { 22050.0, 22050.0, 2205 },
                           { 0.0, 48000.0, 4800 }, { -1.0, 48000.0, 4800 }, { 4.0, 4.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LoudnessMeter meter;
        const auto loud = sineAtDbfs (1000.0, 48000.0, 1.0, -3.0);
        // Fills blocks and peak first, so that the zeros below prove that prepare clears them.
        feed (meter, loud, loud, 48000.0);

        meter.prepare (c.rate);
        EXPECT_EQ (meter.getSampleRate(), c.usedRate);
        EXPECT_EQ (meter.getBlockLength(), c.blockLength);
        EXPECT_EQ (meter.getFilledBlocks(), 0);
        EXPECT_EQ (meter.getSamplePeak(), 0.0f);
        EXPECT_EQ (meter.meanWeighted (30), 0.0);
        EXPECT_EQ (meter.peakDb(), LoudnessMeter::noValue);
    }
}

TEST (LoudnessMeterTest, ABlockCompletesEverySixthFrameAt48kHz)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    // Six frames of 800 samples make exactly one block of 4800.
    const std::vector<float> frame (800, 0.25f);

    for (int i = 1; i <= 12; ++i)
    {
        meter.process (frame.data(), frame.data(), 800);
        // Integer division: 0 up to frame 5, 1 from frame 6 and 2 at frame 12.
        EXPECT_EQ (meter.getFilledBlocks(), i / 6) << "frame " << i;
    }

    // Until the first block is complete every figure reads "no value".
    LoudnessMeter fresh;
    fresh.prepare (48000.0);
    fresh.process (frame.data(), frame.data(), 800);

    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (fresh.valueForMode (mode), LoudnessMeter::noValue) << mode;
}

TEST (LoudnessMeterTest, MeansAverageOnlyTheBlocksThereAre)
{
    LoudnessMeter meter;
    meter.prepare (1000.0);   // blocks of 100 samples
    // Named after their energy, not their amplitude: 0.5 squared is 0.25. With the same signal on
    // both sides the plain energy stays 0.25, so it is averaged over the channels and not summed.
    const std::vector<float> quarter (100, 0.5f), half (100, std::sqrt (0.5f));
    meter.process (quarter.data(), quarter.data(), 100);   // plain energy 0.25
    meter.process (half.data(), half.data(), 100);         // plain energy 0.5

    EXPECT_EQ (meter.getFilledBlocks(), 2);
    // Two blocks are there, so the mean is (0.25 + 0.5) / 2 and not a sum divided by four.
    EXPECT_NEAR (meter.meanPlain (4), 0.375, 1.0e-7);   // "LUFS Momentary" with two blocks averages two
    EXPECT_NEAR (meter.meanPlain (1), 0.5, 1.0e-7);
    EXPECT_EQ (meter.meanPlain (0), 0.0);
    EXPECT_EQ (meter.meanPlain (-3), 0.0);

    // The ring keeps the newest 30.
    for (int i = 0; i < 40; ++i)
        meter.process (quarter.data(), quarter.data(), 100);

    // The 40 new blocks have pushed out the 0.5 block. Asking for 100 blocks below is limited to
    // the 30 held.
    EXPECT_EQ (meter.getFilledBlocks(), 30);
    EXPECT_NEAR (meter.meanPlain (30), 0.25, 1.0e-7);
    EXPECT_NEAR (meter.meanPlain (100), 0.25, 1.0e-7);
}

// The reference cases every loudness meter must meet: a stereo 1 kHz sine at -23 and at -33 dBFS
// reads -23 and -33 LUFS.
TEST (LoudnessMeterTest, StereoSinesReadTheirReferenceLoudness)
{
    struct Case { double rate; double dbfs; };
    const Case cases[] = { { 48000.0, -23.0 }, { 48000.0, -33.0 }, { 44100.0, -23.0 }, { 44100.0, -33.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.dbfs << " dBFS at " << c.rate);
        LoudnessMeter meter;
        meter.prepare (c.rate);
        // Four seconds make 40 blocks, enough to fill the ring and push out those from the
        // filters' start-up.
        const auto sine = sineAtDbfs (1000.0, c.rate, 4.0, c.dbfs);
        feed (meter, sine, sine, c.rate);

        ASSERT_EQ (meter.getFilledBlocks(), 30);   // both windows full
        // The weighted energies of the two channels are added, which makes up for the 3.01 dB
        // between a sine's peak and its RMS. The RMS modes average the channels and so stay 3.01
        // dB lower.
        EXPECT_NEAR (meter.valueForMode (LoudnessMeter::lufsMomentary), c.dbfs, 0.1);
        EXPECT_NEAR (meter.valueForMode (LoudnessMeter::lufsShortTerm), c.dbfs, 0.1);

        // The RMS modes read the sine's own RMS: its amplitude less 3.01 dB.
        EXPECT_NEAR (meter.valueForMode (LoudnessMeter::rmsFast), c.dbfs - 3.0103, 0.01);
        EXPECT_NEAR (meter.valueForMode (LoudnessMeter::rmsSlow), c.dbfs - 3.0103, 0.01);
        EXPECT_NEAR (meter.peakDb(), c.dbfs, 0.01);
    }
}

TEST (LoudnessMeterTest, AFullScale997HzSineReadsZeroOnBothChannelsAndMinus3OnOne)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    const auto sine = tonefold::test::sineWave (997.0, 48000.0, 48000);
    const std::vector<float> silence (sine.size(), 0.0f);
    feed (meter, sine, sine, 48000.0);
    EXPECT_NEAR (meter.valueForMode (LoudnessMeter::lufsMomentary), 0.0, 0.1);
    EXPECT_NEAR (meter.valueForMode (LoudnessMeter::rmsFast), -3.01, 0.02);

    // Clears the stereo blocks, which would otherwise still count towards the momentary window.
    meter.prepare (48000.0);
    feed (meter, sine, silence, 48000.0);
    // One silent channel halves the summed energy, and 10 × log10 (0.5) is about -3.01 dB.
    EXPECT_NEAR (meter.valueForMode (LoudnessMeter::lufsMomentary), -3.0, 0.1);
}

TEST (LoudnessMeterTest, SilenceGivesNoValueAndThePeakHoldsItsHighest)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    const std::vector<float> silence (48000, 0.0f);
    feed (meter, silence, silence, 48000.0);

    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (meter.valueForMode (mode), LoudnessMeter::noValue) << mode;

    EXPECT_EQ (meter.peakDb(), LoudnessMeter::noValue);

    const auto loud = sineAtDbfs (1000.0, 48000.0, 0.5, -3.2);
    // The sine is on the left side alone, so the peak must follow the louder channel and not an
    // average.
    feed (meter, loud, silence, 48000.0);

    // More than the 3 s window, so that the filters' tail after the sine has left it too.
    for (int second = 0; second < 4; ++second)
        feed (meter, silence, silence, 48000.0);
    // The four silent seconds replace the 30 blocks but leave the peak alone, as it does not decay
    // with time.
    EXPECT_NEAR (meter.peakDb(), -3.2, 0.01);
    EXPECT_EQ (meter.valueForMode (LoudnessMeter::lufsShortTerm), LoudnessMeter::noValue);
}

TEST (LoudnessMeterTest, EachModeHasItsCaptionAndUnknownModesReadAsMomentary)
{
    struct Case { int mode; const char* caption; };
    const Case cases[] = { { 0, "LUFS-M" }, { 1, "LUFS-S" }, { 2, "RMS" }, { 3, "RMS" }, { 7, "LUFS-M" }, { -1, "LUFS-M" } };

    for (const auto& c : cases)
        EXPECT_EQ (LoudnessMeter::captionForMode (c.mode), juce::String (c.caption)) << c.mode;

    LoudnessMeter meter;
    meter.prepare (48000.0);
    const auto sine = sineAtDbfs (1000.0, 48000.0, 1.0, -20.0);
    feed (meter, sine, sine, 48000.0);
    // Exact equality holds because an unknown mode takes the same calculation as momentary.
    EXPECT_EQ (meter.valueForMode (7), meter.valueForMode (LoudnessMeter::lufsMomentary));
}

TEST (LoudnessMeterTest, MomentaryFollowsAChangeWithinFourBlocksWhileShortTermLags)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    const auto loud = sineAtDbfs (1000.0, 48000.0, 3.0, -23.0);
    // 0.4 s is 19200 samples, exactly four blocks, so the momentary window holds nothing of the
    // loud part.
    const auto quiet = sineAtDbfs (1000.0, 48000.0, 0.4, -33.0);
    feed (meter, loud, loud, 48000.0);
    feed (meter, quiet, quiet, 48000.0);

    EXPECT_NEAR (meter.valueForMode (LoudnessMeter::lufsMomentary), -33.0, 0.1);
    // 26 of the 30 blocks are still loud. The quiet ones carry a tenth of the energy, so the mean
    // is (26 + 0.4) / 30 = 0.88 of the loud level, or about -23.6.
    EXPECT_GT (meter.valueForMode (LoudnessMeter::lufsShortTerm), -25.0);
}
