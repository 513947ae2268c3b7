#include "engine/AnalysisTap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    juce::AudioBuffer<float> ramp (int channels, int frames, float first)
    {
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, first + (float) i + 100000.0f * (float) c);

        return buffer;
    }
}

TEST (AnalysisTapTest, BeforeAnyWriteReadsGiveZerosAndFalse)
{
    AnalysisTap tap;
    EXPECT_FALSE (tap.hasData());
    EXPECT_EQ (tap.getSampleRate(), 44100.0);

    std::vector<float> left (100, -1.0f), right (100, -1.0f);
    EXPECT_FALSE (tap.readLatest (left.data(), right.data(), 100));

    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.0f);
        EXPECT_EQ (right[i], 0.0f);
    }

    EXPECT_FALSE (tap.readLatest (left.data(), right.data(), 0));
}

TEST (AnalysisTapTest, ReadsTheNewestFramesOldestFirst)
{
    AnalysisTap tap;
    tap.write (ramp (2, 1000, 0.0f), 1000);
    tap.write (ramp (2, 1000, 1000.0f), 1000);

    std::vector<float> left (300), right (300);
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), 300));
    EXPECT_EQ (left.front(), 1700.0f);
    EXPECT_EQ (left.back(), 1999.0f);
    EXPECT_EQ (right.back(), 101999.0f);
}

TEST (AnalysisTapTest, AskingForMoreThanTheRingDeliversItsCapacity)
{
    AnalysisTap tap;
    tap.write (ramp (2, 40000, 0.0f), 40000);   // wraps once

    std::vector<float> left (40000, -1.0f), right (40000, -1.0f);
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), 40000));
    EXPECT_EQ (left[0], 40000.0f - 32768.0f);
    EXPECT_EQ (left[32767], 39999.0f);
    EXPECT_EQ (left[32768], -1.0f);   // beyond 32768 nothing is written
}

TEST (AnalysisTapTest, AMonoBufferFeedsBothSides)
{
    AnalysisTap tap;
    tap.write (ramp (1, 64, 5.0f), 64);

    std::vector<float> left (64), right (64);
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), 64));
    EXPECT_EQ (left, right);
    EXPECT_EQ (left.back(), 68.0f);
}

TEST (AnalysisTapTest, IgnoresEmptyWritesAndNonPositiveRates)
{
    AnalysisTap tap;
    juce::AudioBuffer<float> none;
    tap.write (none, 100);
    tap.write (ramp (2, 10, 0.0f), 0);
    EXPECT_FALSE (tap.hasData());

    tap.setSampleRate (0.0);
    tap.setSampleRate (-48000.0);
    EXPECT_EQ (tap.getSampleRate(), 44100.0);
    tap.setSampleRate (48000.0);
    EXPECT_EQ (tap.getSampleRate(), 48000.0);
}
