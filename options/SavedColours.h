#pragma once

#include <JuceHeader.h>

#include <vector>

/** The user's saved accent colours hold at most this many, newest first. */
constexpr size_t maxSavedColours = 12;

/** The nine preset accent swatches (ARGB), in swatch order. */
std::vector<juce::uint32> defaultAccentPresets();

/** Puts a colour at the front of the saved colours, dropping the oldest beyond the cap, unless it
    is a preset or already saved. True when the list changed. */
bool rememberSavedColour (std::vector<juce::uint32>& savedColours, juce::uint32 colour,
                          const std::vector<juce::uint32>& presets);

/** Removes the entry at index; false (and nothing changed) for an index outside the list. */
bool removeSavedColourAt (std::vector<juce::uint32>& savedColours, int index);

/** Keeps the first maxSavedColours entries. */
void capSavedColours (std::vector<juce::uint32>& savedColours);
