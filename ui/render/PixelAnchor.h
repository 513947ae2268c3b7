#pragma once

#include <JuceHeader.h>

/** Where a graphics context puts a logical point among its target's physical pixels: the whole
    pixel the point falls in and the fraction of a pixel beyond that pixel's corner. A picture kept
    between paints is made for that fraction (its phase) and drawn at the whole pixel, so that at
    every display scale and at every position, half pixels included, it lands on whole pixels
    and is blended directly instead of being resampled; its cache key holds the scale and the
    phase. Valid until g's transform changes. Message thread only. */
class PixelAnchor final
{
public:
    /** The fraction is kept in steps of 1/256 of a pixel, the software renderer's own. */
    static constexpr int steps = 256;

    PixelAnchor (juce::Graphics& g, juce::Point<float> logical);

    /** Physical pixels per logical pixel. */
    float getScale() const noexcept                     { return scale; }

    /** The physical pixel of the anchored point, and how far into it the point lies. */
    juce::Point<int> getPixel() const noexcept          { return pixel; }
    juce::Point<int> getPhaseSteps() const noexcept     { return phaseSteps; }
    juce::Point<float> getPhase() const noexcept;

    /** A picture's pixel (0, 0) lies on the anchor's pixel: a logical point (in g's coordinates)
        lands on picture pixel (point - anchored point) x scale + phase. */
    juce::AffineTransform logicalToPicture() const noexcept;
    juce::Point<float> toPicture (juce::Point<float> logical) const noexcept;

    /** The logical point at a picture position, the inverse of toPicture. */
    juce::Point<float> toLogical (juce::Point<float> picturePosition) const noexcept;

    /** The size in picture pixels that covers a logical size from the anchored point on. */
    juce::Rectangle<int> pictureBoundsFor (juce::Point<float> logicalSize) const noexcept;

    /** A clear ARGB picture of that size (at least one pixel each way), for drawing into through
        logicalToPicture. */
    juce::Image makePicture (juce::Point<float> logicalSize) const;

    /** Draws the part of a picture made for this anchor at full opacity, the picture's pixel
        (0, 0) on the anchor's pixel moved by pictureOrigin: blended directly where the target
        allows, through the framework otherwise. */
    void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> part, juce::Point<int> pictureOrigin = {}) const;

    /** Scale and phase, for the cache keys of the pictures made for the anchor. */
    juce::uint64 keyBits() const noexcept;

    bool sameScaleAndPhase (const PixelAnchor& other) const noexcept;

private:
    juce::AffineTransform toPhysical;     // logical to physical pixels
    juce::Point<float> anchored;
    float scale = 1.0f;
    juce::Point<int> pixel, phaseSteps;
};
