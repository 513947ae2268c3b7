#pragma once

#include "ui/render/FrameworkRules.h"

#include <JuceHeader.h>

/** Fills with a colour straight into a software-rendered target, with the framework's own
    arithmetic, where filling through the framework costs about 2 ns a pixel. */
namespace SoftwareBlend
{
    /** Fills the whole-pixel rectangle (logical pixels) in the graphics' current colour with the
        same arithmetic, when the target is a software image clipped to rectangles and the
        rectangle's sides fall on whole physical pixels (at any whole display scale); returns
        false, having drawn nothing, otherwise. */
    bool fillRectangle (juce::Graphics& g, juce::Rectangle<int> area);

    /** The same pixels as Graphics::fillRoundedRectangle: the parts whose pixels are all covered
        go straight into the target, only the corners' rows (and, where the sides fall between
        physical pixels, the columns they cross) through the framework, or all of it where the
        direct fill cannot give the framework's levels. */
    void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> area, int cornerSize);

    /** The same pixels as Graphics::fillPath, cheaper for a shape much smaller than the clip:
        the framework scans a shape over the rows and columns of the whole clip, so the clip is
        cut down to the shape's surroundings first wherever that leaves every level as it was. */
    void fillSmallPath (juce::Graphics& g, const juce::Path& path);

    /** The same pixels as filling the area with the opaque vertical gradient: the physical rows
        it covers whole are written in their colours straight into the target, the rows it covers
        in part through the framework in their colour. Sides between physical pixels, or a
        gradient that is not opaque or not vertical, go through the framework. rows keeps the
        gradient's table from call to call. */
    void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                               FrameworkRules::VerticalGradient& rows);
}
