/*
 * Computes positions and sizes for layout editing from plain numbers, keeping no state between
 * calls. For a drag, the candidate lines of the canvas and of other frames are gathered into
 * lists, and nearestGuide picks the pull from them; equalSpacing and matchSizes work on the other
 * frames' rectangles directly. These live steps use pixels, and cellsForRelease converts the final
 * rectangle to cells. The arrange functions work in cells throughout.
 */
#include "canvas/LayoutGeometry.h"

#include <cmath>

namespace layoutgeometry
{
double roundHalfAway (double value) noexcept
{
    return std::round (value); // std::round takes halves away from zero
}

int snapStep (int gridPx) noexcept
{
    // The result is at least 8, so cellsForRelease can divide by it even when the stored size is 0
    // or negative.
    return gridPx <= 8 ? 8 : gridPx;
}

float clampCell (float position, float size, int count) noexcept
{
    if (position < 0.0f)
        return 0.0f;

    return juce::jmin (position, (float) count - size);
}

// cols and rows must be above 0 too, since the cell size is divided by them and then divides the
// pixels.
CellRect cellsForRelease (juce::Rectangle<int> pixels, float canvasWidth, float canvasHeight,
                          int cols, int rows, bool snapping, int gridPx)
{
    const auto cw = canvasWidth / (float) cols;
    const auto ch = canvasHeight / (float) rows;

    auto x = (double) pixels.getX(), y = (double) pixels.getY();
    auto w = (double) pixels.getWidth(), h = (double) pixels.getHeight();

    if (snapping)
    {
        // Position and size are rounded separately to multiples of the step, so the far edges land
        // on the pixel grid as well. With a step of 8, x = 13 gives 1.625, rounds to 2 and becomes
        // 16. A width of 3 rounds to 0, which the minimum below lifts again.
        const auto s = (double) snapStep (gridPx);
        x = roundHalfAway (x / s) * s;
        y = roundHalfAway (y / s) * s;
        w = roundHalfAway (w / s) * s;
        h = roundHalfAway (h / s) * s;
    }

    CellRect cells { (float) (x / cw), (float) (y / ch), (float) (w / cw), (float) (h / ch) };

    // The minimum is tested first, so it wins over the grid's size. On a 1200 px canvas with 12
    // columns a cell is 100 px and the least width is 0.18 cells.
    cells.gw = cells.gw < minimumFramePx / cw ? minimumFramePx / cw : juce::jmin ((float) cols, cells.gw);
    cells.gh = cells.gh < minimumFramePx / ch ? minimumFramePx / ch : juce::jmin ((float) rows, cells.gh);
    // Must follow the size limits, because the furthest position depends on the final size: a
    // frame 2 cells wide at 11.5 of 12 moves back to 10.
    cells.gx = clampCell (cells.gx, cells.gw, cols);
    cells.gy = clampCell (cells.gy, cells.gh, rows);
    return cells;
}

std::vector<GuideCandidate> canvasCandidates (float extent, float span)
{
    std::vector<GuideCandidate> list;

    // An extent of 900 gives 0, 300, 450, 600 and 900. The false marks them as the canvas's own
    // lines.
    for (auto pos : { 0.0f, extent / 3.0f, extent / 2.0f, 2.0f * extent / 3.0f, extent })
        list.push_back ({ pos, false, 0.0f, span });

    return list;
}

void addFrameCandidates (juce::Rectangle<float> frame, juce::Rectangle<float> other,
                         std::vector<GuideCandidate>& xs, std::vector<GuideCandidate>& ys)
{
    // The line spans both frames so that it visibly joins them: rows 100 to 200 and 300 to 400
    // give a line from 100 to 400.
    const auto rowsFrom = juce::jmin (frame.getY(), other.getY());
    const auto rowsTo = juce::jmax (frame.getBottom(), other.getBottom());

    for (auto pos : { other.getX(), other.getX() + other.getWidth() / 2.0f, other.getRight() })
        xs.push_back ({ pos, true, rowsFrom, rowsTo });

    const auto colsFrom = juce::jmin (frame.getX(), other.getX());
    const auto colsTo = juce::jmax (frame.getRight(), other.getRight());

    for (auto pos : { other.getY(), other.getY() + other.getHeight() / 2.0f, other.getBottom() })
        ys.push_back ({ pos, true, colsFrom, colsTo });
}

float nearestGuide (const std::vector<GuideCandidate>& candidates, std::initializer_list<float> targets,
                    bool vertical, std::vector<Guide>& guides)
{
    const GuideCandidate* best = nullptr;
    auto bestDistance = 0.0f;
    // Any start above the threshold will do; it lets the first pair in range win.
    auto bestMagnitude = snapThreshold + 1.0f;

    for (const auto& candidate : candidates)
    {
        for (auto target : targets)
        {
            // Signed, so adding it to the frame's position lands the target on the line: a line at
            // 100 and an edge at 97 give 3.
            const auto d = candidate.pos - target;

            // The strict comparison with the best so far is what leaves a tie with the earlier
            // pair.
            if (std::abs (d) <= snapThreshold && std::abs (d) < bestMagnitude)
            {
                best = &candidate;
                bestDistance = d;
                bestMagnitude = std::abs (d);
            }
        }
    }

    if (best == nullptr)
        return 0.0f;

    guides.push_back ({ vertical, best->pos, best->from, best->to });
    return bestDistance;
}

EqualSpacing equalSpacing (juce::Rectangle<float> frame, const std::vector<juce::Rectangle<float>>& others)
{
    const auto l = frame.getX(), t = frame.getY(), w = frame.getWidth(), h = frame.getHeight();

    const juce::Rectangle<float>* leftNeighbour = nullptr;
    const juce::Rectangle<float>* rightNeighbour = nullptr;
    auto leftGap = 0.0f, rightGap = 0.0f;

    for (const auto& other : others)
    {
        // Strict on both sides, so a frame that merely touches these rows is not a neighbour.
        if (! (t < other.getBottom() && t + h > other.getY()))
            continue;

        // The threshold admits a neighbour overlapping by up to 6 px, so a gap may be slightly
        // negative.
        if (l + snapThreshold >= other.getRight())
        {
            const auto gap = l - other.getRight();

            if (leftNeighbour == nullptr || gap < leftGap)
            {
                leftNeighbour = &other;
                leftGap = gap;
            }
        }
        else if (other.getX() >= l + w - snapThreshold)
        {
            const auto gap = other.getX() - (l + w);

            if (rightNeighbour == nullptr || gap < rightGap)
            {
                rightNeighbour = &other;
                rightGap = gap;
            }
        }
    }

    EqualSpacing result;

    if (leftNeighbour == nullptr || rightNeighbour == nullptr || std::abs (leftGap - rightGap) > equalGapTolerance)
        return result;

    const auto leftEdge = leftNeighbour->getRight();
    const auto rightEdge = rightNeighbour->getX();

    result.found = true;
    // Centres the frame between the facing edges. With edges at 100 and 400 and a width of 100,
    // left becomes 200 and both gaps are 100; the left bar then starts at 147 and the right one at
    // 347.
    result.left = (rightEdge + leftEdge - w) / 2.0f;

    // 6 x 4 px bars in the middle of each gap, level with the frame's middle.
    const auto markY = t + h / 2.0f - 2.0f;
    result.leftMark.area = { (leftEdge + result.left) / 2.0f - 3.0f, markY, 6.0f, 4.0f };
    result.rightMark.area = { (result.left + w + rightEdge) / 2.0f - 3.0f, markY, 6.0f, 4.0f };
    return result;
}

bool matchSizes (juce::Rectangle<float>& frame, int zone, const std::vector<juce::Rectangle<float>>& others)
{
    // Bits, so a corner is a sum: 9 is left and bottom.
    constexpr int left = 1, right = 2, top = 4, bottom = 8;

    auto l = frame.getX(), t = frame.getY(), w = frame.getWidth(), h = frame.getHeight();
    auto matched = false;

    // Each frame is compared with the size as already matched, so the order of others matters: a
    // width of 100 becomes 105 and then 110 when those follow each other.
    for (const auto& other : others)
    {
        if ((zone & (left | right)) != 0 && std::abs (w - other.getWidth()) <= snapThreshold)
        {
            matched = true;

            // With the left edge grabbed the right one must hold: left 50, width 100 and a match
            // of 104 give left 46, and the right edge stays at 150.
            if ((zone & right) == 0)
                l = l + w - other.getWidth();

            w = other.getWidth();
        }

        if ((zone & (top | bottom)) != 0 && std::abs (h - other.getHeight()) <= snapThreshold)
        {
            matched = true;

            if ((zone & bottom) == 0)
                t = t + h - other.getHeight();

            h = other.getHeight();
        }
    }

    frame = { l, t, w, h };
    return matched;
}

// n must be above 0. Three frames 2 cells wide on 12 cells have a step of 4, centres at 2, 6 and
// 10, and left edges at 1, 5 and 9.
float distributedPosition (int j, int n, int count, float size) noexcept
{
    const auto step = (float) count / (float) n;
    return clampCell (((float) j + 0.5f) * step - size / 2.0f, size, count);
}

TidyTiles tidyTiles (int n, int cols, int rows)
{
    TidyTiles tiles;
    // Five frames give 3 columns and, rounding up, 2 rows, so a 12 x 8 grid has tiles of 4 x 4.
    // The lower limits of 1 keep n = 0 from dividing by zero.
    tiles.columns = juce::jmax (1, (int) std::ceil (std::sqrt ((double) n)));
    tiles.tileRows = juce::jmax (1, (n + tiles.columns - 1) / tiles.columns);
    tiles.tileWidth = (float) cols / (float) tiles.columns;
    tiles.tileHeight = (float) rows / (float) tiles.tileRows;
    return tiles;
}

CellRect tidyCell (const TidyTiles& tiles, int j, int minGw, int minGh)
{
    // A 7.5 % margin on the left and top of each tile leaves the frame 85 % of it.
    constexpr float margin = 0.075f, share = 0.85f;

    // Tiles fill row by row. With 3 columns of 4 x 4 tiles, frame 4 is in column 1, row 1: gx is 4
    // + 0.3 = 4.3 and gw is 3.4. A large minimum can carry a frame past its tile.
    CellRect cell;
    cell.gx = (float) (j % tiles.columns) * tiles.tileWidth + margin * tiles.tileWidth;
    cell.gy = (float) (j / tiles.columns) * tiles.tileHeight + margin * tiles.tileHeight;
    cell.gw = juce::jmax (share * tiles.tileWidth, (float) minGw);
    cell.gh = juce::jmax (share * tiles.tileHeight, (float) minGh);
    return cell;
}

bool comesBeforeInReadingOrder (float aGx, float aGy, float bGx, float bGy) noexcept
{
    if (std::abs (aGy - bGy) > 0.5f)
        return aGy < bGy;

    return aGx < bGx;
}

int clampGridPx (int px) noexcept
{
    // The lower bound equals snapStep's smallest step.
    return juce::jlimit (8, 48, px);
}

int clampGutter (int px) noexcept
{
    return juce::jlimit (0, 24, px);
}
} // namespace layoutgeometry
