#pragma once

#include "ui/glow/GlowPainter.h"
#include "ui/render/PixelAnchor.h"

#include <JuceHeader.h>

/** The last steps of a glow coloured by a shape source, for an owner that makes the glow's faded
    coverage itself: the coverage coloured into an image, made again only when the coverage or
    the colours changed, and composited into the target. Message thread only. */
class SourceColouredGlow final
{
public:
    SourceColouredGlow();
    ~SourceColouredGlow();

    /** The size in image pixels (physical ones) of a picture of the area made for the anchor of
        its corner; empty when the area is. */
    static juce::Rectangle<int> imageBounds (const PixelAnchor& anchor, juce::Rectangle<int> area);

    /** Boost's hash_combine step on 64 bits, for the owners' cache keys. */
    static juce::uint64 fold (juce::uint64 h, juce::uint64 value) noexcept
    {
        return h ^ (value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    }

    static bool sizeMatches (const juce::Image& image, int width, int height)
    {
        return image.isValid() && image.getWidth() == width && image.getHeight() == height;
    }

    /** The coverage given to the next draw differs from the last one. */
    void coverageChanged() noexcept     { colouredValid = false; }

    /** Colours the coverage (single channel, made for the anchor of the area's corner) when
        needed and draws it there; the hash identifies what the source describes. */
    void draw (juce::Graphics& g, const juce::Image& coverage, const PixelAnchor& anchor,
               const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash);

private:
    juce::Image coloured;
    juce::uint64 lastColours = 0;
    bool colouredValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceColouredGlow)
};
