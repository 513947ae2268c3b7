#pragma once

#include <JuceHeader.h>

/** Parts of software pictures made transparent a row at a time, without the graphics context
    that Image::clear makes for every call. */
namespace PixelClearing
{
    /** Sets the pixels of the part (clipped to the picture) to 0. */
    void clear (juce::Image::BitmapData& data, juce::Rectangle<int> part);

    /** As clear on the picture's own pixels. */
    void clear (juce::Image& image, juce::Rectangle<int> part);
}
