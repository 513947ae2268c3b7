#pragma once

#include <JuceHeader.h>

/** The tiles of the gradient pickers (the interface page's accent gradients, the meter gradients):
    a filled, outlined well; returns the preview area, 9 px in from the sides and 10 px from the
    top, that leaves 26 px at the bottom for the caption. */
juce::Rectangle<int> drawPreviewTileWell (juce::Graphics& g, juce::Rectangle<int> tile);

/** A tile's caption along its bottom 24 px: a divider, a dot in the marker colour when the tile is
    selected, and the name. */
void drawPreviewTileCaption (juce::Graphics& g, juce::Rectangle<int> tile, const juce::String& name, bool selected,
                             juce::Colour marker);
