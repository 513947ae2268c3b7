#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The internal instrument that always exists: a small two-operator FM electric piano with an
    added octave partial, twelve voices, note stealing on. MIDI handling, sustain and voice
    allocation are the framework synthesiser's own. */
class FmSynth final : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 12;

    FmSynth();
    ~FmSynth() override;

    /** The framework synthesiser's own lock, which its rendering and its note calls take. */
    const juce::CriticalSection& getRenderLock() const noexcept { return lock; }

    /** The framework's stealing rule (the oldest voice, protecting the lowest and highest held
        notes), without the framework's allocation and lock: its list of candidates lives on the
        stack, so a thirteenth note on the audio thread neither allocates nor waits. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

    /** Overall output level. Written by the message thread, read once per render call by the
        audio thread; a change is heard from the next block. */
    float masterGain = 0.7f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FmSynth)
};
