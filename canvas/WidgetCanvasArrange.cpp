/*
 * Moves, snaps and rearranges widget frames on the canvas, and paints the alignment guides of a
 * drag. While a drag runs, dragFrame works in pixels and changes component bounds only; finishDrag
 * turns the final bounds into the cell values gx, gy, gw and gh, then lays out and saves. The
 * align, distribute and tidy commands edit those cells directly, after an undo snapshot, and end
 * in finishArrange. The guides and marks are shared state: each drag step rebuilds them,
 * paintOverChildren draws them, and the end of the gesture empties them.
 */
#include "canvas/WidgetCanvas.h"

#include "ui/ThemePalette.h"

#include <algorithm>

namespace lg = layoutgeometry;

namespace
{
juce::Rectangle<float> floatBounds (const juce::Component& c)
{
    return c.getBounds().toFloat();
}
} // namespace

//==============================================================================
void WidgetCanvas::setGridPx (int px)
{
    gridPx = lg::clampGridPx (px);
    repaint();
}

// Can be called while a layout is being read: saveWorkingLayout then returns early, so the
// half-applied layout is not written.
void WidgetCanvas::setGutter (int px)
{
    gutter = lg::clampGutter (px);
    layoutFrames();
    repaint();
    saveWorkingLayout();
}

bool WidgetCanvas::isSelected (const WidgetFrame* frame) const
{
    return std::find (selection.begin(), selection.end(), frame) != selection.end();
}

// With skipSelection the selected frames are left out as well. They travel with the grabbed frame
// in a group move, so they are no fixed targets to align with.
std::vector<juce::Rectangle<float>> WidgetCanvas::otherFrameRects (const WidgetFrame* frame, bool skipSelection) const
{
    std::vector<juce::Rectangle<float>> rects;

    for (const auto& other : frames)
    {
        if (other.get() == frame || (skipSelection && isSelected (other.get())))
            continue;

        rects.push_back (floatBounds (*other));
    }

    return rects;
}

void WidgetCanvas::clearGuides()
{
    guides.clear();
    marks.clear();
    guidesShown = false;
}

//==============================================================================
void WidgetCanvas::dragFrame (WidgetFrame* frame)
{
    if (frame == nullptr || indexOfFrame (frame) < 0)
        return;

    // Frames attached to this one (a piano roll under its keyboard) share its columns.
    const auto& uid = frame->getWidget()->uid;

    // The isNotEmpty test matters: without it a frame with an empty uid would match each widget
    // whose anchor id is empty and drag it along.
    for (auto& other : frames)
        if (other.get() != frame && uid.isNotEmpty() && other->getWidget()->getAnchorId() == uid)
            other->setBounds (frame->getX(), other->getY(), frame->getWidth(), other->getHeight());

    clearGuides();

    // With grid snapping on, no guides are sought during the drag; finishDrag passes the snap
    // setting to cellsForRelease instead.
    if (! editMode || frame->noSnap || snap)
    {
        repaint();
        return;
    }

    const auto start = floatBounds (*frame);
    auto l = start.getX(), t = start.getY(), w = start.getWidth(), h = start.getHeight();
    // The right and bottom edges as they were before any pull. Resizing from the left or top
    // measures against them, so the opposite edge stays put.
    const auto r0 = l + w, b0 = t + h;
    const auto zone = frame->getDragZone();
    const auto group = zone == 0 && selection.size() >= 2;

    const auto width = (float) getWidth(), height = (float) getHeight();
    auto xs = lg::canvasCandidates (width, height);
    auto ys = lg::canvasCandidates (height, width);

    const auto others = otherFrameRects (frame, group);

    for (const auto& other : others)
        lg::addFrameCandidates (start, other, xs, ys);

    // Returns the offset to add to the edge or position. nearestGuide appends to guides what it
    // finds, so a longer list afterwards means that a guide is to be shown.
    const auto pull = [this] (const std::vector<GuideCandidate>& list, std::initializer_list<float> targets, bool vertical)
    {
        const auto size = guides.size();
        const auto d = lg::nearestGuide (list, targets, vertical, guides);

        if (guides.size() > size)
            guidesShown = true;

        return d;
    };

    if (zone == 0)
    {
        // Left edge, centre and right edge compete for one offset, so the size is unchanged. With
        // l = 100 and w = 50 the targets are 100, 125 and 150.
        const auto dx = pull (xs, { l, l + w / 2.0f, r0 }, true);
        const auto dy = pull (ys, { t, t + h / 2.0f, b0 }, false);
        l += dx;
        t += dy;

        // Works on the rectangle after the pull. A spacing that is found replaces the left
        // position just computed, while the top keeps its pulled value.
        const auto spacing = lg::equalSpacing ({ l, t, w, h }, others);

        if (spacing.found)
        {
            guidesShown = true;
            l = spacing.left;
            marks.push_back (spacing.leftMark);
            marks.push_back (spacing.rightMark);
        }
    }
    else
    {
        if ((zone & WidgetFrame::leftEdge) != 0)
        {
            l += pull (xs, { l }, true);
            // With l = 100 and r0 = 300, a pull of -4 gives l = 96 and w = 204. An edge dragged
            // past r0 gives width 0, not a negative one.
            w = juce::jmax (0.0f, r0 - l);
        }

        if ((zone & WidgetFrame::rightEdge) != 0)
        {
            auto e = l + w;
            e += pull (xs, { e }, true);
            // Keeps the width from going negative when the pull carries the right edge past the
            // left one: l = 100 and e = 102 pulled by -5 give e = 97, l = 97 and w = 0.
            l = juce::jmin (l, e);
            w = e - l;
        }

        if ((zone & WidgetFrame::topEdge) != 0)
        {
            t += pull (ys, { t }, false);
            h = juce::jmax (0.0f, b0 - t);
        }

        if ((zone & WidgetFrame::bottomEdge) != 0)
        {
            auto e = t + h;
            e += pull (ys, { e }, false);
            t = juce::jmin (t, e);
            h = e - t;
        }

        // matchSizes adjusts this rectangle in place, so it is read back into l, t, w and h below.
        juce::Rectangle<float> sized { l, t, w, h };

        if (lg::matchSizes (sized, zone, otherFrameRects (frame, false)))
            guidesShown = true;

        l = sized.getX();
        t = sized.getY();
        w = sized.getWidth();
        h = sized.getHeight();
    }

    frame->setBounds (juce::roundToInt (l), juce::roundToInt (t), juce::roundToInt (w), juce::roundToInt (h));

    if (group)
    {
        // Measured from the start of the drag, not from the last step, so offsets don't add up and
        // the members keep their distances. It includes the snapping applied to the grabbed frame.
        const auto moved = frame->getPosition() - frame->dragStartBounds.getPosition();

        for (auto* other : selection)
            if (other != frame)
                other->setBounds (other->dragStartBounds + moved);
    }

    repaint();
}

void WidgetCanvas::finishDrag (WidgetFrame* frame)
{
    if (frame == nullptr || indexOfFrame (frame) < 0)
        return;

    // A canvas without a size can't be divided into cells, so the frame then keeps the cells it
    // had.
    if (getWidth() > 0 && getHeight() > 0)
    {
        const auto cells = lg::cellsForRelease (frame->getBounds(), (float) getWidth(), (float) getHeight(),
                                                cols, rows, snap && ! frame->noSnap, gridPx);
        frame->gx = cells.gx;
        frame->gy = cells.gy;
        frame->gw = cells.gw;
        frame->gh = cells.gh;
    }

    // A group moves by the grabbed frame's (snapped) offset; its members are not snapped alone.
    if (selection.size() > 1 && isSelected (frame) && frame->getDragZone() == 0)
    {
        // If the grabbed frame went from column 2 to 5, dx is 3 and a member that started at 4 is
        // sent to 7. Each member is clamped by its own size.
        const auto dx = frame->gx - frame->dragStartGx;
        const auto dy = frame->gy - frame->dragStartGy;

        for (auto* other : selection)
        {
            if (other == frame)
                continue;

            other->gx = lg::clampCell (other->dragStartGx + dx, other->gw, cols);
            other->gy = lg::clampCell (other->dragStartGy + dy, other->gh, rows);
        }
    }

    layoutFrames();
    saveWorkingLayout();
    clearGuides();
    endGesture();
    repaint();
    notifyLayoutChanged();
}

// Ends a gesture without taking new cells from the frame's bounds, so there is nothing to save or
// announce.
void WidgetCanvas::finishClick()
{
    layoutFrames();
    clearGuides();
    endGesture();
    repaint();
}

//==============================================================================
void WidgetCanvas::finishArrange()
{
    layoutFrames();
    saveWorkingLayout();
    notifyLayoutChanged();
}

void WidgetCanvas::alignSelected (int how)
{
    if (selection.empty())
        return;

    pushUndoSnapshot();

    for (auto* frame : selection)
    {
        // Aligns each frame to the canvas, not to the other selected frames. With 24 columns and a
        // width of 6 the targets are 0 for left, 9 for centre and 18 for any other value, which is
        // right.
        const auto target = how == 0 ? 0.0f
                          : how == 1 ? ((float) cols - frame->gw) / 2.0f
                                     : (float) cols - frame->gw;
        frame->gx = lg::clampCell (target, frame->gw, cols);
    }

    finishArrange();
}

// Spreads all frames, selected or not, by their current order along one axis: 0 is horizontal,
// anything else vertical. Sizes and the other coordinate are unchanged.
void WidgetCanvas::distributeFrames (int axis)
{
    if (frames.size() < 2)
        return;

    pushUndoSnapshot();

    std::vector<WidgetFrame*> order;

    for (auto& frame : frames)
        order.push_back (frame.get());

    // Frames at the same place keep their z-order.
    std::stable_sort (order.begin(), order.end(), [axis] (const WidgetFrame* a, const WidgetFrame* b)
    {
        return axis == 0 ? a->gx < b->gx : a->gy < b->gy;
    });

    const auto n = (int) order.size();

    for (int j = 0; j < n; ++j)
    {
        auto* frame = order[(size_t) j];

        if (axis == 0)
            frame->gx = lg::distributedPosition (j, n, cols, frame->gw);
        else
            frame->gy = lg::distributedPosition (j, n, rows, frame->gh);
    }

    finishArrange();
}

void WidgetCanvas::tidyUp()
{
    if (frames.empty())
        return;

    pushUndoSnapshot();

    std::vector<WidgetFrame*> order;

    // Reading order with a half-cell tolerance is not a strict weak ordering (it is not
    // transitive), so it is applied by a stable insertion sort, which needs no more than the
    // pairwise rule.
    for (auto& frame : frames)
    {
        // Fetched anew for each frame, since inserting into the vector invalidates iterators. The
        // search walks back from the end and stops at the first frame that this one doesn't
        // precede, so ties keep the order of frames.
        auto position = order.end();

        while (position != order.begin())
        {
            const auto* previous = *(position - 1);

            if (! lg::comesBeforeInReadingOrder (frame->gx, frame->gy, previous->gx, previous->gy))
                break;

            --position;
        }

        order.insert (position, frame.get());
    }

    const auto tiles = lg::tidyTiles ((int) order.size(), cols, rows);

    for (size_t j = 0; j < order.size(); ++j)
    {
        auto* frame = order[j];
        const auto cell = lg::tidyCell (tiles, (int) j, frame->minGw, frame->minGh);
        frame->gx = cell.gx;
        frame->gy = cell.gy;
        frame->gw = cell.gw;
        frame->gh = cell.gh;
    }

    finishArrange();
}

//==============================================================================
void WidgetCanvas::paintOverChildren (juce::Graphics& g)
{
    if (! editMode || (guides.empty() && marks.empty()))
        return;

    g.setColour (ThemePalette::accent);

    for (const auto& guide : guides)
    {
        // A vertical guide at pos 120 from 10 to 90 becomes a rectangle at x 120, y 10, 1 wide and
        // 80 high; a horizontal one swaps the axes.
        if (guide.vertical)
            g.fillRect (juce::Rectangle<float> (guide.pos, guide.from, 1.0f, guide.to - guide.from));
        else
            g.fillRect (juce::Rectangle<float> (guide.from, guide.pos, guide.to - guide.from, 1.0f));
    }

    g.setColour (ThemePalette::accent.withAlpha ((juce::uint8) 230));

    for (const auto& mark : marks)
        g.fillRoundedRectangle (mark.area, 3.0f);
}
