#include "ui/render/RasterisedStroke.h"

#include "ui/render/SoftwareImageBlend.h"

#include <cmath>

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using EdgeTableRegion = juce::RenderingHelpers::ClipRegions<SoftwareState>::EdgeTableRegion;

    /** Writes an edge table's levels over a single-channel mask as the framework's solid white
        fill of an alpha image blends them: each pixel level + mask x (256 - level) / 256. */
    struct MaskWriter
    {
        juce::Image::BitmapData& mask;
        juce::Point<int> origin;
        juce::uint8* row = nullptr;

        void setEdgeTableYPos (int y) noexcept
        {
            const auto maskY = y - origin.y;
            row = maskY >= 0 && maskY < mask.height ? mask.getLinePointer (maskY) : nullptr;
        }

        void handleEdgeTablePixel (int x, int level) const noexcept        { handleEdgeTableLine (x, 1, level); }
        void handleEdgeTablePixelFull (int x) const noexcept               { handleEdgeTableLine (x, 1, 255); }
        void handleEdgeTableLineFull (int x, int width) const noexcept     { handleEdgeTableLine (x, width, 255); }

        void handleEdgeTableLine (int x, int width, int level) const noexcept
        {
            if (row == nullptr)
                return;

            const auto from = juce::jmax (0, x - origin.x);
            const auto to = juce::jmin (mask.width, x - origin.x + width);
            const auto alpha = (juce::uint32) level;

            for (auto* pixel = row + from; pixel < row + to; ++pixel)
                *pixel = (juce::uint8) (((*pixel * (256u - alpha)) >> 8) + alpha);
        }
    };
}

/** The table, and for which transform and clip bounds it is the framework's own (none: it is
    made over the stroke's own extent). */
struct RasterisedStroke::Raster
{
    juce::ReferenceCountedObjectPtr<EdgeTableRegion> region;
    juce::AffineTransform transform;
    juce::Rectangle<int> clipBounds;
    juce::Point<int> shift;         // of the table from the physical pixels
};

RasterisedStroke::RasterisedStroke (juce::Graphics& g, const juce::Path& pathToStroke, const juce::PathStrokeType& strokeType)
    : graphics (g), path (pathToStroke), type (strokeType)
{
}

RasterisedStroke::~RasterisedStroke() = default;

void RasterisedStroke::makeOutline()
{
    if (outlineMade)
        return;

    // As Graphics::strokePath makes it: in g's coordinates, as finely as its physical pixels need.
    outlineMade = true;
    outlineAccuracy = graphics.getInternalContext().getPhysicalPixelScaleFactor();
    type.createStrokedPath (outline, path, {}, outlineAccuracy);
}

bool RasterisedStroke::rasterise()
{
    if (raster != nullptr)
        return true;

    auto* state = SoftwareImageBlend::rendererStateOf (graphics);

    if (state == nullptr)
        return false;

    const auto transform = state->transform.getTransformWith ({});

    if (transform.mat01 != 0.0f || transform.mat10 != 0.0f || transform.mat00 != transform.mat11)
        return false;

    // A point that is not a number leaves a path's bounds alone, so the path is looked through.
    for (juce::Path::Iterator it (path); it.next();)
        if (! (std::isfinite (it.x1) && std::isfinite (it.y1) && std::isfinite (it.x2) && std::isfinite (it.y2)
               && std::isfinite (it.x3) && std::isfinite (it.y3)))
            return false;

    makeOutline();
    const auto reach = outline.getBoundsTransformed (transform);

    // A table is made over the stroke's whole extent: one far off the target (or not a number)
    // is left to the framework, which scans only the clip.
    constexpr float largest = 16384.0f;

    if (! (std::abs (reach.getX()) < largest && std::abs (reach.getY()) < largest && reach.getWidth() < largest
           && reach.getHeight() < largest))
        return false;

    physicalBounds = reach.getSmallestIntegerContainer();

    // The table's sides hold the points beyond them; with a pixel to spare on every side none
    // is held, and a table over the clip's bounds, as the framework makes it, is its own.
    const auto needed = physicalBounds.expanded (1);
    raster = std::make_unique<Raster>();
    raster->transform = transform;

    if (state->clip != nullptr && state->clip->getClipBounds().contains (needed))
    {
        raster->clipBounds = state->clip->getClipBounds();
        raster->region = new EdgeTableRegion (raster->clipBounds, outline, transform);
    }
    else
    {
        // An edge table finds a point's pixel by dividing towards zero, so its pixels must not
        // lie left of zero: a stroke reaching past the target's left or top side has its table
        // moved by whole pixels once scanned (its points shifted exactly, 256 steps a pixel).
        raster->region = new EdgeTableRegion (needed, outline, transform);
        raster->shift = { juce::jmax (0, -needed.getX()), juce::jmax (0, -needed.getY()) };
        raster->region->edgeTable.translate ((float) raster->shift.x, raster->shift.y);
    }

    return true;
}

void RasterisedStroke::addCoverageTo (juce::Image::BitmapData& mask, juce::Point<int> maskPixel) const
{
    jassert (raster != nullptr && raster->region != nullptr);

    if (raster == nullptr || raster->region == nullptr)
        return;

    MaskWriter writer { mask, maskPixel + raster->shift };
    raster->region->edgeTable.iterate (writer);
}

void RasterisedStroke::draw()
{
    const auto kept = std::move (raster);
    auto* state = SoftwareImageBlend::rendererStateOf (graphics);

    if (kept != nullptr && ! kept->clipBounds.isEmpty() && kept->region != nullptr && state != nullptr && state->clip != nullptr
        && state->transform.getTransformWith ({}) == kept->transform && state->clip->getClipBounds() == kept->clipBounds)
    {
        // Graphics::fillPath's tests and then SavedStateBase::fillPath's, with the table made.
        if (! outline.isEmpty() && physicalBounds.intersects (kept->clipBounds))
            state->fillShape (kept->region.get(), false);

        return;
    }

    // The outline made already serves while it is the one strokePath would make now.
    if (outlineMade && outlineAccuracy == graphics.getInternalContext().getPhysicalPixelScaleFactor())
        graphics.fillPath (outline);
    else
        graphics.strokePath (path, type);
}
