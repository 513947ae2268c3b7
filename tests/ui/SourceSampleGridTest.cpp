/*
 * Checks a grid that remembers one colour per sample point, addressed by column and row. A point
 * reads as 0 until a colour is kept there, and preparing the grid with a different origin, scale
 * or size forgets everything, while preparing it with the same values forgets nothing.
 */
#include "ui/glow/SourceSampleGrid.h"

#include <gtest/gtest.h>

TEST (SourceSampleGridTest, KeepsColoursAtItsPointsUntilItIsPreparedForAnotherGrid)
{
    SourceSampleGrid grid;
    grid.prepare ({ 3.5f, 1.25f }, 1.5f, 5, 4);

    EXPECT_EQ (grid.colourAt (0, 0), 0u);
    grid.keep (0, 0, juce::Colour (0xFF102030u));
    grid.keep (4, 3, juce::Colour (0x80000000u));
    grid.keep (2, 1, juce::Colour (0xFFFFFFFFu));

    // Only red, green and blue are kept, with the known bit, so that even black is known.
    EXPECT_EQ (grid.colourAt (0, 0), 0x00102030u | SourceSampleGrid::knownBit);
    EXPECT_EQ (grid.colourAt (4, 3), SourceSampleGrid::knownBit);
    EXPECT_EQ (grid.colourAt (2, 1), 0x00FFFFFFu | SourceSampleGrid::knownBit);
    EXPECT_EQ (grid.colourAt (1, 0), 0u);

    // Outside the grid nothing is kept or given.
    grid.keep (5, 0, juce::Colour (0xFF0000FFu));
    grid.keep (-1, 2, juce::Colour (0xFF0000FFu));
    grid.keep (0, 4, juce::Colour (0xFF0000FFu));
    EXPECT_EQ (grid.colourAt (5, 0), 0u);
    EXPECT_EQ (grid.colourAt (-1, 2), 0u);
    EXPECT_EQ (grid.colourAt (0, 4), 0u);
    // In a row-by-row store five columns wide, an unchecked write to (5, 0) would land at index 5,
    // which is (0, 1), so this point shows whether the column was checked.
    EXPECT_EQ (grid.colourAt (0, 1), 0u);

    // The same grid again keeps what it holds.
    grid.prepare ({ 3.5f, 1.25f }, 1.5f, 5, 4);
    EXPECT_EQ (grid.colourAt (2, 1), 0x00FFFFFFu | SourceSampleGrid::knownBit);

    struct Case
    {
        const char* what;
        juce::Point<float> origin;
        float scale;
        int columns, rows;
    };

    // Each case differs from the first preparation in one value only, so a comparison that leaves
    // out that value fails under its own name.
    const Case others[] { { "another origin", { 3.5f, 1.5f }, 1.5f, 5, 4 }, { "another scale", { 3.5f, 1.25f }, 2.0f, 5, 4 },
                          { "more columns", { 3.5f, 1.25f }, 1.5f, 6, 4 }, { "fewer rows", { 3.5f, 1.25f }, 1.5f, 5, 3 } };

    for (const auto& c : others)
    {
        SCOPED_TRACE (c.what);
        SourceSampleGrid other;
        other.prepare ({ 3.5f, 1.25f }, 1.5f, 5, 4);
        other.keep (0, 0, juce::Colour (0xFF102030u));
        other.prepare (c.origin, c.scale, c.columns, c.rows);

        for (int row = 0; row < c.rows; ++row)
            for (int column = 0; column < c.columns; ++column)
                EXPECT_EQ (other.colourAt (column, row), 0u);
    }

    // An empty grid holds nothing.
    SourceSampleGrid empty;
    empty.keep (0, 0, juce::Colour (0xFF102030u));
    EXPECT_EQ (empty.colourAt (0, 0), 0u);
    // A negative column count has to act as an empty grid, even though the row count is positive.
    empty.prepare ({}, 1.0f, -3, 2);
    empty.keep (0, 0, juce::Colour (0xFF102030u));
    EXPECT_EQ (empty.colourAt (0, 0), 0u);
}
