/*
 * Zeroes a rectangle of a picture one row at a time; the Image overload opens the pixels and
 * passes them to the BitmapData one.
 */
#include "ui/render/PixelClearing.h"

#include <cstring>

void PixelClearing::clear (juce::Image::BitmapData& data, juce::Rectangle<int> part)
{
    // Without this cut the row addresses could fall outside the pixel data.
    part = part.getIntersection ({ data.width, data.height });

    for (int y = part.getY(); y < part.getBottom(); ++y)
        std::memset (data.getPixelPointer (part.getX(), y), 0, (size_t) part.getWidth() * (size_t) data.pixelStride);
}

void PixelClearing::clear (juce::Image& image, juce::Rectangle<int> part)
{
    part = part.getIntersection (image.getBounds());

    if (part.isEmpty())
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    clear (data, part);
}
