#pragma once

#include "analysis/LowPassBiquad.h"

#include <cmath>

/** Splits a signal into three bands at 250 Hz and 2500 Hz with two low-pass sections; the
    "Multi-band" colouring of the oscilloscope, stereometer and waveform. The owner keeps the rate
    it last prepared for and rebuilds when MeterHelpers::sampleRateMoved says so; between
    preparations the state simply runs on. */
struct BandSplitFilters final
{
    struct Bands
    {
        float low = 0.0f, mid = 0.0f, high = 0.0f;   // magnitudes of the sample in each band
    };

    /** A rate of 0 or below is taken as 48000 Hz. */
    void prepare (double sampleRate) noexcept;

    Bands split (float x) noexcept
    {
        const auto y1 = (float) lowSection.process (x);
        const auto y2 = (float) midSection.process (x);
        return { std::abs (y1), std::abs (y2 - y1), std::abs (x - y2) };
    }

    LowPassBiquad lowSection;   // 250 Hz
    LowPassBiquad midSection;   // 2500 Hz

    JUCE_LEAK_DETECTOR (BandSplitFilters)
};
