/*
 * Checks the MeterHelpers conversions with tables of inputs and expected results, each walked by
 * one loop, so covering a new case means adding a row. The calls share no meter object, and the
 * order of the rows doesn't matter. The values streamed after an expectation, or put in a trace,
 * identify the row that failed. Comparisons are exact except for the level curves, which go
 * through powers and divisions and get a small tolerance.
 */
#include "analysis/MeterHelpers.h"

#include <gtest/gtest.h>

TEST (MeterHelpersTest, PicksTheChannelAndReadsEveryOtherValueAsMid)
{
    struct Case { int channel; float expected; };
    // With left 0.75 and right -0.25, mid is (0.75 - 0.25) / 2 = 0.25 and side is (0.75 + 0.25) /
    // 2 = 0.5. These values are exact in binary, so the loop can compare without a tolerance.
    const Case cases[] = {
        { AnalysisChannel::left, 0.75f },
        { AnalysisChannel::right, -0.25f },
        { AnalysisChannel::mid, 0.25f },
        { AnalysisChannel::side, 0.5f },
        { 0, 0.25f },
        { 5, 0.25f },
        { -1, 0.25f },
        { 1000, 0.25f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MeterHelpers::pickAnalysisChannel (c.channel, 0.75f, -0.25f), c.expected) << "channel " << c.channel;
}

TEST (MeterHelpersTest, RebuildsOnlyWhenTheRateMovedByMoreThanHalfAHertz)
{
    struct Case { double tapRate; double preparedRate; bool rebuild; };
    // The limit itself doesn't count as moved: 48000.5 against 48000 differs by exactly 0.5 and
    // keeps the old state, while 48000.6 triggers a rebuild. Both directions are covered.
    const Case cases[] = {
        { 48000.0, 0.0, true },        // never prepared
        { 48000.0, 48000.0, false },
        { 48000.5, 48000.0, false },
        { 47999.5, 48000.0, false },
        { 48000.6, 48000.0, true },
        { 47999.4, 48000.0, true },
        { 44100.0, 48000.0, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MeterHelpers::sampleRateMoved (c.tapRate, c.preparedRate), c.rebuild)
            << c.tapRate << " after " << c.preparedRate;
}

TEST (MeterHelpersTest, BandMixColourReadsLowRedMidGreenHighBlue)
{
    struct Case { float low, mid, high; float red, green, blue; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },     // silence is black
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.1f, 0.08f },
        { 0.0f, 1.0f, 0.0f, 0.15f, 1.0f, 0.2f },
        { 0.0f, 0.0f, 1.0f, 0.1f, 0.35f, 1.0f },
        { 0.2f, 0.0f, 0.0f, 1.0f, 0.1f, 0.08f },   // only the shares count
        // Equal shares: every band a third, red = green = (1 + 0.15 + 0.1) / 3 ... normalised by
        // the largest, which is green (0.1 + 1 + 0.35).
        { 0.5f, 0.5f, 0.5f, 1.25f / 1.45f, 1.0f, 1.28f / 1.45f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.low << " " << c.mid << " " << c.high);
        const auto colour = MeterHelpers::bandMixColour (c.low, c.mid, c.high);
        EXPECT_EQ (colour.getAlpha(), 255);
        // The expected float goes through JUCE's own conversion to 8 bits, one component at a
        // time, so both sides round alike and can be compared exactly.
        EXPECT_EQ (colour.getRed(), juce::Colour::fromFloatRGBA (c.red, 0, 0, 1).getRed());
        EXPECT_EQ (colour.getGreen(), juce::Colour::fromFloatRGBA (0, c.green, 0, 1).getGreen());
        EXPECT_EQ (colour.getBlue(), juce::Colour::fromFloatRGBA (0, 0, c.blue, 1).getBlue());
    }
}

TEST (MeterHelpersTest, NamesTheNearestNoteInSharpsWithItsOctave)
{
    struct Case { double hz; const char* name; };
    // The switch to the next name lies half a semitone up: 12 * log2(452 / 440) is about 0.47 and
    // stays on A4, while 453.5 Hz gives about 0.52 and rounds up to A#4.
    const Case cases[] = {
        { 440.0, "A4" },
        { 261.63, "C4" },
        { 466.16, "A#4" },
        { 8.2, "C-1" },
        { 27.5, "A0" },
        { 4186.01, "C8" },
        { 452.0, "A4" },       // less than a quarter tone above
        { 453.5, "A#4" },      // more than a quarter tone above
        { 0.0, "" },
        { -440.0, "" },
        { std::numeric_limits<double>::quiet_NaN(), "" },
        { std::numeric_limits<double>::infinity(), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MeterHelpers::frequencyToNoteName (c.hz), juce::String (c.name)) << c.hz << " Hz";
}

TEST (MeterHelpersTest, LevelToUnitSpansMinus90ToMinus6DbInBothCurves)
{
    struct Case { float decibels; int curve; float brightness; float expected; };
    // Curve 0 is (dB + 90) / 84, so -48 dB gives 42 / 84 = 0.5. Curve 1 is 10^((dB + 6) / 20), so
    // -26 dB gives 0.1. Brightness multiplies by 1 + 2 * brightness: -76 dB gives 14 / 84 * 3 =
    // 0.5.
    const Case cases[] = {
        { -100.0f, 0, 0.0f, 0.0f },
        { -90.0f, 0, 0.0f, 0.0f },
        { -48.0f, 0, 0.0f, 0.5f },
        { -6.0f, 0, 0.0f, 1.0f },
        { 0.0f, 0, 0.0f, 1.0f },
        { -90.0f, 1, 0.0f, 1.0f / std::pow (10.0f, 4.2f) },
        { -26.0f, 1, 0.0f, 0.1f },
        { -6.0f, 1, 0.0f, 1.0f },
        { 6.0f, 1, 0.0f, 1.0f },
        { -48.0f, 0, 1.0f, 1.0f },      // brightness 1 triples the level before clamping
        { -76.0f, 0, 1.0f, 0.5f },
        { -48.0f, 0, 0.5f, 1.0f },
        { -69.0f, 0, 0.5f, 0.5f },
        { -26.0f, 2, 0.0f, 64.0f / 84.0f },   // other curves read as logarithmic
    };

    for (const auto& c : cases)
        EXPECT_NEAR (MeterHelpers::levelToUnit (c.decibels, c.curve, c.brightness), c.expected, 1.0e-5f)
            << c.decibels << " dB, curve " << c.curve << ", brightness " << c.brightness;
}
