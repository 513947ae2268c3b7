#pragma once

#include <JuceHeader.h>

/** The colour picker of the options panel and the gradient editor: sliders and the colour space
    only (no alpha, no preview, no text entry), 280 x 300, in the palette's panel colours, showing
    the given colour without a change notification. */
std::unique_ptr<juce::ColourSelector> makeColourSelector (juce::Colour current);
