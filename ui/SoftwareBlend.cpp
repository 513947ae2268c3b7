#include "ui/SoftwareBlend.h"

#include "ui/SoftwareImageBlend.h"

#include <array>
#include <limits>

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

    /** Blends the colour over the whole-pixel rectangle. The renderer fills a shape through an
        edge table made over the clip's bounds, which moves an edge at or beyond the bounds'
        right side just inside it: with asShape the last pixel there takes the level 254, as
        the renderer's does. */
    bool blendColour (juce::Graphics& g, juce::Rectangle<int> area, bool asShape)
    {
        auto* state = SoftwareImageBlend::rendererStateOf (g);

        if (state == nullptr)
            return false;

        if (state->clip == nullptr)
            return true;

        const auto* clip = dynamic_cast<const RectangleClip*> (state->clip.get());
        const auto targetFormat = state->image.getFormat();

        if (clip == nullptr || ! state->fillType.isColour() || ! state->transform.isOnlyTranslated
            || (targetFormat != juce::Image::ARGB && targetFormat != juce::Image::RGB))
            return false;

        // The renderer blends the colour premultiplied, as here.
        const auto colour = state->fillType.colour.getPixelARGB();
        auto atEdge = colour;
        constexpr juce::uint32 edgeLevel = 254;
        atEdge.setARGB ((juce::uint8) ((edgeLevel * colour.getAlpha()) >> 8), (juce::uint8) ((edgeLevel * colour.getRed()) >> 8),
                        (juce::uint8) ((edgeLevel * colour.getGreen()) >> 8), (juce::uint8) ((edgeLevel * colour.getBlue()) >> 8));

        constexpr int chunk = 64;
        std::array<juce::PixelARGB, chunk> row, edgeRow;
        row.fill (colour);
        edgeRow.fill (atEdge);

        const auto placed = area + state->transform.offset;
        const auto boundsRight = clip->getClipBounds().getRight();
        const auto edgeColumn = asShape && placed.getRight() >= boundsRight ? boundsRight - 1 : std::numeric_limits<int>::max();
        juce::Image::BitmapData target (state->image, juce::Image::BitmapData::readWrite);

        for (const auto& rectangle : clip->clip)
        {
            const auto part = rectangle.getIntersection (placed).getIntersection ({ target.width, target.height });
            const auto fullRight = juce::jmin (part.getRight(), edgeColumn);

            for (int y = part.getY(); y < part.getBottom(); ++y)
            {
                for (int x = part.getX(); x < fullRight; x += chunk)
                    SoftwareImageBlend::blendRow (reinterpret_cast<const juce::uint8*> (row.data()), target.getPixelPointer (x, y),
                              juce::jmin (chunk, fullRight - x), target.pixelStride);

                if (part.getX() <= edgeColumn && edgeColumn < part.getRight())
                    SoftwareImageBlend::blendRow (reinterpret_cast<const juce::uint8*> (edgeRow.data()), target.getPixelPointer (edgeColumn, y), 1,
                              target.pixelStride);
            }
        }

        return true;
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

    if (fullRows.isEmpty() || ! blendColour (g, fullRows, true))
    {
        g.fillRoundedRectangle (area.toFloat(), (float) r);
        return;
    }

    // Between the corners' rows every pixel is covered whole; the corners' rows go through the
    // framework, clipped to them.
    for (const auto& band : { area.withHeight (r), area.withTop (area.getBottom() - r) })
    {
        const juce::Graphics::ScopedSaveState state (g);

        if (g.reduceClipRegion (band))
            g.fillRoundedRectangle (area.toFloat(), (float) r);
    }
}
