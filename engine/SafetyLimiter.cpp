#include "engine/SafetyLimiter.h"

#include <cmath>

namespace
{
// The knee's width in dB: the output approaches threshold + kneeDb, which is 0 dBFS.
constexpr float kneeDb = -SafetyLimiter::thresholdDb;

// The highest level let out, a hair under full scale, for envelopes so far over the threshold
// that the knee rounds to 0 dBFS itself.
constexpr float ceiling = 0.9999f;

// An envelope this small is silence; holding it at zero keeps it out of denormal numbers.
constexpr float silentEnvelope = 1.0e-9f;

// Peaks are read up to this level (+120 dBFS): an infinite sample must not leave the envelope
// infinite, which would silence everything after it.
constexpr float largestPeak = 1.0e6f;

const float thresholdGain = juce::Decibels::decibelsToGain (SafetyLimiter::thresholdDb);
} // namespace

SafetyLimiter::SafetyLimiter()
{
    prepare (44100.0);
}

void SafetyLimiter::prepare (double sampleRate)
{
    releaseCoefficient = sampleRate > 0.0 ? (float) std::exp (-1.0 / (releaseSeconds * sampleRate)) : 0.0f;
    reset();
    currentGain = 1.0f;
}

float SafetyLimiter::limitedLevel (float envelopeLevel) noexcept
{
    if (! (envelopeLevel > thresholdGain))
        return envelopeLevel;

    // Level over the threshold in dB, bent by an exponential knee whose slope is 1 at the
    // threshold (no corner) and 0 at full scale.
    const auto overDb = 20.0f * std::log10 (envelopeLevel) - thresholdDb;
    const auto outDb = thresholdDb + kneeDb * (1.0f - std::exp (-overDb / kneeDb));
    return juce::jmin (ceiling, std::pow (10.0f, outDb / 20.0f));
}

void SafetyLimiter::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        auto peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            peak = juce::jmax (peak, std::abs (channels[c][i]));

        envelope = juce::jmax (juce::jmin (peak, largestPeak), envelope * releaseCoefficient);

        if (envelope < silentEnvelope)
            envelope = 0.0f;

        // Below the threshold every sample stays exactly as it was.
        if (! (envelope > thresholdGain))
        {
            currentGain = 1.0f;
            continue;
        }

        // The envelope is at least this sample's peak, so the limited envelope bounds its output.
        currentGain = limitedLevel (envelope) / envelope;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= currentGain;
    }
}
