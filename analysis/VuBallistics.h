#pragma once

#include <juce_core/juce_core.h>

/** The state of one VU meter bar: a level with VU-like ballistics, a held peak and a clip flag.
    Every constant is per frame (the canvas ticks at about 60 frames per second). */
struct VuBallistics final
{
    /** The RMS and the peak of one frame's read, in dB. */
    struct FrameLevels
    {
        float rmsDb = -120.0f;
        float peakDb = -100.0f;
    };

    static constexpr float noLevel = -120.0f;
    static constexpr float floorDb = -100.0f;
    static constexpr int peakHoldFrames = 48;
    static constexpr int clipHoldFrames = 90;
    static constexpr float clipThresholdDb = -0.1f;

    /** rms = sqrt (sum x^2 / n), floored at -100 dB (-120 for an empty read); peak = the largest
        |x|, floored at -100 dB. */
    static FrameLevels measure (const float* samples, int numSamples) noexcept;

    /** The same over MeterHelpers::pickAnalysisChannel (channel, left[i], right[i]). */
    static FrameLevels measure (const float* left, const float* right, int numSamples, int channel) noexcept;

    /** One frame of ballistics. */
    static void step (VuBallistics& meter, float rmsDb, float peakDb, bool fast) noexcept;

    float level = noLevel;  // dB
    float peak = noLevel;   // dB
    int holdFrames = 0;
    bool clip = false;
    int clipFrames = 0;

    JUCE_LEAK_DETECTOR (VuBallistics)
};
