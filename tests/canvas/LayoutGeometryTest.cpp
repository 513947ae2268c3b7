/*
 * Pins down the arithmetic that places widget frames on a canvas measured in cells: turning a
 * dragged pixel rectangle into cells, clamping it, snapping it to guides, matching sizes, spacing
 * and tidying. The functions are called with plain numbers and no window, mostly from tables of
 * inputs and expected results. Cell rectangles go through expectCells with a tolerance, while
 * results that are exact floats are compared directly.
 */
#include "canvas/LayoutGeometry.h"

#include <gtest/gtest.h>

namespace lg = layoutgeometry;

namespace
{
// Cell values are float quotients such as 48 / 100, which have no exact binary form. At 100 px per
// cell this allows 0.01 px.
constexpr float tolerance = 1.0e-4f;

void expectCells (const lg::CellRect& actual, const lg::CellRect& expected)
{
    EXPECT_NEAR (actual.gx, expected.gx, tolerance);
    EXPECT_NEAR (actual.gy, expected.gy, tolerance);
    EXPECT_NEAR (actual.gw, expected.gw, tolerance);
    EXPECT_NEAR (actual.gh, expected.gh, tolerance);
}
} // namespace

TEST (LayoutGeometryTest, HalvesRoundAwayFromZero)
{
    // Adding a half and taking the floor would give -2 for -2.5 and 0 for -0.5, so the negative
    // halves tell the two roundings apart.
    const std::pair<double, double> cases[] = { { 2.5, 3.0 }, { -2.5, -3.0 }, { 1.49, 1.0 }, { -0.5, -1.0 }, { 0.5, 1.0 }, { 0.0, 0.0 } };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (lg::roundHalfAway (value), expected) << value;
}

TEST (LayoutGeometryTest, AReleaseBecomesCells)
{
    // A 1200 x 800 canvas of 12 x 8 cells: 100 px per cell both ways.
    struct Case
    {
        const char* name;
        juce::Rectangle<int> pixels;
        bool snapping;
        int gridPx;
        lg::CellRect expected;
    };

    // First row: 37 / 24 = 1.54 rounds to 2 steps, 48 px or 0.48 cells. Second row: the step of 4
    // is raised to 8, so 13 px becomes 16, and 100 px, at 12.5 steps, becomes 104. The position
    // limit depends on the size: at x = 1150 a frame 2 cells wide goes back to 12 - 2 = 10.
    const Case cases[] = {
        { "x snaps to the 24 px grid", { 37, 0, 200, 100 }, true, 24, { 0.48f, 0.0f, 1.92f, 0.96f } },
        { "a stored grid of 4 px snaps to 8", { 37, 13, 203, 100 }, true, 4, { 0.40f, 0.16f, 2.0f, 1.04f } },
        { "no snapping keeps the pixels", { 37, 13, 203, 101 }, false, 24, { 0.37f, 0.13f, 2.03f, 1.01f } },
        { "10 px wide becomes 18 px", { 100, 100, 10, 5 }, false, 24, { 1.0f, 1.0f, 0.18f, 0.18f } },
        { "too wide becomes the grid", { 0, 0, 20000, 9000 }, false, 24, { 0.0f, 0.0f, 12.0f, 8.0f } },
        { "partly left of the canvas", { -50, -30, 200, 100 }, false, 24, { 0.0f, 0.0f, 2.0f, 1.0f } },
        { "beyond the right edge", { 1150, 790, 200, 100 }, false, 24, { 10.0f, 7.0f, 2.0f, 1.0f } },
        { "a snapped half rounds away", { 12, 36, 36, 60 }, true, 24, { 0.24f, 0.48f, 0.48f, 0.72f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectCells (lg::cellsForRelease (c.pixels, 1200.0f, 800.0f, 12, 8, c.snapping, c.gridPx), c.expected);
    }
}

TEST (LayoutGeometryTest, ClampingKeepsFramesInTheGridOrAtItsLeftWhenTooWide)
{
    // The highest position is the grid less the size. For a size of 14 that is -2, below the lower
    // limit of 0, so the order of the two tests shows: a negative position meets the lower limit
    // first and gives 0, while 3 falls to -2.
    EXPECT_EQ (lg::clampCell (-1.0f, 2.0f, 12), 0.0f);
    EXPECT_EQ (lg::clampCell (11.0f, 2.0f, 12), 10.0f);
    EXPECT_EQ (lg::clampCell (3.0f, 2.0f, 12), 3.0f);
    EXPECT_EQ (lg::clampCell (3.0f, 14.0f, 12), -2.0f); // wider than the grid
    EXPECT_EQ (lg::clampCell (-3.0f, 14.0f, 12), 0.0f);
}

TEST (LayoutGeometryTest, TheNearestGuideWithinSixPixelsAndItsTieOrder)
{
    // The order of this list matters: 105 lies 5 px from both 100 and 110, and the first of them
    // must win.
    const std::vector<lg::GuideCandidate> candidates = { { 100.0f, false, 0.0f, 800.0f },
                                                         { 110.0f, true, 5.0f, 50.0f },
                                                         { 96.0f, true, 1.0f, 2.0f } };
    struct Case
    {
        const char* name;
        std::vector<float> targets;
        float expected;
        float guidePos;
    };

    const Case cases[] = {
        { "6 px snaps", { 116.0f }, -6.0f, 110.0f },
        { "7 px does not", { 117.0f }, 0.0f, -1.0f },
        { "the closer candidate wins", { 108.0f }, 2.0f, 110.0f },
        { "a tie goes to the earlier candidate", { 105.0f }, -5.0f, 100.0f },
        { "within a candidate the earlier target wins a tie", { 102.0f, 98.0f }, -2.0f, 100.0f },
        { "a closer later target wins", { 104.0f, 99.0f }, 1.0f, 100.0f },
        { "nothing near", { 300.0f }, 0.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<lg::Guide> guides;
        float d = 0.0f;

        // A case needs one or two targets. An empty vector would be indexed out of range in the
        // second branch, and a third target would be ignored.
        if (c.targets.size() == 1)
            d = lg::nearestGuide (candidates, { c.targets[0] }, true, guides);
        else
            d = lg::nearestGuide (candidates, { c.targets[0], c.targets[1] }, true, guides);

        // The result is the signed shift that brings the target onto the guide: 116 - 6 = 110.
        EXPECT_FLOAT_EQ (d, c.expected);

        if (c.guidePos < 0.0f)
        {
            EXPECT_TRUE (guides.empty());
        }
        else
        {
            ASSERT_EQ (guides.size(), 1u);
            EXPECT_TRUE (guides[0].vertical);
            EXPECT_EQ (guides[0].pos, c.guidePos);
        }
    }
}

TEST (LayoutGeometryTest, CanvasAndFrameCandidates)
{
    const auto xs = lg::canvasCandidates (1200.0f, 800.0f);
    ASSERT_EQ (xs.size(), 5u);
    // Both edges, the thirds and the middle of 1200, in rising order.
    const float expected[] = { 0.0f, 400.0f, 600.0f, 800.0f, 1200.0f };

    for (size_t i = 0; i < xs.size(); ++i)
    {
        EXPECT_FLOAT_EQ (xs[i].pos, expected[i]);
        EXPECT_FALSE (xs[i].fromFrame);
        EXPECT_EQ (xs[i].from, 0.0f);
        EXPECT_EQ (xs[i].to, 800.0f);
    }

    std::vector<lg::GuideCandidate> x, y;
    lg::addFrameCandidates ({ 10.0f, 300.0f, 100.0f, 50.0f }, { 500.0f, 20.0f, 200.0f, 100.0f }, x, y);
    ASSERT_EQ (x.size(), 3u);
    ASSERT_EQ (y.size(), 3u);
    // The second rectangle supplies the positions: its centre is 500 + 200 / 2 = 600 and its
    // bottom 20 + 100 = 120. The first one lengthens the line, here down to 300 + 50 = 350.
    EXPECT_EQ (x[1].pos, 600.0f);
    EXPECT_TRUE (x[1].fromFrame);
    EXPECT_EQ (x[1].from, 20.0f);   // spans the rows of both frames
    EXPECT_EQ (x[1].to, 350.0f);
    EXPECT_EQ (y[2].pos, 120.0f);
    EXPECT_EQ (y[2].from, 10.0f);   // and the columns of both
    EXPECT_EQ (y[2].to, 700.0f);
}

TEST (LayoutGeometryTest, EqualSpacingCentresBetweenNeighboursWhenTheGapsNearlyMatch)
{
    // The room between 150 and 850 is 700 px. A frame 100 wide leaves 300 on either side of it, so
    // it is centred at 450.
    const std::vector<juce::Rectangle<float>> others = { { 0.0f, 0.0f, 150.0f, 200.0f },
                                                         { 850.0f, 0.0f, 150.0f, 200.0f },
                                                         { 600.0f, 500.0f, 50.0f, 50.0f } }; // not in the row

    struct Case
    {
        float left;
        bool found;
    };

    // The gaps differ by |2l - 900|.
    for (const auto& c : { Case { 444.0f, true }, Case { 456.0f, true }, Case { 443.0f, false }, Case { 457.0f, false } })
    {
        // A left of 444 gives gaps of 294 and 306, 12 apart, and still counts; 443 gives 293 and
        // 307, 14 apart, and does not.
        SCOPED_TRACE (c.left);
        const auto result = lg::equalSpacing ({ c.left, 20.0f, 100.0f, 100.0f }, others);
        EXPECT_EQ (result.found, c.found);

        if (! c.found)
            continue;

        EXPECT_EQ (result.left, 450.0f);
        // The marks are 6 x 4 px around the middle of their gap. The left gap runs from 150 to
        // 450, so x is 300 - 3; the frame's middle row is 20 + 50, so y is 70 - 2.
        EXPECT_EQ (result.leftMark.area, juce::Rectangle<float> (297.0f, 68.0f, 6.0f, 4.0f));
        EXPECT_EQ (result.rightMark.area, juce::Rectangle<float> (697.0f, 68.0f, 6.0f, 4.0f));
        EXPECT_TRUE (result.leftMark.label.isEmpty());
    }

    // One neighbour only, or none in the row.
    EXPECT_FALSE (lg::equalSpacing ({ 450.0f, 20.0f, 100.0f, 100.0f }, { others[0] }).found);
    EXPECT_FALSE (lg::equalSpacing ({ 450.0f, 300.0f, 100.0f, 100.0f }, others).found);
}

TEST (LayoutGeometryTest, EqualSpacingKeepsTheClosestNeighbourOnEachSide)
{
    const std::vector<juce::Rectangle<float>> others = { { 0.0f, 0.0f, 100.0f, 100.0f },   // gap 300
                                                         { 0.0f, 0.0f, 380.0f, 100.0f },   // gap 20
                                                         { 520.0f, 0.0f, 50.0f, 100.0f },  // gap 20
                                                         { 900.0f, 0.0f, 50.0f, 100.0f } };
    // The nearest edges, 380 and 520, leave 20 px on both sides. Measuring from the first frame's
    // edge at 100 would give gaps of 300 and 20, far too unequal to be found.
    const auto result = lg::equalSpacing ({ 400.0f, 0.0f, 100.0f, 100.0f }, others);
    ASSERT_TRUE (result.found);
    EXPECT_EQ (result.left, 400.0f);
}

TEST (LayoutGeometryTest, SizeMatchingKeepsTheEdgeThatIsNotGrabbed)
{
    const std::vector<juce::Rectangle<float>> others = { { 0.0f, 0.0f, 200.0f, 100.0f } };

    struct Case
    {
        const char* name;
        // The grabbed edges as bits: 1 left, 2 right, 4 top, 8 bottom. The corner 10 is therefore
        // right plus bottom.
        int zone;
        juce::Rectangle<float> frame, expected;
        bool matched;
    };

    // In the second row the right edge stays at 300 + 204 = 504, so taking the width 200 moves x
    // to 304. The top edge works the same way: bottom 397 less height 100 gives y = 297.
    const Case cases[] = {
        { "right edge, 6 px", 2, { 300.0f, 300.0f, 194.0f, 50.0f }, { 300.0f, 300.0f, 200.0f, 50.0f }, true },
        { "left edge keeps the right", 1, { 300.0f, 300.0f, 204.0f, 50.0f }, { 304.0f, 300.0f, 200.0f, 50.0f }, true },
        { "7 px does not match", 2, { 300.0f, 300.0f, 193.0f, 50.0f }, { 300.0f, 300.0f, 193.0f, 50.0f }, false },
        { "top edge keeps the bottom", 4, { 300.0f, 300.0f, 50.0f, 97.0f }, { 300.0f, 297.0f, 50.0f, 100.0f }, true },
        { "bottom edge", 8, { 300.0f, 300.0f, 50.0f, 105.0f }, { 300.0f, 300.0f, 50.0f, 100.0f }, true },
        { "a corner matches both", 10, { 300.0f, 300.0f, 198.0f, 103.0f }, { 300.0f, 300.0f, 200.0f, 100.0f }, true },
        { "a side edge ignores heights", 2, { 300.0f, 300.0f, 50.0f, 101.0f }, { 300.0f, 300.0f, 50.0f, 101.0f }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto frame = c.frame;
        EXPECT_EQ (lg::matchSizes (frame, c.zone, others), c.matched);
        EXPECT_EQ (frame, c.expected);
    }

    // A later frame that also matches wins.
    auto frame = juce::Rectangle<float> (0.0f, 0.0f, 203.0f, 10.0f);
    lg::matchSizes (frame, 2, { { 0.0f, 0.0f, 200.0f, 1.0f }, { 0.0f, 0.0f, 205.0f, 1.0f } });
    EXPECT_EQ (frame.getWidth(), 205.0f);
}

TEST (LayoutGeometryTest, DistributeCentresEachFrameInItsShare)
{
    // Three frames 2 cells wide on 12 columns: centres at 2, 6 and 10.
    EXPECT_FLOAT_EQ (lg::distributedPosition (0, 3, 12, 2.0f), 1.0f);
    // Twelve columns over 3 frames give shares of 4. The second share has its middle at 6, and
    // half the width less leaves 5.
    EXPECT_FLOAT_EQ (lg::distributedPosition (1, 3, 12, 2.0f), 5.0f);
    EXPECT_FLOAT_EQ (lg::distributedPosition (2, 3, 12, 2.0f), 9.0f);

    // Wide frames are clamped into the grid; one wider than the grid ends left of it.
    EXPECT_FLOAT_EQ (lg::distributedPosition (0, 2, 12, 8.0f), 0.0f);
    // The middle 9 less 4 gives 5, clamped to 12 - 8 = 4. With a width of 14, 9 - 7 = 2 is clamped
    // to 12 - 14 = -2.
    EXPECT_FLOAT_EQ (lg::distributedPosition (1, 2, 12, 8.0f), 4.0f);
    EXPECT_FLOAT_EQ (lg::distributedPosition (1, 2, 12, 14.0f), -2.0f);
    EXPECT_FLOAT_EQ (lg::distributedPosition (0, 2, 12, 14.0f), 0.0f);
}

TEST (LayoutGeometryTest, TidyTilesBalanceColumnsAndRows)
{
    struct Case
    {
        int n, columns, tileRows;
    };

    // Ten tiles in 4 columns need 3 rows, the last holding 2. No frames still gives one tile, so
    // the counts stay usable as divisors.
    for (const auto& c : { Case { 1, 1, 1 }, Case { 2, 2, 1 }, Case { 4, 2, 2 }, Case { 5, 3, 2 }, Case { 10, 4, 3 }, Case { 0, 1, 1 } })
    {
        SCOPED_TRACE (c.n);
        const auto tiles = lg::tidyTiles (c.n, 12, 8);
        EXPECT_EQ (tiles.columns, c.columns);
        EXPECT_EQ (tiles.tileRows, c.tileRows);
    }

    // Five frames on 12 x 8: tiles of 4 x 4 cells, frames 3.4 x 3.4 at 0.3, 4.3, 8.3.
    const auto tiles = lg::tidyTiles (5, 12, 8);
    // Tiles are numbered along the rows: with 3 columns, index 4 is row 1, column 1, hence 4.3
    // both ways. The last two arguments are minimum sizes in cells, and 1 has no effect against
    // 3.4.
    expectCells (lg::tidyCell (tiles, 0, 1, 1), { 0.3f, 0.3f, 3.4f, 3.4f });
    expectCells (lg::tidyCell (tiles, 2, 1, 1), { 8.3f, 0.3f, 3.4f, 3.4f });
    expectCells (lg::tidyCell (tiles, 4, 1, 1), { 4.3f, 4.3f, 3.4f, 3.4f });

    // A larger catalogue minimum overflows the tile.
    expectCells (lg::tidyCell (tiles, 1, 12, 2), { 4.3f, 0.3f, 12.0f, 3.4f });
}

TEST (LayoutGeometryTest, ReadingOrderToleratesHalfACell)
{
    EXPECT_TRUE (lg::comesBeforeInReadingOrder (5.0f, 0.0f, 0.0f, 1.0f));   // higher by more than half a cell
    // Exactly 0.5 apart still counts as level, so x decides and 0 comes before 5. Equal positions
    // give false, as a sort comparison needs.
    EXPECT_TRUE (lg::comesBeforeInReadingOrder (0.0f, 0.5f, 5.0f, 0.0f));   // level within half a cell
    EXPECT_FALSE (lg::comesBeforeInReadingOrder (5.0f, 0.0f, 0.0f, 0.4f));
    EXPECT_FALSE (lg::comesBeforeInReadingOrder (1.0f, 1.0f, 1.0f, 1.0f));
}

TEST (LayoutGeometryTest, GridAndGutterLimits)
{
    // The grid step is held to 8..48 and the gutter to 0..24, with the end values themselves
    // passing unchanged.
    const std::pair<int, int> grid[] = { { 7, 8 }, { 8, 8 }, { 24, 24 }, { 48, 48 }, { 100, 48 }, { -5, 8 } };
    const std::pair<int, int> gutter[] = { { -1, 0 }, { 0, 0 }, { 12, 12 }, { 24, 24 }, { 30, 24 } };

    for (const auto& [in, out] : grid)
        EXPECT_EQ (lg::clampGridPx (in), out) << in;

    for (const auto& [in, out] : gutter)
        EXPECT_EQ (lg::clampGutter (in), out) << in;
}
