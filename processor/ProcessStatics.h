#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** One choice of keyboard size for the keyboard and piano-roll widgets. */
struct KeyboardSizePreset
{
    int numKeys;
    int lowestNote; // MIDI note number of the leftmost key
};

/** The keyboard sizes offered, smallest first; the 88-key row is the piano range, MIDI 21 to 108. */
extern const std::array<KeyboardSizePreset, 6> keyboardSizePresets;

/** Help lines of the options panel's colour and gradient pickers. */
extern const juce::String savedColoursHelpText;
extern const juce::String savedGradientsHelpText;
