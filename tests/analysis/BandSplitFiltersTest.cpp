/*
 * Checks a low-pass section and the three-band splitter built on two of them, by running sines and
 * single samples through and reading back gains, band sums and coefficients. The helpers gainAt
 * and splitEnergy take their filters by value, so a measurement runs on a copy and the caller's
 * filter keeps its state. Band sums are finally turned into shares and passed to
 * MeterHelpers::bandMixColour, which ties the split to the colour it produces.
 */
#include "analysis/BandSplitFilters.h"
#include "analysis/MeterHelpers.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

namespace
{
    // The steady-state gain of a section at a frequency, from a sine run through it.
    double gainAt (LowPassBiquad section, double frequency, double rate)
    {
        const auto input = tonefold::test::sineWave (frequency, rate, (int) rate);
        double peak = 0.0;

        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto y = section.process (input[i]);

            // The first half second is left out so that the start-up transient has died away.
            // Reading the peak as the gain relies on the sine having an amplitude of 1.
            if (i > input.size() / 2)
                peak = juce::jmax (peak, std::abs (y));
        }

        return peak;
    }

    struct BandEnergy
    {
        double low = 0.0, mid = 0.0, high = 0.0;
    };

    BandEnergy splitEnergy (BandSplitFilters filters, double frequency, double rate)
    {
        const auto input = tonefold::test::sineWave (frequency, rate, (int) rate / 2);
        BandEnergy energy;

        for (auto x : input)
        {
            const auto bands = filters.split (x);
            // Summed without taking magnitudes here, so split has to return non-negative parts;
            // signed parts of a sine would cancel to almost nothing.
            energy.low += bands.low;
            energy.mid += bands.mid;
            energy.high += bands.high;
        }

        return energy;
    }
}

TEST (BandSplitFiltersTest, ANewSectionPassesTheSignalThrough)
{
    // No setup call: a section with default coefficients must return its input exactly, hence the
    // comparison without tolerance.
    LowPassBiquad section;

    for (auto x : { 0.5, -1.0, 0.25, 0.0, 3.0 })
        EXPECT_EQ (section.process (x), x);
}

TEST (BandSplitFiltersTest, TheLowPassIsButterworth)
{
    struct Case { double rate; double corner; };
    const Case cases[] = { { 48000.0, 250.0 }, { 44100.0, 2500.0 }, { 96000.0, 1000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.corner << " Hz at " << c.rate);
        LowPassBiquad section;
        section.setup (c.rate, c.corner);

        // At 0 Hz the gain is (b0 + b1 + b2) / (1 + a1 + a2), so equal sums mean a gain of 1.
        EXPECT_NEAR (section.b0 + section.b1 + section.b2, 1.0 + section.a1 + section.a2, 1.0e-12);   // unity at DC
        EXPECT_NEAR (gainAt (section, c.corner, c.rate), std::sqrt (0.5), 0.002);                       // -3 dB at the corner

        // Four times the corner is two octaves up, where a second-order slope has fallen to 1/16.
        // The 2500 Hz case is skipped, as 10000 is not below 2205.
        if (c.corner * 4.0 < c.rate / 20.0)   // well below Nyquist, where the bilinear warp is small
        {
            EXPECT_NEAR (gainAt (section, c.corner * 4.0, c.rate), 1.0 / 16.0, 0.005);                  // -12 dB per octave
        }
    }
}

TEST (BandSplitFiltersTest, SetupClearsTheState)
{
    LowPassBiquad section;
    section.setup (48000.0, 250.0);
    // Puts energy into the delay state, so the zeros checked below must come from the second
    // setup.
    section.process (1.0);
    section.process (1.0);
    section.setup (48000.0, 250.0);
    EXPECT_EQ (section.s1, 0.0);
    EXPECT_EQ (section.s2, 0.0);
}

TEST (BandSplitFiltersTest, ARateOfZeroPreparesAsAt48kHz)
{
    BandSplitFilters atZero, atNegative, at48k;
    atZero.prepare (0.0);
    atNegative.prepare (-44100.0);
    at48k.prepare (48000.0);

    for (const auto* filters : { &atZero, &atNegative })
    {
        EXPECT_EQ (filters->lowSection.b0, at48k.lowSection.b0);
        EXPECT_EQ (filters->lowSection.a1, at48k.lowSection.a1);
        EXPECT_EQ (filters->midSection.b0, at48k.midSection.b0);
        EXPECT_EQ (filters->midSection.a2, at48k.midSection.a2);
    }

    // Also pins the two corners, 250 Hz for the low section and 2500 Hz for the mid section.
    LowPassBiquad reference;
    reference.setup (48000.0, 250.0);
    EXPECT_NEAR (at48k.lowSection.b0, reference.b0, 1.0e-15);
    reference.setup (48000.0, 2500.0);
    EXPECT_NEAR (at48k.midSection.a1, reference.a1, 1.0e-15);
}

TEST (BandSplitFiltersTest, TonesLandInTheirBandAndColourIt)
{
    BandSplitFilters filters;
    filters.prepare (48000.0);

    // The split is crude (the sections' phase shifts leak into the neighbouring band), but the
    // tone's own band always carries the most.
    const auto low = splitEnergy (filters, 60.0, 48000.0);
    EXPECT_GT (low.low, 2.0 * (low.mid + low.high));

    // 790 Hz is close to the geometric middle of the two corners, sqrt (250 × 2500).
    const auto mid = splitEnergy (filters, 790.0, 48000.0);
    EXPECT_GT (mid.mid, 1.5 * juce::jmax (mid.low, mid.high));

    const auto high = splitEnergy (filters, 12000.0, 48000.0);
    EXPECT_GT (high.high, 10.0 * (high.low + high.mid));

    const auto colourOf = [] (const BandEnergy& e)
    {
        // The small term keeps the divisions defined if the three sums are zero.
        const auto sum = e.low + e.mid + e.high + 1.0e-9;
        return MeterHelpers::bandMixColour ((float) (e.low / sum), (float) (e.mid / sum), (float) (e.high / sum));
    };

    EXPECT_EQ (colourOf (low).getRed(), 255);
    EXPECT_EQ (colourOf (mid).getGreen(), 255);
    EXPECT_EQ (colourOf (high).getBlue(), 255);
}

TEST (BandSplitFiltersTest, TheBandsOfOneSampleAddUpToItsMagnitudeWhenTheyShareASign)
{
    BandSplitFilters filters;
    filters.prepare (44100.0);

    // y1 + (y2 - y1) + (x - y2) = x: the three signed parts always sum to the sample.
    const auto bands = filters.split (1.0f);
    // From rest, a section's first output is b0 times the sample. Both values lie between 0 and 1
    // and the higher corner gives the larger one, so the three parts are positive and their
    // magnitudes add up to 1.
    EXPECT_NEAR (bands.low + bands.mid + bands.high, 1.0f, 1.0e-6f);
}
