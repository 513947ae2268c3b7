#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** The bounds of the first glyph drawn in an area: the run of columns from the leftmost one that
    holds a pixel brighter than the threshold to the next column without one. Empty when the area
    holds no ink. Light text on a dark background. */
inline juce::Rectangle<int> firstGlyphBounds (const juce::Image& image, juce::Rectangle<int> area,
                                              float threshold = 0.3f)
{
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> glyph;

    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        bool inked = false;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            if (image.getPixelAt (x, y).getBrightness() > threshold)
            {
                inked = true;
                glyph = glyph.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : glyph.getUnion ({ x, y, 1, 1 });
            }
        }

        if (! inked && ! glyph.isEmpty())
            break;
    }

    return glyph;
}

/** Whether a glyph is inked at its middle: a filled dot is, the hollow box that stands for a
    character the font lacks is not. */
inline bool glyphFilledAtTheMiddle (const juce::Image& image, juce::Rectangle<int> glyph, float threshold = 0.3f)
{
    return ! glyph.isEmpty() && image.getPixelAt (glyph.getCentreX(), glyph.getCentreY()).getBrightness() > threshold;
}
} // namespace tonefold::test
