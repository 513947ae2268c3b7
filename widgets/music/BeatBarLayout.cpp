/*
 * Splits a widget's area into the beat bar's parts from sizes alone, without painting.
 * computeBeatBarLayout takes height from the bottom up, first for the text line, then for the
 * ticks, each with a gap above it, and the blocks get what is left. The bounds methods turn a
 * filled-in layout and an index into a rectangle; they do not check the index against numBeats or
 * subdivisions.
 */
#include "widgets/music/BeatBarLayout.h"

#include <cmath>

namespace
{
    int roundToInt (double v) { return (int) std::floor (v + 0.5); }
}

juce::Rectangle<float> BeatBarLayout::blockBounds (int index) const
{
    return { (float) margin + (float) index * (blockWidth + blockGap), (float) blockY, blockWidth, (float) blockHeight };
}

juce::Rectangle<float> BeatBarLayout::dotBounds (int index) const
{
    return juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre (blockBounds (index).getCentre());
}

juce::Rectangle<float> BeatBarLayout::tickBounds (int index) const
{
    return { (float) margin + (float) index * tickCell, (float) tickY, juce::jmax (0.5f * tickCell, 1.0f), (float) tickHeight };
}

BeatBarLayout computeBeatBarLayout (int width, int height, int numerator, int subdivision, bool showText)
{
    BeatBarLayout l;
    l.numBeats = juce::jlimit (1, 16, numerator);
    l.subdivisions = juce::jmax (subdivision, 1);

    const auto m = juce::jmax (height / 12, 3);
    l.margin = m;
    l.innerWidth = juce::jmax (width - 2 * m, 0);
    auto innerH = juce::jmax (height - 2 * m, 0);

    if (showText)
    {
        // The wanted height t sets the font and the gap, while th is what actually fits. At height
        // 100, m is 8, innerH 84 and t 18, which leaves 62 after a gap of 4.
        const auto t = juce::jlimit (12, 30, roundToInt (0.22 * innerH));
        const auto th = juce::jmin (innerH, t);
        l.hasTextLine = true;
        l.textLine = { m, m + innerH - th, l.innerWidth, th };
        l.textFontHeight = juce::jlimit (10.0f, 22.0f, 0.8f * (float) t);
        const auto g = juce::jmin (innerH - th, juce::jmax (t / 4, 2));
        innerH -= th + g;
    }

    if (l.subdivisions >= 2)
    {
        const auto t2 = juce::jlimit (3, 10, roundToInt (0.12 * innerH));
        const auto th2 = juce::jmin (innerH, t2);
        innerH -= th2;
        l.hasTicks = true;
        l.tickY = m + innerH;
        l.tickHeight = th2;
        // Both factors are at least 1 here, so the division is defined even at zero width.
        l.tickCell = (float) l.innerWidth / (float) (l.numBeats * l.subdivisions);
        const auto g2 = juce::jmin (innerH, juce::jmax (t2 / 2, 2));
        innerH -= g2;
    }

    const auto n = l.numBeats;
    l.blockY = m;
    l.blockHeight = innerH;
    l.blockGap = juce::jlimit (3.0f, 14.0f, 0.02f * (float) l.innerWidth);
    // A widget too narrow for its gaps gets empty blocks rather than negative ones.
    l.blockWidth = juce::jmax (0.0f, ((float) l.innerWidth - (float) (n - 1) * l.blockGap) / (float) n);
    l.dotDiameter = 0.8f * juce::jmin ((float) innerH, l.blockWidth);
    return l;
}
