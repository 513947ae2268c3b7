/*
 * Fills the synthesiser with numVoices voices, each given this synth, and one sound.
 */
#include "instruments/TonelySynth.h"

#include "instruments/TonelySound.h"
#include "instruments/TonelyVoice.h"

TonelySynth::TonelySynth()
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new TonelyVoice (*this));

    addSound (new TonelySound());
}

TonelySynth::~TonelySynth() = default;
