/*
 * Builds a fixed pool of voices with a single sound, and picks the voice that gives way when a new
 * note finds none free. The choice gathers the voices able to play the sound in a stack array and
 * sorts them by age. Successive passes then look for the least noticeable loss, and the lowest and
 * highest unreleased notes are spared until nothing else is left.
 */
#include "instruments/FmSynth.h"

#include "instruments/FmSound.h"
#include "instruments/FmVoice.h"

#include <algorithm>
#include <array>

FmSynth::FmSynth()
{
    // The synthesiser owns the voices and the sound it is given; each voice keeps a reference back
    // to it.
    for (int i = 0; i < numVoices; ++i)
        addVoice (new FmVoice (*this));

    addSound (new FmSound());
}

FmSynth::~FmSynth() = default;

juce::SynthesiserVoice* FmSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    std::array<juce::SynthesiserVoice*, numVoices> candidates {};
    size_t count = 0;

    // Protected unless unavoidable: the lowest and the highest note still held (not released).
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (count == candidates.size() || ! voice->canPlaySound (soundToPlay))
            continue;

        candidates[count++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (count == 0)
        return nullptr;

    // Oldest first.
    std::sort (candidates.begin(), candidates.begin() + (std::ptrdiff_t) count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With one note held there is nothing to choose between: the lowest note takes precedence.
    if (top == low)
        top = nullptr;

    const auto oldest = [&] (auto&& accept) -> juce::SynthesiserVoice*
    {
        for (size_t i = 0; i < count; ++i)
            if (accept (candidates[i]))
                return candidates[i];

        return nullptr;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // A repeated note takes over its own oldest voice, even a protected one.
    if (auto* v = oldest ([&] (const juce::SynthesiserVoice* c) { return c->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;

    if (auto* v = oldest ([&] (const juce::SynthesiserVoice* c) { return unprotected (c) && c->isPlayingButReleased(); }))
        return v;

    // Not released although the key is up: a pedal is holding the note.
    if (auto* v = oldest ([&] (const juce::SynthesiserVoice* c) { return unprotected (c) && ! c->isKeyDown(); }))
        return v;

    if (auto* v = oldest (unprotected))
        return v;

    // Here the candidates are just the protected one or two; the top note goes first, so the bass
    // stays.
    return top != nullptr ? top : low;
}
