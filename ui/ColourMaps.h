#pragma once

#include <JuceHeader.h>

/** One stop of a fixed colour map: a level 0..1 and an opaque colour. */
struct ColourMapStop
{
    float position;
    juce::uint8 red, green, blue;
};

/** The six colour maps by index: "Accent", "Magma", "Viridis", "Ice", "Mono", "Neon". Settings
    pages fill their choice rows from it, so an item's index is the map's index. */
juce::StringArray colourMapNames();

/** The opaque colour of a map at a level 0..1: below the first stop its colour, above the last
    stop its colour, interpolated between. Any index but 1..5 is the Accent map. */
juce::Colour colourMapColour (int index, float level);

/** The Accent map: the theme's well background rising to the effective accent at 0.6 (sampled
    along a gradient accent at the level), then to white at 1. */
juce::Colour accentRamp (float level);

/** The colour of the first count stops at a level, each colour opaque; the first colour at or
    before the first stop, the last after the last. Opaque black for no stops. */
juce::Colour stopListColour (const ColourMapStop* stops, int count, float level);
