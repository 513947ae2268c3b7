/*
 * Lets the user choose the meter palette from a grid of preview tiles. Tile 0 means a palette per
 * widget and tile n means colour map n - 1; that offset of one links the stored row, the painted
 * tile and the index passed to the callback. The layout step stores the tile rectangles, and
 * painting and clicking both walk them by index, so they find nothing until a layout has run.
 */
#include "options/OptionsPanel.h"

#include "options/LayoutRoutines.h"
#include "options/PreviewTile.h"
#include "ui/ColourMaps.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr auto meterNote = "This palette colours the spectrum, level meters and waveform. Notes, keys and chords "
                           "follow your accent instead -- which can be a gradient too, on the Interface page.";
constexpr auto perWidgetText = "Per widget -- each widget keeps its own palette. Pick one to apply it to all of them.";
constexpr int tileHeight = 78;
constexpr int tilePitch = 88;

// Heights of the twelve preview bars, as fractions of the preview.
constexpr float barHeights[] { 0.34f, 0.58f, 0.46f, 0.82f, 0.66f, 0.94f, 0.72f, 0.5f, 0.88f, 0.62f, 0.4f, 0.76f };
} // namespace

void OptionsPanel::layoutMeterGradientPage (CardBuilder& builder)
{
    addNote (builder.area, meterNote);

    builder.beginCard ("Gradient");
    const auto rowWidth = builder.area.getWidth() - 32;
    // One tile more than there are maps, for the "Per widget" choice in front.
    const auto tiles = colourMapNames().size() + 1;
    const auto columns = rowWidth >= 374 ? 3 : (rowWidth >= 246 ? 2 : 1);
    // Division rounded up, so a part-filled last row still counts: 10 tiles in 3 columns give 12 /
    // 3 = 4 rows.
    const auto rows = (tiles + columns - 1) / columns;
    // With the 6 px trimmed below, this leaves the tiles plus 10 px between rows: 2 rows take 172
    // px, less 6 is 166, which is 78 + 10 + 78.
    const auto tileRow = builder.continueRow (rows * tilePitch - 4);
    meterTileBounds = makeCardGrid (tiles, tileRow.withTrimmedTop (6), tileHeight);
    builder.endCard();

    if (meterGradientRow == 0)
    {
        auto& area = builder.area;
        const auto textHeight = measureWrappedTextHeight (perWidgetText, descriptionFont(), juce::jmax (area.getWidth() - 12, 80));
        const auto height = juce::jmin (juce::jmax (24, textHeight + 12), area.getHeight());
        textItems.push_back ({ TextItem::rowText, area.removeFromTop (height), {}, perWidgetText });
        area.removeFromTop (juce::jmin (4, area.getHeight()));
    }
}

void OptionsPanel::setMeterGradient (int index)
{
    // A negative index selects the per-widget tile; map 0 becomes row 1.
    meterGradientRow = index < 0 ? 0 : index + 1;
    repaint();
}

bool OptionsPanel::handleMeterGradientClick (juce::Point<int> position)
{
    for (size_t i = 0; i < meterTileBounds.size(); ++i)
    {
        if (! meterTileBounds[i].contains (position))
            continue;

        const auto before = meterGradientRow;
        // Must be stored before refresh(), because the layout reads it to decide whether the note
        // is there. The layout also replaces meterTileBounds, so no tile is read after that point.
        meterGradientRow = (int) i;

        // The per-widget note comes and goes with the "Per widget" tile.
        if ((before == 0) != (meterGradientRow == 0))
            refresh();

        content.repaint();
        // Undoes the offset: the per-widget tile reports -1 and row 1 reports map 0. Clicking the
        // tile that is already selected reports it again.
        callIfSet (onMeterGradientChanged, meterGradientRow - 1);
        return true;
    }

    return false;
}

void OptionsPanel::paintMeterGradientPage (juce::Graphics& g)
{
    const auto names = colourMapNames();

    for (size_t i = 0; i < meterTileBounds.size(); ++i)
    {
        const auto& t = meterTileBounds[i];
        const auto map = (int) i - 1;
        const auto selected = (int) i == meterGradientRow;
        const auto key = map >= 0 ? colourMapColour (map, 0.7552f) : ThemePalette::scrollbarThumb;

        const auto preview = drawPreviewTileWell (g, t).toFloat();
        const auto x0 = preview.getX();
        const auto y0 = preview.getY();
        const auto pw = preview.getWidth();
        const auto ph = preview.getHeight();

        if (map >= 0)
        {
            const auto pitch = pw / 12.0f;

            for (int j = 0; j < 12; ++j)
            {
                const auto height = ph * barHeights[j];
                // The samples run from 0.28 for the first bar to 1.0 for the twelfth, so the
                // lowest part of the map is not previewed.
                g.setColour (colourMapColour (map, (float) j / 11.0f * 0.72f + 0.28f));
                g.fillRoundedRectangle (x0 + (float) j * pitch + 0.5f, y0 + ph - height,
                                        juce::jmax (pitch - 1.5f, 1.5f), height, 1.5f);
            }
        }
        else
        {
            g.setColour (ThemePalette::iconMuted.withMultipliedAlpha (0.6f));
            g.drawLine (x0 + 6.0f, y0 + ph - 6.0f, (float) (t.getX() + juce::jmax (t.getWidth() - 9, 9)) - 6.0f,
                        y0 + 6.0f, 1.4f);
        }

        drawPreviewTileCaption (g, t, map >= 0 ? names[map] : juce::String ("Per widget"), selected, key);

        if (selected)
            drawSwatchSelection (g, t.toFloat(), 8.0f, key);
    }
}
