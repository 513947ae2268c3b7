/*
 * Splits a logical point's physical position into a whole pixel and a phase, and converts between
 * logical and picture coordinates with them. The constructor fixes transform, scale, pixel and
 * phase once; the other methods only read them. A picture is made at the size from makePicture,
 * drawn through logicalToPicture, and later placed by draw, which needs an anchor of the same
 * scale and phase for the picture to fit.
 */
#include "ui/render/PixelAnchor.h"

#include "ui/render/SoftwareImageBlend.h"

#include <cmath>
#include <cstring>

namespace
{
    /** A coordinate split into its whole pixel and the steps beyond, rounded to the nearest step. */
    std::pair<int, int> split (float physical) noexcept
    {
        // Converting an infinite or NaN value to int is undefined, so such a coordinate counts as
        // 0.
        if (! std::isfinite (physical))
            return { 0, 0 };

        const auto whole = std::floor (physical);
        auto step = (int) std::lround ((physical - whole) * (float) PixelAnchor::steps);
        auto pixel = (int) whole;

        // 10.999 has 255.7 steps, which rounds to 256 and becomes pixel 11, step 0. The step so
        // stays within 0 to 255, for negative positions too: -0.25 is pixel -1, step 192.
        if (step >= PixelAnchor::steps)
        {
            ++pixel;
            step -= PixelAnchor::steps;
        }

        return { pixel, step };
    }
}

PixelAnchor::PixelAnchor (juce::Graphics& g, juce::Point<float> logical) : anchored (logical)
{
    if (const auto transform = SoftwareImageBlend::physicalTransformOf (g))
    {
        toPhysical = *transform;
        // The root of the determinant's size stays positive for a rotated or mirrored transform.
        scale = std::sqrt (std::abs (toPhysical.getDeterminant()));
    }
    else
    {
        // A context that keeps its transform to itself: only its scale is known, so pictures
        // are placed as though the logical origin lay on a whole pixel.
        scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        toPhysical = juce::AffineTransform::scale (scale);
    }

    // toLogical divides by the scale and draw inverts the transform, so zero, negative, infinite
    // or NaN scales fall back to the identity.
    if (! (scale > 0.0f) || ! std::isfinite (scale))
    {
        scale = 1.0f;
        toPhysical = {};
    }

    const auto physical = logical.transformedBy (toPhysical);
    const auto [x, stepX] = split (physical.x);
    const auto [y, stepY] = split (physical.y);
    pixel = { x, y };
    phaseSteps = { stepX, stepY };
}

juce::Point<float> PixelAnchor::getPhase() const noexcept
{
    return phaseSteps.toFloat() / (float) steps;
}

juce::AffineTransform PixelAnchor::logicalToPicture() const noexcept
{
    const auto phase = getPhase();
    // The phase is in physical pixels, so it is added after the scaling.
    return juce::AffineTransform::translation (-anchored.x, -anchored.y).scaled (scale).translated (phase.x, phase.y);
}

juce::Point<float> PixelAnchor::toPicture (juce::Point<float> logical) const noexcept
{
    return (logical - anchored) * scale + getPhase();
}

juce::Point<float> PixelAnchor::toLogical (juce::Point<float> picturePosition) const noexcept
{
    return (picturePosition - getPhase()) / scale + anchored;
}

juce::Rectangle<int> PixelAnchor::pictureBoundsFor (juce::Point<float> logicalSize) const noexcept
{
    // The phase shifts the content right and down and so takes room: 10 logical pixels at scale
    // 1.5 and phase 0.5 reach 15.5 and need 16.
    const auto far = logicalSize * scale + getPhase();

    // A whole number of pixels off by float rounding is still that whole number.
    const auto cover = [] (float v) { return juce::jmax (0, (int) std::ceil (v - 1.0f / (float) steps)); };
    return { cover (far.x), cover (far.y) };
}

juce::Image PixelAnchor::makePicture (juce::Point<float> logicalSize) const
{
    const auto size = pictureBoundsFor (logicalSize);
    return juce::Image (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true, juce::SoftwareImageType());
}

void PixelAnchor::draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> part, juce::Point<int> pictureOrigin) const
{
    part = part.getIntersection (picture.getBounds());

    if (part.isEmpty() || g.isClipEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);

    // Adding the part's own position keeps a part cut to the picture where the whole picture would
    // have put it.
    const auto at = pixel + pictureOrigin + part.getPosition();

    if (SoftwareImageBlend::blendAtPixel (g, picture, part, at))
        return;

    // Picture pixels to physical ones, then back into g's coordinates.
    const auto placement = juce::AffineTransform::translation ((float) at.x, (float) at.y).followedBy (toPhysical.inverted());
    g.drawImageTransformed (picture.getClippedImage (part), placement);
}

juce::uint64 PixelAnchor::keyBits() const noexcept
{
    juce::uint32 scaleBits;
    std::memcpy (&scaleBits, &scale, sizeof (scaleBits));
    // Steps stay below 256, so the two 16-bit fields cannot overlap: (128, 64) gives 0x00800040 in
    // the low half.
    return ((juce::uint64) scaleBits << 32) | ((juce::uint64) (juce::uint32) phaseSteps.x << 16) | (juce::uint64) (juce::uint32) phaseSteps.y;
}

bool PixelAnchor::sameScaleAndPhase (const PixelAnchor& other) const noexcept
{
    return keyBits() == other.keyBits();
}
