/*
 * Computes the cells of card and swatch grids and handles the texts laid out with them. Each grid
 * has one routine for its cells and one for its height; both take the column count from the same
 * helper, so the height a caller reserves agrees with the cells it gets for the same width. The
 * grid arithmetic is in whole pixels, and nothing is kept between calls.
 */
#include "options/LayoutRoutines.h"

#include "options/PageLayoutKit.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int cardGap = 10;
constexpr int minCardWidth = 118;
constexpr int maxCardColumns = 3;

constexpr int swatchSize = 26;
constexpr int swatchPitch = 34;

// Tries three columns and drops one while a card would be narrower than 118 px: 374 px gives (374
// - 20) / 3 = 118 and keeps three, 373 px gives 117 and falls to two. A single column is accepted
// at any width.
int cardColumns (int width)
{
    auto columns = maxCardColumns;

    while (columns > 1 && (width - cardGap * (columns - 1)) / columns < minCardWidth)
        --columns;

    return columns;
}

int swatchColumns (int width)
{
    // The last swatch of a row needs no gap after it, hence the extra 8 px: 60 px holds (60 + 8) /
    // 34 = 2.
    return juce::jmax (1, (width + swatchPitch - swatchSize) / swatchPitch);
}
} // namespace

std::vector<juce::Rectangle<int>> makeCardGrid (int count, juce::Rectangle<int> area, int rowHeight)
{
    const auto columns = cardColumns (area.getWidth());
    const auto usable = columns > 1 ? area.getWidth() - cardGap * (columns - 1) : area.getWidth();

    std::vector<juce::Rectangle<int>> cells;
    cells.reserve ((size_t) juce::jmax (0, count));

    for (int i = 0; i < count; ++i)
    {
        const auto column = i % columns;
        const auto row = i / columns;
        // Both edges of a cell come from the same rounded formula, so no pixel is lost: 380 usable
        // px in three columns give lefts 0, 126, 253 and widths 126, 127, 127.
        const auto left = usable * column / columns;
        cells.push_back ({ area.getX() + left + cardGap * column,
                           area.getY() + (rowHeight + cardGap) * row,
                           usable * (column + 1) / columns - left,
                           rowHeight });
    }

    return cells;
}

int cardGridHeight (int count, int width, int rowHeight)
{
    if (count <= 0)
        return 0;

    const auto columns = cardColumns (width);
    const auto rows = (count + columns - 1) / columns;
    // The last row has no gap below it: two rows of 50 px take 60 * 2 - 10 = 110.
    return (rowHeight + cardGap) * rows - cardGap;
}

std::vector<juce::Rectangle<int>> makeSwatchGrid (int count, juce::Rectangle<int> area)
{
    const auto columns = swatchColumns (area.getWidth());

    std::vector<juce::Rectangle<int>> cells;
    cells.reserve ((size_t) juce::jmax (0, count));

    for (int i = 0; i < count; ++i)
        cells.push_back ({ area.getX() + swatchPitch * (i % columns), area.getY() + swatchPitch * (i / columns),
                           swatchSize, swatchSize });

    return cells;
}

int swatchGridHeight (int count, int width)
{
    const auto columns = swatchColumns (width);
    const auto rows = juce::jmax (1, (count + columns - 1) / columns);
    return rows * swatchPitch - (swatchPitch - swatchSize);
}

void drawWrappedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<int> area)
{
    arrangeWrappedText (text, font, area.getWidth())
        .draw (g, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
}

void styleRowLabel (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    label.setJustificationType (juce::Justification::centredLeft);
}

int helpRowHeight (const juce::Label& label, int usualHeight, int rowWidth)
{
    // The label draws inside its border, as many lines as its height holds.
    const auto border = label.getBorderSize();
    // The text wraps inside the border, so the border comes off the width here and goes back onto
    // the height below.
    const auto textHeight = measureWrappedTextHeight (label.getText(), label.getFont(),
                                                      rowWidth - border.getLeftAndRight());
    return juce::jmax (usualHeight, textHeight + border.getTopAndBottom());
}
