/*
 * Tints a ready-made coverage mask with a shape source's colours and paints it, keeping the tinted
 * image so that later draws with unchanged inputs only composite.
 */
#include "ui/glow/SourceColouredGlow.h"

SourceColouredGlow::SourceColouredGlow() = default;
SourceColouredGlow::~SourceColouredGlow() = default;

juce::Rectangle<int> SourceColouredGlow::imageBounds (const PixelAnchor& anchor, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    return anchor.pictureBoundsFor ({ (float) area.getWidth(), (float) area.getHeight() });
}

void SourceColouredGlow::draw (juce::Graphics& g, const juce::Image& coverage, const PixelAnchor& anchor,
                               const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash)
{
    if (! coverage.isValid() || colours == nullptr)
        return;

    // The anchor takes no part in this test: a new origin or scale must show in coloursHash or be
    // announced through coverageChanged().
    if (! colouredValid || coloursHash != lastColours || coloured.getBounds() != coverage.getBounds())
    {
        // Left uncleared, so its pixels mean nothing until the colouring below fills them.
        if (coloured.getBounds() != coverage.getBounds())
            coloured = juce::Image (juce::Image::ARGB, coverage.getWidth(), coverage.getHeight(), false, juce::SoftwareImageType());

        GlowPainter::colourFromSource (coverage, coloured, colours, anchor.toLogical ({}), anchor.getScale());
        lastColours = coloursHash;
        colouredValid = true;
    }

    anchor.draw (g, coloured, coloured.getBounds());
}
