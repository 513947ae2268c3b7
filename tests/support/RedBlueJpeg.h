#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tonefold::test
{
/** A 64 x 32 JPEG picture at full quality, red on its left half and blue on its right: what a
    camera's MJPEG frame holds. Empty when it could not be written. */
inline juce::MemoryBlock redBlueJpeg()
{
    juce::Image source (juce::Image::RGB, 64, 32, true);
    {
        juce::Graphics g (source);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 32, 32);
        g.setColour (juce::Colours::blue);
        g.fillRect (32, 0, 32, 32);
    }

    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat format;
    format.setQuality (1.0f);

    if (! format.writeImageToStream (source, jpeg))
        return {};

    return jpeg.getMemoryBlock();
}
} // namespace tonefold::test
