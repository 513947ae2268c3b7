#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class FmSynth;

/** One voice of the FM electric piano: a carrier phase-modulated by a 1:1 modulator, plus a sine
    one octave up. The amplitude envelope has no sustain, so a held note dies away like a struck
    tine; the modulation envelope falls quickly and settles at a velocity-dependent brightness. */
class FmVoice final : public juce::SynthesiserVoice
{
public:
    explicit FmVoice (FmSynth& owner);
    ~FmVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** The decay time in seconds for a note: 2.5 s at MIDI note 21 down to 1.0 s at note 108. */
    static double decaySecondsForNote (int midiNoteNumber) noexcept;

    float getVelocityGain() const noexcept { return velocityGain; }
    float getOctaveLevel() const noexcept { return octaveLevel; }

private:
    FmSynth& synth;

    // Phases in cycles, kept in [0, 1); increments in cycles per sample.
    double carrierPhase = 0.0, octavePhase = 0.0, modulatorPhase = 0.0;
    double carrierIncrement = 0.0, octaveIncrement = 0.0, modulatorIncrement = 0.0;

    juce::ADSR amplitudeEnvelope, modulationEnvelope;
    float velocityGain = 0.0f;
    float octaveLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FmVoice)
};
