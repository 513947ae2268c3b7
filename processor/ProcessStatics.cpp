/*
 * Holds the constant keyboard ranges and the picker help texts.
 */
#include "processor/ProcessStatics.h"

// The highest note is lowestNote + numKeys - 1: 61 keys from 36 end at 96.
const std::array<KeyboardSizePreset, 6> keyboardSizePresets { {
    { 25, 48 },
    { 37, 48 },
    { 49, 36 },
    { 61, 36 },
    { 76, 28 },
    { 88, 21 },
} };

const juce::String savedColoursHelpText = juce::CharPointer_UTF8 (
    "+ picks a custom colour and saves it \xc2\xb7 right-click a saved colour to remove it");

const juce::String savedGradientsHelpText = juce::CharPointer_UTF8 (
    "Gradients colour notes, keys and meters along each widget's own axis \xc2\xb7 right-click one of yours to edit or delete it");
