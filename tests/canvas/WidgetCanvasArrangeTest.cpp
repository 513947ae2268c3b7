/*
 * Checks how a WidgetCanvas in edit mode turns drags and arrange commands into cell positions,
 * undo steps, a saved layout and change reports. A simulated drag sets the frame's pixel bounds in
 * place of the mouse and calls dragFrame for the live feedback; finishDrag then commits the result
 * to gx, gy, gw and gh, while finishClick drops it. Pixels are therefore provisional until the
 * release, and the tests look at bounds, guides and marks during a drag but at cells after it.
 * Tests that count steps, files or reports call settle() first, because adding frames can leave
 * traces of its own.
 */
#include "canvas/WidgetCanvas.h"

#include "support/MouseEvents.h"
#include "support/ScopedLayoutFolder.h"
#include "support/TempFolder.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

#include <functional>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::RecordingTestWidget;
using tonefold::test::ScopedLayoutFolder;
using tonefold::test::TempFolder;

namespace
{
/** A 1200 x 800 canvas in edit mode (100 px cells on the 12 x 8 grid) writing its layout into a
    temporary folder, with the owner's change reports counted. */
class WidgetCanvasArrangeTest : public ::testing::Test
{
protected:
    WidgetCanvasArrangeTest()
    {
        canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory());
        canvas->setBounds (0, 0, 1200, 800);
        canvas->setEditMode (true);
        canvas->onLayoutChanged = [this] { ++changes; };
    }

    // Returns the last frame in the canvas's order, which relies on addWidget appending the new
    // one.
    WidgetFrame* add (float gx, float gy, float gw, float gh, const juce::String& type = "chordName")
    {
        canvas->addWidget (type, gx, gy, gw, gh, {});
        return canvas->getFrame (canvas->getNumFrames() - 1);
    }

    /** The state right before a gesture: saved, no history, no layout file, no reports. */
    void settle()
    {
        // The order matters: saving writes the layout file, so the file is deleted afterwards, and
        // the counter is reset last to drop any report made by the steps before it.
        canvas->layoutFrames();
        canvas->saveWorkingLayout();
        canvas->clearUndoHistory();
        layoutFile().deleteFile();
        changes = 0;
    }

    juce::File layoutFile() const   { return (root / "Tonefold").getChildFile ("layout.xml"); }

    /** A press on the frame, one drag step to the pixel rectangle, and the release. */
    void dragTo (WidgetFrame* f, juce::Rectangle<int> bounds, bool ctrl = false)
    {
        // noSnap is set after the click and before the drag step, so it holds for both dragFrame
        // and the release.
        canvas->handleFrameClick (f, {});
        f->noSnap = ctrl;
        f->setBounds (bounds);
        canvas->dragFrame (f);
        canvas->finishDrag (f);
    }

    // Declaration order matters: layoutFolder is built from root, and canvas comes after both so
    // that it is destroyed while the temporary layout folder is still in place.
    TempFolder root;
    ScopedLayoutFolder layoutFolder { root / "Tonefold" };
    std::unique_ptr<WidgetCanvas> canvas;
    int changes = 0;
};

void expectCells (const WidgetFrame* f, float gx, float gy, float gw, float gh)
{
    // With 100 px cells the tolerance of 0.0001 cells is a hundredth of a pixel, enough for float
    // rounding but far below a wrong snap.
    EXPECT_NEAR (f->gx, gx, 1.0e-4f);
    EXPECT_NEAR (f->gy, gy, 1.0e-4f);
    EXPECT_NEAR (f->gw, gw, 1.0e-4f);
    EXPECT_NEAR (f->gh, gh, 1.0e-4f);
}
} // namespace

//==============================================================================
TEST_F (WidgetCanvasArrangeTest, TheFrameCallbacksAreBound)
{
    // Most tests here call dragFrame and finishDrag directly, so they would still pass if these
    // callbacks were left unbound.
    auto* f = add (0.0f, 0.0f, 2.0f, 1.0f);
    EXPECT_NE (f->onDragging, nullptr);
    EXPECT_NE (f->onDragFinished, nullptr);
    EXPECT_NE (f->onReleased, nullptr);
}

TEST_F (WidgetCanvasArrangeTest, AReleaseSnapsToThePixelGridRecordsUndoAndSaves)
{
    auto* f = add (0.0f, 0.0f, 2.0f, 1.0f);
    settle();

    // Position and size are each rounded to the nearest multiple of 24 px: 37 to 48, 110 to 120,
    // 205 to 216 and 95 to 96. The size is not taken from a snapped right edge, since 242 would go
    // to 240 and leave a width of 192.
    dragTo (f, { 37, 110, 205, 95 });

    expectCells (f, 0.48f, 1.2f, 2.16f, 0.96f);
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (48, 120, 216, 96));
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);
    EXPECT_TRUE (layoutFile().existsAsFile());
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (canvas->getGuides().empty());

    canvas->undo();
    // The frame is fetched again, so the check does not depend on f surviving the undo.
    expectCells (canvas->getFrame (0), 0.0f, 0.0f, 2.0f, 1.0f);
}

TEST_F (WidgetCanvasArrangeTest, CtrlOrSnappingOffKeepsThePixels)
{
    // Mode 0 leaves snapping on and holds Ctrl; mode 1 turns snapping off without Ctrl. Each round
    // starts from an empty canvas and a cleared history, so one undo step is expected both times.
    for (const auto mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        canvas->clearAll();
        canvas->snap = mode == 0;
        auto* f = add (0.0f, 0.0f, 2.0f, 1.0f);
        settle();

        dragTo (f, { 37, 110, 205, 95 }, mode == 0);
        expectCells (f, 0.37f, 1.1f, 2.05f, 0.95f);
        EXPECT_EQ (canvas->getNumUndoSteps(), 1);
    }
}

TEST_F (WidgetCanvasArrangeTest, AGridBelowEightSnapsToEight)
{
    auto* f = add (0.0f, 0.0f, 2.0f, 1.0f);
    canvas->setGridPx (4);
    EXPECT_EQ (canvas->getGridPx(), 8);
    // 37 px rounds to 40 on an 8 px grid; a 4 px grid would give 36, or 0.36 cells.
    dragTo (f, { 37, 0, 200, 100 });
    EXPECT_NEAR (f->gx, 0.40f, 1.0e-4f);
}

TEST_F (WidgetCanvasArrangeTest, AGroupMovesByTheGrabbedFramesSnappedOffsetAndStaysInTheGrid)
{
    auto* a = add (1.0f, 1.0f, 2.0f, 1.0f);
    auto* b = add (5.0f, 1.0f, 2.0f, 1.0f);
    auto* c = add (9.0f, 3.0f, 2.0f, 1.0f);
    canvas->selectAll();
    settle();

    // A plain click on a frame that is already selected must keep the whole selection, or the drag
    // would move b alone.
    canvas->handleFrameClick (b, {});
    ASSERT_EQ (canvas->getSelection().size(), 3u);

    // With snapping on only the grabbed frame follows the mouse.
    b->setBounds (637, 110, 200, 100);
    canvas->dragFrame (b);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (100, 100, 200, 100));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (900, 300, 200, 100));

    // The release snaps b and hands its offset to the others: 6.48 - 5 = 1.48 columns and 1.2 - 1
    // = 0.2 rows. So a lands on 2.48, which is no multiple of 24 px, and keeps its size, while b's
    // own size is rounded too.
    canvas->finishDrag (b);
    expectCells (b, 6.48f, 1.2f, 1.92f, 0.96f);  // 637 -> 648 px, 110 -> 120 px; 200 -> 192 px
    expectCells (a, 2.48f, 1.2f, 2.0f, 1.0f);
    expectCells (c, 10.0f, 3.2f, 2.0f, 1.0f);    // 10.48 clamped to 12 - 2
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);
}

TEST_F (WidgetCanvasArrangeTest, AResizeOfOneSelectedFrameDoesNotMoveTheGroup)
{
    auto* a = add (1.0f, 1.0f, 2.0f, 1.0f);
    auto* b = add (5.0f, 1.0f, 2.0f, 1.0f);
    canvas->selectAll();

    // A press on b's right edge starts a resize.
    b->mouseDown (mouseEventAt (*b, 198.0f, 50.0f));
    ASSERT_EQ (b->getDragZone(), (int) WidgetFrame::rightEdge);
    b->setBounds (500, 100, 300, 100);
    canvas->dragFrame (b);
    // Rounding shifts b's corner from 500, 100 to 504, 96 px, and the width of 300, exactly 12.5
    // steps, goes up to 312. That small shift must not be taken for a group move, so a stays where
    // it was.
    canvas->finishDrag (b);
    expectCells (b, 5.04f, 0.96f, 3.12f, 0.96f);
    expectCells (a, 1.0f, 1.0f, 2.0f, 1.0f);
}

TEST_F (WidgetCanvasArrangeTest, WithSnappingOffAnEdgeIsPulledOntoAnotherFramesCentreLine)
{
    canvas->snap = false;
    add (6.5f, 0.0f, 2.0f, 2.0f);                 // 650..850 px, centre 750
    auto* f = add (0.0f, 4.5f, 2.0f, 1.0f);       // 200 x 100 px
    canvas->handleFrameClick (f, {});

    struct Case
    {
        int left;
        bool snaps;
    };

    // The pull reaches 6 px: 756 is 6 px from the centre line at 750 and snaps, 757 and 743 are 7
    // px away and stay. At 755 the frame's own centre, 855, is also 5 px from the other frame's
    // right edge at 850; both ask for the same shift, yet just one guide is expected.
    for (const auto& c : { Case { 755, true }, Case { 745, true }, Case { 756, true }, Case { 757, false }, Case { 743, false } })
    {
        SCOPED_TRACE (c.left);
        f->setBounds (c.left, 450, 200, 100);
        canvas->dragFrame (f);

        if (c.snaps)
        {
            EXPECT_EQ (f->getX(), 750);
            ASSERT_EQ (canvas->getGuides().size(), 1u);
            const auto& guide = canvas->getGuides()[0];
            EXPECT_TRUE (guide.vertical);
            EXPECT_EQ (guide.pos, 750.0f);
            EXPECT_EQ (guide.from, 0.0f);     // from the other frame's top
            EXPECT_EQ (guide.to, 550.0f);     // to this frame's bottom
            EXPECT_TRUE (canvas->areGuidesShown());
        }
        else
        {
            EXPECT_EQ (f->getX(), c.left);
            EXPECT_TRUE (canvas->getGuides().empty());
            EXPECT_FALSE (canvas->areGuidesShown());
        }
    }

    // Ctrl held: no guides at all.
    f->noSnap = true;
    f->setBounds (755, 450, 200, 100);
    canvas->dragFrame (f);
    EXPECT_EQ (f->getX(), 755);
    EXPECT_TRUE (canvas->getGuides().empty());

    // The release ends the gesture and clears the feedback.
    f->noSnap = false;
    // The frame still stands at 755 from the Ctrl step, so this step pulls it to 750. The release
    // keeps that as 7.5 cells, where the 24 px grid would have given 744.
    canvas->dragFrame (f);
    ASSERT_FALSE (canvas->getGuides().empty());
    canvas->finishDrag (f);
    EXPECT_TRUE (canvas->getGuides().empty());
    EXPECT_FALSE (canvas->areGuidesShown());
    EXPECT_NEAR (f->gx, 7.5f, 1.0e-4f);   // not snapped to the pixel grid
}

TEST_F (WidgetCanvasArrangeTest, EqualGapsCentreTheFrameAndShowTwoMarks)
{
    canvas->snap = false;
    add (0.0f, 0.0f, 1.5f, 2.0f);     // right edge 150 px
    add (8.5f, 0.0f, 1.5f, 2.0f);     // left edge 850 px
    auto* f = add (4.0f, 0.2f, 1.0f, 1.0f);
    canvas->handleFrameClick (f, {});

    // The space between the neighbours is 700 px, so a 100 px frame has equal gaps of 300 px at x
    // = 450. From 444 the gaps are 294 and 306 px, and a shift of 6 px evens them out; from 443 it
    // would take 7 px, which is too far.
    f->setBounds (444, 20, 100, 100);
    canvas->dragFrame (f);
    EXPECT_EQ (f->getX(), 450);
    ASSERT_EQ (canvas->getMarks().size(), 2u);
    // Each mark is 6 x 4 px around the middle of its gap: 150..450 has its middle at 300 and
    // 550..850 at 700. Vertically both are centred on 70, the middle of the dragged frame at
    // 20..120.
    EXPECT_EQ (canvas->getMarks()[0].area, juce::Rectangle<float> (297.0f, 68.0f, 6.0f, 4.0f));
    EXPECT_EQ (canvas->getMarks()[1].area, juce::Rectangle<float> (697.0f, 68.0f, 6.0f, 4.0f));
    EXPECT_TRUE (canvas->areGuidesShown());

    f->setBounds (443, 20, 100, 100);   // the gaps differ by 14 px
    canvas->dragFrame (f);
    EXPECT_EQ (f->getX(), 443);
    EXPECT_TRUE (canvas->getMarks().empty());
}

TEST_F (WidgetCanvasArrangeTest, AGroupDragSkipsItsOwnFramesAndCarriesThemAlong)
{
    canvas->snap = false;
    auto* a = add (0.5f, 5.0f, 2.0f, 1.0f);    // 50..250 px
    auto* b = add (4.0f, 5.0f, 1.0f, 1.0f);    // 400..500 px
    canvas->selectAll();
    canvas->handleFrameClick (b, {});

    // a's right edge would pull b's left edge if a were not in the group.
    b->setBounds (253, 517, 100, 100);
    canvas->dragFrame (b);
    EXPECT_EQ (b->getPosition(), juce::Point<int> (253, 517));
    EXPECT_TRUE (canvas->getGuides().empty());
    // With snapping off the rest of the group follows during the drag step itself, by b's offset
    // of 253 - 400 = -147 and 517 - 500 = 17 px. At this stage a may hang over the left border, at
    // -97.
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (50 - 147, 517, 200, 100));
}

TEST_F (WidgetCanvasArrangeTest, ResizingMatchesAnotherFramesSize)
{
    canvas->snap = false;
    add (0.0f, 0.0f, 3.0f, 1.0f);                 // 300 px wide
    auto* f = add (4.5f, 5.0f, 2.0f, 1.0f);       // 450..650 px
    f->mouseDown (mouseEventAt (*f, 198.0f, 50.0f));
    ASSERT_EQ (f->getDragZone(), (int) WidgetFrame::rightEdge);

    // A width of 296 is 4 px short of the first frame's 300, so it is pulled to 300. Only the
    // grabbed right edge gives way; the left edge stays at 450.
    f->setBounds (450, 500, 296, 100);
    canvas->dragFrame (f);
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (450, 500, 300, 100));
    EXPECT_TRUE (canvas->areGuidesShown());
    EXPECT_TRUE (canvas->getGuides().empty());   // size matching draws no line
}

TEST_F (WidgetCanvasArrangeTest, AttachedFramesFollowTheirAnchorsColumns)
{
    auto* keyboard = add (0.0f, 6.0f, 12.0f, 2.0f, "keyboard");
    auto* roll = add (0.0f, 2.0f, 12.0f, 4.0f, "pianoRoll");
    // The link is made by uid, and the cast relies on the test factory having built a
    // RecordingTestWidget.
    static_cast<RecordingTestWidget*> (roll->getWidget())->anchorId = keyboard->getWidget()->uid;

    // The attached frame takes over the anchor's left edge and width while the drag is still going
    // on, but keeps its own top of 200 and height of 400.
    keyboard->setBounds (100, 600, 800, 200);
    canvas->dragFrame (keyboard);
    EXPECT_EQ (roll->getBounds(), juce::Rectangle<int> (100, 200, 800, 400));
}

TEST_F (WidgetCanvasArrangeTest, APlainClickRecordsNothingAndClearsTheGuides)
{
    canvas->snap = false;
    add (6.5f, 0.0f, 2.0f, 2.0f);
    auto* f = add (0.0f, 4.5f, 2.0f, 1.0f);
    settle();

    canvas->handleFrameClick (f, {});
    f->setBounds (755, 450, 200, 100);
    canvas->dragFrame (f);
    ASSERT_FALSE (canvas->getGuides().empty());

    // The drag step changed only the pixel bounds, so laying the frame out from its untouched
    // cells undoes the pull to 750.
    canvas->finishClick();
    EXPECT_TRUE (canvas->getGuides().empty());
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (0, 450, 200, 100));   // back to its cells
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);
    EXPECT_EQ (changes, 0);
}

TEST_F (WidgetCanvasArrangeTest, ARealMouseDragReachesTheCanvas)
{
    auto* f = add (0.0f, 0.0f, 2.0f, 1.0f);
    settle();

    // The press is in the middle of the 200 x 100 px frame, away from the edges that would start a
    // resize. The release rounds the size as well, to 192 x 96 px.
    f->mouseDown (mouseEventAt (*f, 100.0f, 50.0f));
    f->mouseDrag (mouseDragEventAt (*f, 100.0f, 50.0f, 150.0f, 60.0f));
    f->mouseUp (mouseDragEventAt (*f, 100.0f, 50.0f, 150.0f, 60.0f, true, {}));

    expectCells (f, 0.48f, 0.0f, 1.92f, 0.96f);   // 50, 10 px snapped to 48, 0
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);
    EXPECT_EQ (changes, 1);
}

//==============================================================================
TEST_F (WidgetCanvasArrangeTest, AlignMovesOnlyTheSelectedFramesColumns)
{
    auto* a = add (1.0f, 1.0f, 2.0f, 1.0f);
    auto* b = add (5.0f, 3.0f, 4.0f, 1.0f);
    auto* wide = add (0.0f, 5.0f, 12.0f, 1.0f);
    auto* other = add (3.0f, 6.0f, 2.0f, 1.0f);
    canvas->selectAll();
    canvas->handleFrameClick (other, juce::ModifierKeys::shiftModifier);   // out of the selection
    wide->gw = 14.0f;                                                       // wider than the grid

    struct Case
    {
        // 0 aligns to the left, 1 to the middle and 2 to the right, and 7 gives the same result as
        // 2. For b, 4 cells wide, the middle is (12 - 4) / 2 = 4 and the right is 12 - 4 = 8.
        int how;
        float a, b, wide;
    };

    // A frame wider than the grid: a target below 0 becomes 0, while 0 itself is held to
    // 12 - 14 = -2 cells.
    for (const auto& c : { Case { 0, 0.0f, 0.0f, -2.0f }, Case { 1, 5.0f, 4.0f, 0.0f }, Case { 2, 10.0f, 8.0f, 0.0f }, Case { 7, 10.0f, 8.0f, 0.0f } })
    {
        SCOPED_TRACE (c.how);
        canvas->alignSelected (c.how);
        EXPECT_FLOAT_EQ (a->gx, c.a);
        EXPECT_FLOAT_EQ (b->gx, c.b);
        EXPECT_FLOAT_EQ (wide->gx, c.wide);
        EXPECT_FLOAT_EQ (a->gy, 1.0f);
        EXPECT_FLOAT_EQ (other->gx, 3.0f);
    }
}

TEST_F (WidgetCanvasArrangeTest, DistributeSpreadsEveryFrameInPositionOrder)
{
    auto* a = add (8.0f, 0.0f, 2.0f, 1.0f);
    auto* b = add (0.0f, 4.0f, 2.0f, 2.0f);
    auto* c = add (3.0f, 2.0f, 2.0f, 1.0f);

    // Three frames share 12 columns, so each gets a slot of 4 with its middle at 2, 6 or 10.
    // Sorted by gx the order is b, c, a, and taking off half the width of 2 gives 1, 5 and 9. The
    // rows are left alone.
    canvas->distributeFrames (0);
    EXPECT_FLOAT_EQ (b->gx, 1.0f);
    EXPECT_FLOAT_EQ (c->gx, 5.0f);
    EXPECT_FLOAT_EQ (a->gx, 9.0f);
    EXPECT_FLOAT_EQ (b->gy, 4.0f);

    // Down the rows: step 8 / 3.
    canvas->distributeFrames (1);
    // Now the order follows gy: a, c, b. The slot middles are 4/3, 4 and 20/3, less half of each
    // frame's own height, which is 1 for b and 0.5 for the others.
    EXPECT_NEAR (a->gy, 4.0f / 3.0f - 0.5f, 1.0e-4f);
    EXPECT_NEAR (c->gy, 4.0f - 0.5f, 1.0e-4f);
    EXPECT_NEAR (b->gy, 20.0f / 3.0f - 1.0f, 1.0e-4f);
}

TEST_F (WidgetCanvasArrangeTest, TidyUpTilesInReadingOrder)
{
    // Reading order: e and d share a row within half a cell, so gx decides.
    auto* d = add (6.0f, 0.4f, 2.0f, 1.0f);
    auto* e = add (1.0f, 0.0f, 2.0f, 1.0f);
    auto* f = add (0.0f, 3.0f, 2.0f, 1.0f);
    auto* g = add (5.0f, 5.0f, 2.0f, 1.0f);
    auto* keyboard = add (9.0f, 2.0f, 4.0f, 1.0f, "keyboard");   // catalogue minimum 4 x 1

    // Five frames make three columns and two rows of 4 x 4 cell tiles. An inset of 0.3 on each
    // side leaves 3.4, and the second row starts at 4.3.
    canvas->tidyUp();

    expectCells (e, 0.3f, 0.3f, 3.4f, 3.4f);
    expectCells (d, 4.3f, 0.3f, 3.4f, 3.4f);
    expectCells (keyboard, 8.3f, 0.3f, 4.0f, 3.4f);   // its minimum overflows the tile
    expectCells (f, 0.3f, 4.3f, 3.4f, 3.4f);
    expectCells (g, 4.3f, 4.3f, 3.4f, 3.4f);
}

TEST_F (WidgetCanvasArrangeTest, EachArrangeCommandRecordsSavesAndReports)
{
    struct Case
    {
        const char* name;
        std::function<void (WidgetCanvas&)> operation;
        int steps;
        bool saves, reports;
    };

    // Commands that move frames record a step, save and report; the gutter only saves, and the
    // grid size does none of these. The entry without a selection relies on clearAll and add
    // leaving nothing selected.
    const Case cases[] = {
        { "align", [] (WidgetCanvas& c) { c.selectOnly (c.getFrame (0)); c.alignSelected (2); }, 1, true, true },
        { "align without a selection", [] (WidgetCanvas& c) { c.alignSelected (2); }, 0, false, false },
        { "distribute", [] (WidgetCanvas& c) { c.distributeFrames (1); }, 1, true, true },
        { "tidy up", [] (WidgetCanvas& c) { c.tidyUp(); }, 1, true, true },
        { "gutter", [] (WidgetCanvas& c) { c.setGutter (12); }, 0, true, false },
        { "grid size", [] (WidgetCanvas& c) { c.setGridPx (16); }, 0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        canvas->clearAll();
        add (0.0f, 0.0f, 2.0f, 1.0f);
        add (2.0f, 0.0f, 2.0f, 1.0f);
        settle();

        c.operation (*canvas);

        EXPECT_EQ (canvas->getNumUndoSteps(), c.steps);
        EXPECT_EQ (layoutFile().existsAsFile(), c.saves);
        EXPECT_EQ (changes > 0, c.reports);
    }

    // Too few frames: nothing at all.
    canvas->clearAll();
    add (0.0f, 0.0f, 2.0f, 1.0f);
    settle();
    // A single frame is too few to spread, and an empty canvas has nothing to tile. The clearAll
    // in between comes after settle(), so the zero counts also require it to record and report
    // nothing.
    canvas->distributeFrames (0);
    canvas->clearAll();
    canvas->tidyUp();
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);
    EXPECT_EQ (changes, 0);
}

TEST_F (WidgetCanvasArrangeTest, GridAndGutterSettersClampAndTheGutterLaysOut)
{
    canvas->setGridPx (100);
    EXPECT_EQ (canvas->getGridPx(), 48);
    canvas->setGridPx (7);
    EXPECT_EQ (canvas->getGridPx(), 8);

    auto* f = add (1.0f, 1.0f, 2.0f, 1.0f);
    canvas->setGutter (30);
    EXPECT_EQ (canvas->getGutter(), 24);
    // Half the gutter comes off each side: with 24 px the cell rectangle 100, 100, 200 x 100
    // shrinks by 12 px all round. The new bounds apply at once, without a call to layoutFrames.
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (112, 112, 176, 76));
    canvas->setGutter (-4);
    EXPECT_EQ (canvas->getGutter(), 0);
}

TEST_F (WidgetCanvasArrangeTest, AGutterChangeWhileALayoutIsReadWritesNothing)
{
    add (0.0f, 0.0f, 2.0f, 1.0f);
    const auto layout = canvas->writeLayout (false);
    layoutFile().deleteFile();

    // setGutter normally saves the layout. Called from this hook it runs in the middle of
    // readLayout, where a save could overwrite the file with a partly loaded layout, so the value
    // must change without a write.
    canvas->onReadLayoutExtras = [this] (const juce::XmlElement&) { canvas->setGutter (8); };
    canvas->readLayout (*layout, false);
    EXPECT_EQ (canvas->getGutter(), 8);
    EXPECT_FALSE (layoutFile().existsAsFile());
}

TEST_F (WidgetCanvasArrangeTest, GuidesAndMarksAreDrawnInTheAccentOnlyInEditMode)
{
    canvas->snap = false;
    add (0.0f, 0.0f, 1.5f, 2.0f);
    add (8.5f, 0.0f, 1.5f, 2.0f);
    auto* f = add (4.0f, 3.0f, 1.0f, 1.0f);
    canvas->handleFrameClick (f, {});
    f->setBounds (444, 20, 100, 100);
    canvas->dragFrame (f);
    // The marks stay as dragFrame left them, because setBounds alone does not work them out again.
    // There is no finishDrag here, as the release would clear them.
    f->setBounds (600, 600, 100, 100);   // move it out of the way of what is checked

    const auto accentAt = [this] (int x, int y)
    {
        // The image starts fully transparent and only the canvas's overlay is painted into it, so
        // any alpha at a pixel comes from a guide or mark. The point 300, 70 is inside the left
        // mark, which covers 297..303 by 68..72.
        juce::Image image (juce::Image::ARGB, 1200, 800, true);
        juce::Graphics g (image);
        canvas->paintOverChildren (g);
        return image.getPixelAt (x, y);
    };

    EXPECT_GT (accentAt (300, 70).getAlpha(), 200);   // the left mark
    canvas->setEditMode (false);
    EXPECT_EQ (accentAt (300, 70).getAlpha(), 0);
}
