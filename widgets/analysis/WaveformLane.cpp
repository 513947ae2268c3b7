/*
 * Reduces a slice of audio frames to one history column by scanning for its extremes, then
 * deriving a colour from either its band energies or its peak. The band filters and the smoothed
 * band levels carry over from column to column, so slices have to arrive in time order.
 */
#include "widgets/analysis/WaveformLane.h"

#include "analysis/MeterHelpers.h"
#include "ui/ColourMaps.h"

#include <cmath>

void WaveformLane::clear (int columns)
{
    lows.assign ((size_t) columns, 0.0f);
    highs.assign ((size_t) columns, 0.0f);
    colours.assign ((size_t) columns, juce::Colour());
    hasBands = false;
}

void WaveformLane::fillColumn (int position, const float* left, const float* right, int begin, int end, int channel,
                               int colourMode)
{
    if (position < 0 || position >= (int) lows.size())
        return;

    // The range starts inverted so the first sample within -1..1 sets both ends.
    auto low = 1.0f, high = -1.0f;
    double sumLow = 0.0, sumMid = 0.0, sumHigh = 0.0;
    const auto multiBand = colourMode == 1;

    for (int i = begin; i < end; ++i)
    {
        const auto v = MeterHelpers::pickAnalysisChannel (channel, left[i], right[i]);
        low = juce::jmin (low, v);
        high = juce::jmax (high, v);

        if (multiBand)
        {
            const auto bands = split.split (v);
            sumLow += (double) bands.low * bands.low;
            sumMid += (double) bands.mid * bands.mid;
            sumHigh += (double) bands.high * bands.high;
        }
    }

    // An empty slice would leave the inverted range 1..-1, which draws as a full-height bar, so it
    // becomes a flat 0.
    if (end <= begin)
        low = high = 0.0f;

    lows[(size_t) position] = low;
    highs[(size_t) position] = high;

    if (multiBand)
    {
        const auto frames = (double) juce::jmax (end - begin, 1);
        const auto newLow = (float) std::sqrt (sumLow / frames);
        const auto newMid = (float) std::sqrt (sumMid / frames);
        const auto newHigh = (float) std::sqrt (sumHigh / frames);

        // Later columns move a quarter of the way, so 0.4 heading for 0.8 becomes 0.5; the first
        // takes its levels directly instead of rising from 0.
        if (hasBands)
        {
            bandLow += (newLow - bandLow) * 0.25f;
            bandMid += (newMid - bandMid) * 0.25f;
            bandHigh += (newHigh - bandHigh) * 0.25f;
        }
        else
        {
            hasBands = true;
            bandLow = newLow;
            bandMid = newMid;
            bandHigh = newHigh;
        }

        // The tiny addend keeps the shares finite in silence.
        const auto m = bandLow + bandMid + bandHigh + 1.0e-9f;
        const auto mix = MeterHelpers::bandMixColour (bandLow / m, bandMid / m, bandHigh / m);
        // A sum of 0.1 gives sqrt (0.35), about 0.59; sums from about 0.286 up give full
        // brightness.
        const auto brightness = juce::jlimit (0.5f, 1.0f, std::sqrt (juce::jlimit (0.0f, 1.0f, 3.5f * m)));
        colours[(size_t) position] = juce::Colour::fromFloatRGBA (mix.getFloatRed() * brightness,
                                                                  mix.getFloatGreen() * brightness,
                                                                  mix.getFloatBlue() * brightness, 1.0f);
    }
    else if (colourMode >= 2)
    {
        const auto amp = juce::jmax (std::abs (low), std::abs (high));
        const auto db = amp > 0.0f ? juce::jmax (20.0f * std::log10 (amp), -100.0f) : -100.0f;
        // The map spans -60 to 0 dB: a peak of 0.1 is -20 dB and lands at 0.67.
        colours[(size_t) position] = colourMapColour (colourMode - 1, juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f));
    }
}
