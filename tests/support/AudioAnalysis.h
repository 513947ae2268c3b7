#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace tonefold::test
{
/** Magnitude of one frequency in a stretch of samples (Goertzel over a Hann-windowed copy, so
    that a strong tone does not leak into its neighbours), normalised by length. */
inline double toneMagnitude (const float* samples, int numSamples, double frequency, double sampleRate)
{
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (numSamples - 1));
        const auto s0 = samples[i] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    const auto power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return std::sqrt (juce::jmax (0.0, power)) / numSamples;
}

/** amplitude * sin (2 pi f n / rate + phase) for n = 0..numSamples - 1, computed in double. */
inline std::vector<float> sineWave (double frequency, double sampleRate, int numSamples, double amplitude = 1.0,
                                    double phase = 0.0)
{
    std::vector<float> samples ((size_t) numSamples);

    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / sampleRate + phase));

    return samples;
}

inline double midiNoteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

/** The tone stands out: at its frequency the magnitude is several times that a quarter tone away
    on either side. Use a stretch of at least 16384 samples at 48 kHz so a quarter tone is resolved
    down to about 200 Hz. FM tones change the sign of their fundamental while the modulation index
    sweeps, so measure them once the modulation envelope has settled. */
inline bool hasToneAt (const float* samples, int numSamples, double frequency, double sampleRate)
{
    const auto quarterTone = std::pow (2.0, 0.5 / 12.0);
    const auto on = toneMagnitude (samples, numSamples, frequency, sampleRate);
    const auto below = toneMagnitude (samples, numSamples, frequency / quarterTone, sampleRate);
    const auto above = toneMagnitude (samples, numSamples, frequency * quarterTone, sampleRate);
    return on > 4.0 * below && on > 4.0 * above;
}

inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    return peak;
}
} // namespace tonefold::test
