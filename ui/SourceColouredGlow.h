#pragma once

#include "ui/GlowPainter.h"

#include <JuceHeader.h>

/** The last steps of a glow coloured by a shape source, for an owner that makes the glow's faded
    coverage itself: the coverage coloured into an image, made again only when the coverage or
    the colours changed, and composited into the target. Message thread only. */
class SourceColouredGlow final
{
public:
    SourceColouredGlow();
    ~SourceColouredGlow();

    /** The area's size at the display's pixel scale, in image pixels (empty when the area is),
        and that scale (at least 1). */
    static juce::Rectangle<int> imageBounds (juce::Graphics& g, juce::Rectangle<int> area, float& scale);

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

    /** Colours the coverage (single channel, the area at scale) when needed and draws it over
        the area; the hash identifies what the source describes. */
    void draw (juce::Graphics& g, const juce::Image& coverage, juce::Rectangle<int> area, float scale,
               const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash);

private:
    juce::Image coloured;
    juce::uint64 lastColours = 0;
    bool colouredValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceColouredGlow)
};
