#include "instruments/FmVoice.h"

#include "instruments/FmSound.h"
#include "instruments/FmSynth.h"

namespace
{
// The peak phase-modulation index, in radians, reached at full modulation-envelope level.
constexpr double modulationIndex = 3.0;

/** sin (2 pi x) for x in cycles, x > -4 (the voice's phases and modulated phases stay within
    -1..2). The argument is folded into a quarter wave and evaluated with an odd polynomial (Taylor
    terms to x^11), accurate to 6e-8 (-144 dB): several times cheaper than std::sin, whose general
    argument reduction is wasted here. */
inline double sinCycles (double x) noexcept
{
    // Truncation equals floor for the positive value, which keeps this free of a library call.
    x -= (double) ((int) (x + 4.5) - 4);       // now in [-0.5, 0.5)

    if (x > 0.25)
        x = 0.5 - x;                           // sin (pi - y) = sin (y)
    else if (x < -0.25)
        x = -0.5 - x;

    const auto y = juce::MathConstants<double>::twoPi * x;   // in [-pi/2, pi/2]
    const auto y2 = y * y;

    return y * (1.0 + y2 * (-1.0 / 6.0 + y2 * (1.0 / 120.0 + y2 * (-1.0 / 5040.0 + y2 * (1.0 / 362880.0
             + y2 * (-1.0 / 39916800.0))))));
}

float keyPosition (int midiNoteNumber) noexcept
{
    // 0 at the lowest piano key (MIDI 21), 1 at the highest (MIDI 108); not clamped.
    return static_cast<float> (midiNoteNumber - 21) / 87.0f;
}
} // namespace

FmVoice::FmVoice (FmSynth& owner)
    : synth (owner)
{
}

FmVoice::~FmVoice() = default;

bool FmVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<FmSound*> (sound) != nullptr;
}

double FmVoice::decaySecondsForNote (int midiNoteNumber) noexcept
{
    return 2.5 - 1.5 * static_cast<double> (keyPosition (midiNoteNumber));
}

void FmVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    const auto sampleRate = getSampleRate();
    const auto frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    carrierPhase = octavePhase = modulatorPhase = 0.0;
    carrierIncrement = frequency / sampleRate;
    octaveIncrement = 2.0 * frequency / sampleRate;
    modulatorIncrement = frequency / sampleRate;

    velocityGain = std::sqrt (velocity) * 0.5f;

    const auto key = keyPosition (midiNoteNumber);
    octaveLevel = 0.15f + 0.2f * key;
    const auto decay = static_cast<float> (decaySecondsForNote (midiNoteNumber));

    amplitudeEnvelope.setSampleRate (sampleRate);
    amplitudeEnvelope.setParameters ({ 0.002f, decay, 0.0f, 0.2f });
    amplitudeEnvelope.noteOn();

    modulationEnvelope.setSampleRate (sampleRate);
    modulationEnvelope.setParameters ({ 0.001f, 0.35f * decay, 0.08f * velocity, 0.1f });
    modulationEnvelope.noteOn();
}

void FmVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        amplitudeEnvelope.noteOff();
        modulationEnvelope.noteOff();
        return;
    }

    amplitudeEnvelope.reset();
    modulationEnvelope.reset();
    clearCurrentNote();
}

void FmVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! amplitudeEnvelope.isActive())
        return;

    const auto gain = synth.masterGain;
    const auto numChannels = outputBuffer.getNumChannels();
    auto* const* channels = outputBuffer.getArrayOfWritePointers();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto m = static_cast<double> (modulationEnvelope.getNextSample());
        const auto modulator = sinCycles (modulatorPhase);
        // The modulation (radians) is added to the carrier's phase in cycles.
        const auto carrier = sinCycles (carrierPhase + modulationIndex * m * modulator / juce::MathConstants<double>::twoPi);
        const auto octave = sinCycles (octavePhase);
        const auto a = amplitudeEnvelope.getNextSample();

        const auto s = static_cast<float> (carrier + static_cast<double> (octaveLevel) * octave) * a * velocityGain * gain;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += s;

        carrierPhase += carrierIncrement;
        if (carrierPhase >= 1.0)
            carrierPhase -= 1.0;

        octavePhase += octaveIncrement;
        if (octavePhase >= 1.0)
            octavePhase -= 1.0;

        modulatorPhase += modulatorIncrement;
        if (modulatorPhase >= 1.0)
            modulatorPhase -= 1.0;
    }

    if (! amplitudeEnvelope.isActive())
        clearCurrentNote();
}
