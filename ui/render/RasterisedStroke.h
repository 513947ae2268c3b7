#pragma once

#include <JuceHeader.h>

#include <memory>

/** A path stroked as Graphics::strokePath strokes it, rasterised once for two uses: drawn with
    the context's current fill, to the bit as strokePath draws it, and read as a single-channel
    coverage (the mask of a glow around the stroke) without stroking and rasterising the path a
    second time. The path and the graphics context must outlive it. Message thread only. */
class RasterisedStroke final
{
public:
    RasterisedStroke (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type);

    /** The path is held by reference: a temporary one would be gone before the stroke is drawn. */
    RasterisedStroke (juce::Graphics&, juce::Path&&, const juce::PathStrokeType&) = delete;
    ~RasterisedStroke();

    /** Rasterises the stroke in g's physical pixels, whole (g's clip does not cut it), on the
        first call; false where that is not possible: g does not draw through the software
        renderer with the direct drawing on, its transform turns, shears or stretches one way
        more than the other, or the stroke reaches thousands of pixels off (or is not a number). */
    bool rasterise();

    /** The physical pixels that hold the rasterised stroke. */
    juce::Rectangle<int> getPhysicalBounds() const noexcept     { return physicalBounds; }

    /** Composites the rasterised stroke over a single-channel mask as a white fill of the stroke
        would, the mask's pixel (0, 0) lying on physical pixel maskPixel; the part outside the
        mask is left out. Only after rasterise has returned true, and before draw. */
    void addCoverageTo (juce::Image::BitmapData& mask, juce::Point<int> maskPixel) const;

    /** Draws the stroke with g's current fill, as g.strokePath (path, type) would: through the
        rasterised stroke where it is the one the framework would make under g's current
        transform and clip, through the framework otherwise. Once. */
    void draw();

private:
    void makeOutline();

    struct Raster;

    juce::Graphics& graphics;
    const juce::Path& path;
    juce::PathStrokeType type;
    juce::Path outline;
    bool outlineMade = false;
    float outlineAccuracy = 1.0f;       // the physical pixel scale it was made for
    juce::Rectangle<int> physicalBounds;
    std::unique_ptr<Raster> raster;

    JUCE_DECLARE_NON_COPYABLE (RasterisedStroke)
};
