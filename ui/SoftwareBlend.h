#pragma once

#include <JuceHeader.h>

/** Composites premultiplied images straight into a software-rendered target, where drawing
    through the framework costs about 2 ns a pixel even where the image is transparent. */
namespace SoftwareBlend
{
    /** Draws the part of the ARGB image at the given transform with the framework's own
        arithmetic (each byte: source + destination x (256 - source alpha) / 256, at most 255),
        when that comes down to whole-pixel placement in a software image clipped to rectangles
        and the graphics' opacity is 1; returns false, having drawn nothing, otherwise. */
    bool drawImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part, const juce::AffineTransform& placement);

    /** Fills the whole-pixel rectangle (logical pixels) in the graphics' current colour with the
        same arithmetic, when the target is a software image clipped to rectangles and only moved
        by whole pixels; returns false, having drawn nothing, otherwise. */
    bool fillRectangle (juce::Graphics& g, juce::Rectangle<int> area);

    /** The same pixels as Graphics::fillRoundedRectangle on a whole-pixel rectangle: the parts
        whose pixels are all covered go through fillRectangle, only the corners through the
        framework. */
    void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> area, int cornerSize);
}
