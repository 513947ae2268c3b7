/*
 * Decides when a shape's edges and an image draw match the renderer's, and builds the table behind
 * a vertical gradient. The two free functions depend on their arguments alone. VerticalGradient
 * keeps state: prepare must run before colourOfRow, which reads the table, last, scale and start
 * that it leaves.
 */
#include "ui/render/FrameworkRules.h"

#include <cmath>
#include <limits>

namespace FrameworkRules
{
bool sameEdgeLimits (juce::Rectangle<int> clipBounds, juce::Rectangle<int> otherClipBounds, juce::Rectangle<int> shapeColumns) noexcept
{
    // A limit only moves edges of a shape that reaches it.
    const auto limits = [shapeColumns] (juce::Rectangle<int> clip)
    {
        return std::make_pair (shapeColumns.getX() < clip.getX() ? clip.getX() : std::numeric_limits<int>::min(),
                               shapeColumns.getRight() > clip.getRight() ? clip.getRight() : std::numeric_limits<int>::max());
    };

    return limits (clipBounds) == limits (otherClipBounds);
}

std::optional<juce::Point<int>> blitPosition (const juce::AffineTransform& t, bool lowResamplingQuality) noexcept
{
    if (! (std::abs (t.mat01) < translationTolerance && std::abs (t.mat10) < translationTolerance
           && std::abs (t.mat00 - 1.0f) < translationTolerance && std::abs (t.mat11 - 1.0f) < translationTolerance))
        return std::nullopt;

    const auto tx = (int) (t.getTranslationX() * 256.0f);
    const auto ty = (int) (t.getTranslationY() * 256.0f);

    // A shift of 10.1 gives 2585, fraction 25, which passes and lands on pixel 10; 10.2 gives
    // 2611, fraction 51, which has bit 32 set and fails.
    if (! lowResamplingQuality && ((tx | ty) & 224) != 0)
        return std::nullopt;

    return juce::Point<int> ((tx + 128) >> 8, (ty + 128) >> 8);
}

void VerticalGradient::prepare (const juce::ColourGradient& gradient, const juce::AffineTransform& transform)
{
    if (made && gradient == madeFor && transform == madeWith)
        return;

    made = true;
    madeFor = gradient;
    madeWith = transform;

    // SoftwareRendererSavedState::fillShape: half a pixel up and left, and for a plain
    // translation the points moved instead of the lookups.
    auto t = transform.translated (-0.5f, -0.5f);
    auto moved = gradient;

    // Once the points carry the translation, t is the identity and the correction for skew below
    // is skipped.
    if (t.isOnlyTranslation())
    {
        moved.point1.applyTransform (t);
        moved.point2.applyTransform (t);
        t = {};
    }

    // ColourGradient::createLookupTable (const AffineTransform&, HeapBlock&).
    const auto count = juce::jlimit (1, juce::jmax (1, (moved.getNumColours() - 1) << 8),
                                     3 * (int) moved.point1.transformedBy (t).getDistanceFrom (moved.point2.transformedBy (t)));
    table.resize ((size_t) count);
    moved.createLookupTable (table.data(), count);

    // GradientPixelIterators::Linear, given one entry less than the table holds.
    last = count - 1;
    auto p1 = moved.point1, p2 = moved.point2;

    if (! t.isIdentity())
    {
        // p3 lies at right angles to the gradient from its end, so p2 to p3 is a line of one
        // colour. Moving p2 to that line's point nearest p1 keeps the gradient square to its bands
        // after a skew.
        auto p3 = juce::Line<float> (p2, p1).getPointAlongLine (0.0f, 100.0f);
        p1.applyTransform (t);
        p2.applyTransform (t);
        p3.applyTransform (t);
        p2 = juce::Line<float> (p2, p3).findNearestPointTo (p1);
    }

    vertical = ! moved.isRadial && std::abs (p1.x - p2.x) < 0.001f;

    if (vertical)
    {
        // Table entries per row in 1/4096 steps. Two colours over 100 rows from 0 get 256 entries,
        // so scale is 10445 and row 50 reads entry 522250 >> 12 = 127.
        scale = juce::roundToInt ((double) ((juce::int64) last << 12) / (double) (p2.y - p1.y));
        start = juce::roundToInt (p1.y * (float) scale);
    }
}
}
