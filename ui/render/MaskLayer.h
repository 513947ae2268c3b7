#pragma once

#include <JuceHeader.h>

/** Compositing of a glow layer's blurred single-channel mask over a single-channel target. */
namespace MaskLayer
{
    /** Composites the mask at the layer's alpha over the target inside area (target pixels; the
        mask's pixel for target pixel p is at p - maskOrigin): each pixel a + d x (255 - a) / 255,
        rounded, a being the alpha times the mask's level. */
    void composite (const juce::Image::BitmapData& mask, juce::Point<int> maskOrigin, juce::Image::BitmapData& target,
                    juce::Rectangle<int> area, juce::uint32 layerAlpha);
}
