/*
 * Reduces a block of samples to an RMS and a peak in dB, then moves a meter's level, held peak and
 * clip flag one frame on. Both measure overloads feed an Accumulator, and the levels it returns
 * are what step takes. All memory between frames lives in the meter passed to step, so call it
 * once per frame for each meter.
 */
#include "analysis/VuBallistics.h"

#include "analysis/MeterHelpers.h"

#include <cmath>

namespace
{
    struct Accumulator
    {
        void add (float x) noexcept
        {
            sumOfSquares += (double) x * (double) x;
            peak = juce::jmax (peak, std::abs (x));
        }

        VuBallistics::FrameLevels result (int numSamples) const noexcept
        {
            VuBallistics::FrameLevels levels;

            // Without samples rmsDb keeps its default of -120, which sets an empty read apart from
            // silence at -100.
            if (numSamples >= 1)
            {
                const auto rms = std::sqrt (sumOfSquares / numSamples);
                levels.rmsDb = rms > 0.0 ? juce::jmax ((float) (20.0 * std::log10 (rms)), VuBallistics::floorDb)
                                         : VuBallistics::floorDb;
            }

            levels.peakDb = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), VuBallistics::floorDb)
                                        : VuBallistics::floorDb;
            return levels;
        }

        double sumOfSquares = 0.0;
        float peak = 0.0f;
    };
}

VuBallistics::FrameLevels VuBallistics::measure (const float* samples, int numSamples) noexcept
{
    Accumulator accumulator;

    for (int i = 0; samples != nullptr && i < numSamples; ++i)
        accumulator.add (samples[i]);

    return accumulator.result (samples != nullptr ? numSamples : 0);
}

VuBallistics::FrameLevels VuBallistics::measure (const float* left, const float* right, int numSamples,
                                                 int channel) noexcept
{
    Accumulator accumulator;
    const auto valid = left != nullptr && right != nullptr;

    for (int i = 0; valid && i < numSamples; ++i)
        accumulator.add (MeterHelpers::pickAnalysisChannel (channel, left[i], right[i]));

    return accumulator.result (valid ? numSamples : 0);
}

void VuBallistics::step (VuBallistics& meter, float rmsDb, float peakDb, bool fast) noexcept
{
    const auto rising = rmsDb > meter.level;
    // Rises use the larger factor: from -40 towards -20 the level reaches -33, or -28 when fast.
    const auto coefficient = rising ? (fast ? 0.6f : 0.35f) : (fast ? 0.3f : 0.1f);
    meter.level = juce::jmax (meter.level + (rmsDb - meter.level) * coefficient, noLevel);

    // An equal peak also restarts the hold.
    if (peakDb >= meter.peak)
    {
        meter.peak = peakDb;
        meter.holdFrames = peakHoldFrames;
    }
    else if (meter.holdFrames > 0)
    {
        --meter.holdFrames;
    }
    else
    {
        meter.peak = juce::jmax (meter.peak - 0.6f, peakDb);
    }

    if (peakDb >= clipThresholdDb)
    {
        meter.clip = true;
        meter.clipFrames = clipHoldFrames;
    }
    else if (meter.clipFrames > 0)
    {
        --meter.clipFrames;
    }
    else
    {
        // Reached only after 90 frames below the threshold have counted clipFrames down to 0, so
        // the flag clears on the 91st.
        meter.clip = false;
    }
}
