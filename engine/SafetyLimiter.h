#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The internal instrument's safety limiter. Playing below its threshold (-0.3 dBFS) passes
    through untouched, bit for bit. Above it, a soft knee bends the level towards full scale
    without reaching it, so no sample leaves above 0 dBFS: the gain follows a peak envelope that
    rises at once (no lookahead, so no delay) and falls back over the release time. All channels
    share one gain, so the stereo image stays put.

    Audio thread: process allocates nothing and takes no lock. prepare and reset run while no
    block is being processed. */
class SafetyLimiter final
{
public:
    static constexpr float thresholdDb = -0.3f;

    /** The envelope falls by 1/e in this time once the peaks are gone. */
    static constexpr double releaseSeconds = 0.08;

    SafetyLimiter();

    void prepare (double sampleRate);
    void reset() noexcept   { envelope = 0.0f; }

    /** Limits the samples [startSample, startSample + numSamples) of every channel in place. */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** The output level, linear, that an envelope of this linear level is given (the knee). */
    static float limitedLevel (float envelopeLevel) noexcept;

    /** The gain of the last sample processed, 1 while nothing was limited. */
    float getCurrentGain() const noexcept   { return currentGain; }

private:
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
    float currentGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafetyLimiter)
};
