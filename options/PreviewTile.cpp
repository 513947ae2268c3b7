/*
 * Draws a picker tile in two steps, the outlined well and then the caption strip below the
 * preview. Both work from the same tile rectangle, so their pixel offsets must change together.
 */
#include "options/PreviewTile.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

juce::Rectangle<int> drawPreviewTileWell (juce::Graphics& g, juce::Rectangle<int> tile)
{
    const auto well = tile.toFloat();
    g.setColour (ThemePalette::fieldBackground);
    g.fillRoundedRectangle (well, 8.0f);
    g.setColour (ThemePalette::outline);
    g.drawRoundedRectangle (well.reduced (0.5f), 8.0f, 1.0f);

    // The 36 is 10 px above plus 26 px below: a 100 × 80 tile gives an 82 × 44 preview, and a tile
    // too small for its margins gives 0 instead of a negative size.
    return { tile.getX() + 9, tile.getY() + 10, juce::jmax (0, tile.getWidth() - 18), juce::jmax (0, tile.getHeight() - 36) };
}

void drawPreviewTileCaption (juce::Graphics& g, juce::Rectangle<int> tile, const juce::String& name, bool selected,
                             juce::Colour marker)
{
    g.setColour (ThemePalette::subtleFill);
    g.fillRect (tile.getX() + 1, tile.getBottom() - 24, tile.getWidth() - 2, 1);
    g.setColour (selected ? marker : ThemePalette::menuHighlight);
    // The 6 px dot starts 15 px above the bottom, which puts its centre in the middle of the 24 px
    // strip.
    g.fillEllipse ((float) tile.getX() + 9.0f, (float) tile.getBottom() - 15.0f, 6.0f, 6.0f);
    g.setColour (selected ? ThemePalette::textPrimary : ThemePalette::textMuted);
    g.setFont (uiFont (12.0f, selected ? 500 : 400));
    g.drawText (name, juce::Rectangle<int> (tile.getX() + 22, tile.getBottom() - 24, juce::jmax (0, tile.getWidth() - 31), 24),
                juce::Justification::centredLeft, true);
}
