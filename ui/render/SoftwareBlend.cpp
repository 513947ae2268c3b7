#include "ui/render/SoftwareBlend.h"

#include "ui/render/DirectPixelTarget.h"
#include "ui/render/FrameworkRules.h"
#include "ui/render/SoftwareImageBlend.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

    /** The renderer's state when it draws into an ARGB or RGB image clipped to rectangles. */
    SoftwareState* rectangleClippedState (juce::Graphics& g)
    {
        auto* state = SoftwareImageBlend::rendererStateOf (g);

        if (state == nullptr || state->clip == nullptr)
            return state;

        const auto format = state->image.getFormat();
        const auto* clip = dynamic_cast<const RectangleClip*> (state->clip.get());
        return clip != nullptr && (format == juce::Image::ARGB || format == juce::Image::RGB) ? state : nullptr;
    }

    /** The physical pixels of a logical rectangle when the transform puts each of its sides on a
        whole pixel (any whole display scale does); nullopt otherwise. */
    std::optional<juce::Rectangle<int>> wholePixelsOf (const SoftwareState& state, juce::Rectangle<int> area)
    {
        if (state.transform.isOnlyTranslated)
            return area + state.transform.offset;

        const auto& t = state.transform.complexTransform;

        if (state.transform.isRotated || t.mat01 != 0.0f || t.mat10 != 0.0f)
            return std::nullopt;

        const auto physical = area.toFloat().transformedBy (t);
        const auto whole = [] (float v) { return std::abs (v - std::round (v)) < 1.0f / 1024.0f; };

        if (! (whole (physical.getX()) && whole (physical.getY()) && whole (physical.getRight()) && whole (physical.getBottom())))
            return std::nullopt;

        return juce::Rectangle<int>::leftTopRightBottom ((int) std::round (physical.getX()), (int) std::round (physical.getY()),
                                                        (int) std::round (physical.getRight()), (int) std::round (physical.getBottom()));
    }

    /** Blends the state's colour over a rectangle of physical pixels. The renderer fills a shape
        through an edge table made over the clip's bounds, which moves an edge at or beyond the
        bounds' right side just inside it: with asShape the last pixel there takes that level, as
        the renderer's does. */
    bool blendColourAtPixels (SoftwareState& state, juce::Rectangle<int> placed, bool asShape)
    {
        if (! state.fillType.isColour())
            return false;

        const auto* clip = static_cast<const RectangleClip*> (state.clip.get());

        // The renderer blends the colour premultiplied, as here.
        const auto colour = state.fillType.colour.getPixelARGB();
        const auto atEdge = FrameworkRules::atEdgeLevel (colour, FrameworkRules::levelAtClipBoundsRight);

        const auto boundsRight = clip->getClipBounds().getRight();
        const auto edgeColumn = asShape && placed.getRight() >= boundsRight ? boundsRight - 1 : std::numeric_limits<int>::max();
        juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);

        for (const auto& rectangle : clip->clip)
        {
            const auto part = rectangle.getIntersection (placed).getIntersection ({ target.width, target.height });
            const auto fullRight = juce::jmin (part.getRight(), edgeColumn);

            for (int y = part.getY(); y < part.getBottom(); ++y)
            {
                if (part.getX() < fullRight)
                    SoftwareImageBlend::blendColourRow (colour, target.getPixelPointer (part.getX(), y), fullRight - part.getX(),
                                                        target.pixelStride);

                if (part.getX() <= edgeColumn && edgeColumn < part.getRight())
                    SoftwareImageBlend::blendColourRow (atEdge, target.getPixelPointer (edgeColumn, y), 1, target.pixelStride);
            }
        }

        return true;
    }

    /** Blends the colour over the whole-pixel rectangle (logical pixels), as blendColourAtPixels. */
    bool blendColour (juce::Graphics& g, juce::Rectangle<int> area, bool asShape)
    {
        auto* state = rectangleClippedState (g);

        if (state == nullptr)
            return false;

        if (state->clip == nullptr)
            return true;

        const auto placed = wholePixelsOf (*state, area);
        return placed.has_value() && blendColourAtPixels (*state, *placed, asShape);
    }

    /** A rounded rectangle whose sides fall between physical pixels (a fractional display scale,
        or a place on half a pixel): the pixels it covers whole between its corners' rows are
        blended directly, the rest (its corners' rows and the columns its sides cross) go through
        the framework clipped to them. False, having drawn nothing, where the transform is rotated
        or unequal in its scales, or the cut clip's bounds would limit the shape otherwise than
        the whole clip's do. */
    bool fillRoundedBetweenPixels (juce::Graphics& g, SoftwareState& state, juce::Rectangle<int> area, int cornerSize)
    {
        const auto& t = state.transform.complexTransform;

        if (state.transform.isOnlyTranslated || state.transform.isRotated || t.mat01 != 0.0f || t.mat10 != 0.0f
            || t.mat00 != t.mat11 || ! (t.mat00 > 0.0f) || ! state.fillType.isColour())
            return false;

        const auto physical = area.toFloat().transformedBy (t);
        const auto corner = (float) cornerSize * t.mat00;
        const auto inner = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (physical.getX()), (int) std::ceil (physical.getY() + corner),
                                                                    (int) std::floor (physical.getRight()),
                                                                    (int) std::floor (physical.getBottom() - corner));

        if (inner.isEmpty())
            return false;

        const auto outer = physical.getSmallestIntegerContainer();
        juce::RectangleList<int> rest (outer);
        rest.subtract (inner);

        const auto& clip = static_cast<const RectangleClip*> (state.clip.get())->clip;
        auto cut = clip;
        cut.clipTo (rest);

        // A side on a pixel's edge reaches the column beyond it: a limit there moves it.
        const auto reach = juce::Rectangle<int>::leftTopRightBottom (outer.getX(), outer.getY(), (int) std::floor (physical.getRight()) + 1,
                                                                     outer.getBottom());

        if (! cut.isEmpty() && ! FrameworkRules::sameEdgeLimits (clip.getBounds(), cut.getBounds(), reach))
            return false;

        blendColourAtPixels (state, inner, true);

        if (! cut.isEmpty())
        {
            const juce::Graphics::ScopedSaveState saved (g);

            if (SoftwareImageBlend::clipToPhysical (g, cut))
                g.fillRoundedRectangle (area.toFloat(), (float) cornerSize);
        }

        return true;
    }

    /** Whether the framework gives a band of a shape the same levels when the clip is cut down
        to the band as over the whole clip: its edge table is made over the clip's bounds, and
        those of the band's part of the clip may be narrower where the clip's rectangles differ
        in width from row to row. */
    bool bandFillsAsTheWhole (const SoftwareState& state, juce::Rectangle<int> band, juce::Rectangle<int> shape)
    {
        if (state.clip == nullptr)
            return true;

        const auto& clip = static_cast<const RectangleClip*> (state.clip.get())->clip;
        auto inBand = clip;
        inBand.clipTo (band);
        return inBand.isEmpty() || FrameworkRules::sameEdgeLimits (clip.getBounds(), inBand.getBounds(), shape);
    }
}

bool SoftwareBlend::fillRectangle (juce::Graphics& g, juce::Rectangle<int> area)
{
    return blendColour (g, area, false);
}

void SoftwareBlend::fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> area, int cornerSize)
{
    const auto r = juce::jmax (0, cornerSize);
    const auto fullRows = area.reduced (0, r);
    const auto bands = { area.withHeight (r), area.withTop (area.getBottom() - r) };
    auto* state = rectangleClippedState (g);
    auto direct = state != nullptr && ! fullRows.isEmpty();

    if (direct && state->clip != nullptr)
    {
        const auto shape = wholePixelsOf (*state, area);
        direct = shape.has_value();

        for (const auto& band : bands)
        {
            const auto physical = direct ? wholePixelsOf (*state, band) : std::nullopt;
            direct = physical.has_value() && bandFillsAsTheWhole (*state, *physical, *shape);
        }

        // Sides or corners' rows between physical pixels.
        if (! direct && fillRoundedBetweenPixels (g, *state, area, r))
            return;
    }

    if (! direct || ! blendColour (g, fullRows, true))
    {
        g.fillRoundedRectangle (area.toFloat(), (float) r);
        return;
    }

    // Between the corners' rows every pixel is covered whole; the corners' rows go through the
    // framework, clipped to them.
    for (const auto& band : bands)
    {
        const juce::Graphics::ScopedSaveState saved (g);

        if (g.reduceClipRegion (band))
            g.fillRoundedRectangle (area.toFloat(), (float) r);
    }
}

void SoftwareBlend::fillSmallPath (juce::Graphics& g, const juce::Path& path)
{
    const auto* state = rectangleClippedState (g);

    if (state == nullptr || state->clip == nullptr || path.isEmpty())
    {
        g.fillPath (path);
        return;
    }

    const auto transform = state->transform.getTransformWith ({});
    const auto clipBounds = state->clip->getClipBounds();
    const auto shape = path.getBoundsTransformed (transform).getSmallestIntegerContainer();

    // A clip cut down to the shape's surroundings (two physical pixels around it, and a logical
    // one for the rounding of the cut) still holds every pixel the shape can touch; it gives the
    // same levels unless its bounds limit the shape's edges otherwise than the whole clip's do,
    // as where one of the clip's rectangles ends beside the shape.
    const auto around = shape.expanded (2).toFloat().transformedBy (transform.inverted()).getSmallestIntegerContainer().expanded (1);

    {
        const juce::Graphics::ScopedSaveState saved (g);

        // Nothing of the shape shows where nothing of the clip is left around it.
        if (! g.reduceClipRegion (around))
            return;

        const auto* cut = rectangleClippedState (g);

        if (cut != nullptr && cut->clip != nullptr
            && FrameworkRules::sameEdgeLimits (clipBounds, cut->clip->getClipBounds(), shape.expanded (1, 0)))
        {
            g.fillPath (path);
            return;
        }
    }

    g.fillPath (path);
}

void SoftwareBlend::fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                                          FrameworkRules::VerticalGradient& rows)
{
    const auto throughFramework = [&]
    {
        g.setGradientFill (gradient);
        g.fillRect (area);
    };

    auto* state = rectangleClippedState (g);

    // The framework fills a gradient at full opacity whatever colour was set before.
    if (state == nullptr || state->clip == nullptr || ! gradient.isOpaque() || state->transform.isRotated)
    {
        throughFramework();
        return;
    }

    const auto t = state->transform.getTransformWith ({});
    const auto physical = area.transformedBy (t);
    const auto whole = [] (float v) { return std::abs (v - std::round (v)) < 1.0f / 1024.0f; };
    rows.prepare (gradient, t);

    if (t.mat01 != 0.0f || t.mat10 != 0.0f || ! rows.isVertical())
    {
        throughFramework();
        return;
    }

    // The columns it covers whole; a side between pixels leaves a column covered in part.
    const auto left = whole (physical.getX()) ? (int) std::round (physical.getX()) : (int) std::floor (physical.getX()) + 1;
    const auto right = whole (physical.getRight()) ? (int) std::round (physical.getRight()) : (int) std::floor (physical.getRight());

    if (right <= left)
    {
        throughFramework();
        return;
    }

    const auto firstWhole = (int) std::ceil (physical.getY()), endWhole = (int) std::floor (physical.getBottom());
    const auto inverse = t.inverted();
    const auto logicalRow = [&inverse] (int row) { return juce::Point<float> (0.0f, (float) row).transformedBy (inverse).y; };
    const auto logicalColumn = [&inverse] (int column) { return juce::Point<float> ((float) column, 0.0f).transformedBy (inverse).x; };

    // A row the area covers in part: the framework fills that part with the gradient, at the
    // same edge level as it gives that row of the whole area.
    const auto partRow = [&] (float top, float bottom)
    {
        g.setGradientFill (gradient);
        g.fillRect (area.withTop (top).withBottom (bottom));
    };

    if (endWhole < firstWhole)
    {
        if (physical.getBottom() > physical.getY())
            partRow (area.getY(), area.getBottom());

        return;
    }

    if (firstWhole > physical.getY())
        partRow (area.getY(), logicalRow (firstWhole));

    // The rows it covers whole take their colour, opaque, straight into the target.
    const DirectPixelTarget target (g);

    if (target.isValid() && endWhole > firstWhole)
    {
        // A column covered in part: the framework fills the rows' part of it, its edge level
        // coming from the side alone as in the whole area (the cut falls on a pixel's edge).
        const auto sideColumn = [&] (float from, float to)
        {
            g.setGradientFill (gradient);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (from, logicalRow (firstWhole), to, logicalRow (endWhole)));
        };

        if (! whole (physical.getX()))
            sideColumn (area.getX(), logicalColumn (left));

        if (! whole (physical.getRight()))
            sideColumn (logicalColumn (right), area.getRight());

        target.visitRows ({ left, firstWhole, right - left, endWhole - firstWhole }, target.getClip(),
                          [&rows] (juce::uint8* pixels, int, int y, int count, int pixelStride)
                          {
                              const auto colour = rows.colourOfRow (y);

                              if (pixelStride == 4)
                              {
                                  std::fill_n (reinterpret_cast<juce::PixelARGB*> (pixels), count, colour);
                                  return;
                              }

                              for (int i = 0; i < count; ++i)
                                  reinterpret_cast<juce::PixelRGB*> (pixels + i * pixelStride)->set (colour);
                          });
    }

    if (physical.getBottom() > (float) endWhole)
        partRow (logicalRow (endWhole), area.getBottom());
}
