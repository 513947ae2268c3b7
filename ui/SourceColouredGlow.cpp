/*
 * Keeps a coloured copy of a glow's coverage and composites it into the target. The owner sizes
 * its coverage with imageBounds, reports new coverage through coverageChanged, and calls draw,
 * which colours again if that flag, the hash or the size demands it. Drawing tries
 * SoftwareImageBlend first and falls back to the framework.
 */
#include "ui/SourceColouredGlow.h"

#include "ui/SoftwareImageBlend.h"

SourceColouredGlow::SourceColouredGlow() = default;
SourceColouredGlow::~SourceColouredGlow() = default;

juce::Rectangle<int> SourceColouredGlow::imageBounds (juce::Graphics& g, juce::Rectangle<int> area, float& scale)
{
    scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    return { juce::roundToInt ((float) area.getWidth() * scale), juce::roundToInt ((float) area.getHeight() * scale) };
}

void SourceColouredGlow::draw (juce::Graphics& g, const juce::Image& coverage, juce::Rectangle<int> area, float scale,
                               const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash)
{
    // The negated comparison also turns away a NaN scale, which would otherwise reach the division
    // below.
    if (! coverage.isValid() || colours == nullptr || ! (scale > 0.0f))
        return;

    // Position and scale feed the colouring but are not compared here, so the owner's hash or
    // coverageChanged has to cover a change in them.
    if (! colouredValid || coloursHash != lastColours || coloured.getBounds() != coverage.getBounds())
    {
        if (coloured.getBounds() != coverage.getBounds())
            coloured = juce::Image (juce::Image::ARGB, coverage.getWidth(), coverage.getHeight(), false, juce::SoftwareImageType());

        GlowPainter::colourFromSource (coverage, coloured, colours, area.getPosition(), scale);
        lastColours = coloursHash;
        colouredValid = true;
    }

    if (g.isClipEmpty())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    // blend accepts full opacity alone; the saved state puts the caller's opacity back afterwards.
    g.setOpacity (1.0f);
    // At scale 2 the image shrinks to half in logical pixels, which the display's factor of 2
    // undoes, so pixels land one to one as blend requires.
    const auto placement = juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY());

    if (! SoftwareImageBlend::blend (g, coloured, coloured.getBounds(), placement))
        g.drawImageTransformed (coloured, placement);
}
