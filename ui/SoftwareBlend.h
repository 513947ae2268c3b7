#pragma once

#include <JuceHeader.h>

/** Fills with a colour straight into a software-rendered target, with the framework's own
    arithmetic, where filling through the framework costs about 2 ns a pixel. */
namespace SoftwareBlend
{
    /** Fills the whole-pixel rectangle (logical pixels) in the graphics' current colour with the
        same arithmetic, when the target is a software image clipped to rectangles and only moved
        by whole pixels; returns false, having drawn nothing, otherwise. */
    bool fillRectangle (juce::Graphics& g, juce::Rectangle<int> area);

    /** The same pixels as Graphics::fillRoundedRectangle on a whole-pixel rectangle: the parts
        whose pixels are all covered go through fillRectangle, only the corners through the
        framework. */
    void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> area, int cornerSize);
}
