#pragma once

#include <JuceHeader.h>

#include <vector>

/** The arithmetic of layout editing on the canvas, apart from any component: turning a released
    frame's pixels back into grid cells, the live alignment guides, equal spacing, size matching
    and the arrange commands. Pixels are canvas pixels; cells are grid cells (fractions allowed). */
namespace layoutgeometry
{
/** How close, in px, an edge must come to a guide, a gap to its twin or a size to another frame's
    before it is pulled onto it. */
constexpr float snapThreshold = 6.0f;

/** Two gaps this close in px count as equal. */
constexpr float equalGapTolerance = 12.0f;

/** The smallest frame a release leaves, in px. */
constexpr float minimumFramePx = 18.0f;

/** A line drawn over the canvas while dragging: vertical is x = pos from y = from to y = to. */
struct Guide
{
    bool vertical = false;
    float pos = 0.0f, from = 0.0f, to = 0.0f;
};

/** A small bar drawn in the middle of a gap that equal spacing filled. */
struct SpacingMark
{
    juce::Rectangle<float> area;
    juce::String label;
};

/** A line an edge or centre may snap to: the canvas's own lines or another frame's. */
struct GuideCandidate
{
    float pos = 0.0f;
    bool fromFrame = false;
    float from = 0.0f, to = 0.0f;
};

/** A rectangle in grid cells. */
struct CellRect
{
    float gx = 0.0f, gy = 0.0f, gw = 0.0f, gh = 0.0f;
};

/** Rounds halves away from zero (2.5 -> 3, -2.5 -> -3). */
double roundHalfAway (double value) noexcept;

/** The pixel grid a release snaps to: the stored grid size, or 8 px when that is 8 or less. */
int snapStep (int gridPx) noexcept;

/** 0 for a negative position, else at most count - size (negative when the frame is larger
    than the grid). */
float clampCell (float position, float size, int count) noexcept;

/** The cells of a frame released at a pixel rectangle on a W x H canvas of C x R cells: snapped
    to the pixel grid when snapping, at least 18 px and at most the grid in size, and clamped into
    the grid. Requires W and H above 0. */
CellRect cellsForRelease (juce::Rectangle<int> pixels, float canvasWidth, float canvasHeight,
                          int cols, int rows, bool snapping, int gridPx);

/** The canvas's own lines across one axis of length extent (0, thirds, middle, end), each
    spanning the other axis's length span. */
std::vector<GuideCandidate> canvasCandidates (float extent, float span);

/** Appends another frame's lines: its left, centre and right as x candidates spanning the rows of
    both frames, its top, middle and bottom as y candidates spanning the columns of both. */
void addFrameCandidates (juce::Rectangle<float> frame, juce::Rectangle<float> other,
                         std::vector<GuideCandidate>& xs, std::vector<GuideCandidate>& ys);

/** Goes through the candidates in order and, within each, through the targets in order; the
    closest pair within the threshold wins, ties to the earlier. Appends its guide (vertical as
    given) and returns pos - target, or returns 0 and appends nothing. */
float nearestGuide (const std::vector<GuideCandidate>& candidates, std::initializer_list<float> targets,
                    bool vertical, std::vector<Guide>& guides);

/** Where a frame at left..left + width sits between two neighbours when its gaps to them are
    nearly equal. The others are the pixel rectangles of the frames considered; only those
    overlapping the frame's rows count. */
struct EqualSpacing
{
    bool found = false;
    float left = 0.0f;
    SpacingMark leftMark, rightMark;
};

EqualSpacing equalSpacing (juce::Rectangle<float> frame, const std::vector<juce::Rectangle<float>>& others);

/** Size matching while resizing: the frame takes another's width (or height) when within the
    threshold, keeping the edge that is not grabbed in place; the last match wins. zone is the
    frame's edge set (1 left, 2 right, 4 top, 8 bottom). Returns true when any size matched. */
bool matchSizes (juce::Rectangle<float>& frame, int zone, const std::vector<juce::Rectangle<float>>& others);

/** The left (or top) of frame j of n spread over count cells, centred at (j + 0.5) * count / n,
    clamped. */
float distributedPosition (int j, int n, int count, float size) noexcept;

/** The tidy-up tiling of n frames on a C x R grid: k columns, m rows of tiles tw x th cells. */
struct TidyTiles
{
    int columns = 1, tileRows = 1;
    float tileWidth = 0.0f, tileHeight = 0.0f;
};

TidyTiles tidyTiles (int n, int cols, int rows);

/** Frame j of the tiling, with its catalogue minimum size in cells: a 7.5 % margin left and
    top, 85 % of the tile or the minimum when that is larger. */
CellRect tidyCell (const TidyTiles& tiles, int j, int minGw, int minGh);

/** Reading order: a is before b when its gy is smaller by more than half a cell, or, within half
    a cell, when its gx is smaller. */
bool comesBeforeInReadingOrder (float aGx, float aGy, float bGx, float bGy) noexcept;

int clampGridPx (int px) noexcept;
int clampGutter (int px) noexcept;
} // namespace layoutgeometry
