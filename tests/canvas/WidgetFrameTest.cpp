/*
 * Tests the frame around a canvas widget: its layout, edge zones, dragging, buttons, menu,
 * popped-out placeholder and drawn outline. The frame reports to its owner through callbacks, and
 * a small recorder turns them into an ordered list of words that the tests compare. Some tests
 * call the mouse handlers directly, which checks the frame's own logic; others play the mouse
 * through a desktop window, which also checks whether the frame or the widget receives a press.
 * Pixel tests draw the frame on a board of known colour. Edit mode is the main switch throughout,
 * as it decides who gets the left button and whether an outline is drawn.
 */
#include "canvas/WidgetFrame.h"

#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/MouseEvents.h"
#include "support/PeerMouse.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::PeerMouse;
using tonefold::test::RecordingTestWidget;

namespace
{
    /** A component of a widget that records the presses that reach it. */
    class PressProbe final : public juce::Component
    {
    public:
        void mouseDown (const juce::MouseEvent&) override          { ++presses; }
        void mouseDoubleClick (const juce::MouseEvent&) override   { ++doubleClicks; }

        int presses = 0, doubleClicks = 0;
    };

    /** A widget with a nested child (the probe) that also records the presses on itself. */
    class ProbedWidget final : public VizWidget
    {
    public:
        ProbedWidget()
        {
            addAndMakeVisible (probe);
        }

        // The probe covers x 50 to 90 and y 20 to 50 of the widget. A click at (60, 30) therefore
        // lands on it, while one at (10, 10) lands on the widget itself.
        void resized() override                   { probe.setBounds (50, 20, 40, 30); }
        void mouseDown (const juce::MouseEvent&) override   { ++presses; }

        // Draws nothing, so the background shows through in the pixel tests. The style is
        // published just for the time of painting, so its values have to be copied here to be
        // checked later.
        void paint (juce::Graphics&) override
        {
            styleActiveWhilePainting = WidgetPaintStyle::isActive();
            paintedAccent = WidgetPaintStyle::effectivePaint().colour;
            paintedGlowOn = WidgetPaintStyle::glowEnabled();
            paintedAmount = WidgetPaintStyle::glowAmount();
        }

        PressProbe probe;
        int presses = 0;
        bool styleActiveWhilePainting = false;
        juce::uint32 paintedAccent = 0;
        bool paintedGlowOn = false;
        // Starts at a value the tests never set, so a widget that was not painted cannot pass for
        // one painted with a real amount.
        float paintedAmount = -1.0f;
    };

    /** Everything a frame reports, in order. */
    struct FrameEvents
    {
        // The callbacks keep a pointer to this object, so it has to stay where it is and outlive
        // any event the frame may report.
        void attach (WidgetFrame& frame)
        {
            frame.onPopBack = [this] (WidgetFrame*) { log.add ("popBack"); };
            frame.onDragFinished = [this] (WidgetFrame*) { log.add ("dragFinished"); };
            frame.onClicked = [this] (WidgetFrame*, const juce::ModifierKeys& mods)
            {
                log.add ("clicked");
                lastMods = mods;
            };
            frame.onDragging = [this] (WidgetFrame*) { log.add ("dragging"); };
            frame.onReleased = [this] (WidgetFrame*) { log.add ("released"); };
            frame.onSettingsRequested = [this] (WidgetFrame*) { log.add ("settings"); };
            frame.onContextMenu = [this] (WidgetFrame*, juce::Point<int> point)
            {
                log.add ("menu");
                menuPoints.push_back (point);
            };
        }

        // Returns the log and leaves it empty, so each comparison covers the events since the
        // previous one. The modifiers and menu points are not cleared.
        juce::StringArray take()   { return std::exchange (log, {}); }

        juce::StringArray log;
        juce::ModifierKeys lastMods;
        std::vector<juce::Point<int>> menuPoints;
    };

    // The last two arguments, 2 and 1, serve as the starting grid size as well as the minimum
    // width, as the first test checks.
    std::unique_ptr<WidgetFrame> makeFrame (std::unique_ptr<VizWidget> widget = std::make_unique<RecordingTestWidget> ("chordName"))
    {
        return std::make_unique<WidgetFrame> (std::move (widget), "chordName", "Chord Name", 2, 1);
    }

    juce::StringArray strings (std::initializer_list<const char*> items)
    {
        juce::StringArray result;
        for (auto* s : items)
            result.add (s);
        return result;
    }
}

TEST (WidgetFrameTest, TakesTheWidgetAndStartsPlain)
{
    auto widget = std::make_unique<RecordingTestWidget> ("chordName");
    // The pointer is taken before ownership moves into the frame, and is valid as long as the
    // frame keeps the widget.
    auto* raw = widget.get();
    const auto frame = makeFrame (std::move (widget));

    EXPECT_EQ (frame->getWidget(), raw);
    EXPECT_EQ (raw->getParentComponent(), frame.get());
    EXPECT_TRUE (raw->isVisible());
    EXPECT_EQ (frame->typeId, "chordName");
    EXPECT_EQ (frame->displayName, "Chord Name");
    EXPECT_FLOAT_EQ (frame->gw, 2.0f);
    EXPECT_FLOAT_EQ (frame->gh, 1.0f);
    EXPECT_EQ (frame->minGw, 2);
    EXPECT_FALSE (frame->isSelected() || frame->isHovered() || frame->isPoppedOut() || frame->isInEditMode());
    EXPECT_FALSE (frame->getGearButton().isVisible());
    EXPECT_FALSE (frame->getPopBackButton().isVisible());
    EXPECT_TRUE (frame->getGearButton().getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE (frame->getPopBackButton().getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // The buttons stay in front of the widget, so the gear draws over it.
    EXPECT_LT (frame->getIndexOfChildComponent (raw), frame->getIndexOfChildComponent (&frame->getGearButton()));
}

TEST (WidgetFrameTest, LaysTheWidgetOutInsideTheOutlineOnlyWhileEditing)
{
    const auto frame = makeFrame();
    frame->setBounds (0, 0, 120, 80);
    EXPECT_EQ (frame->getWidget()->getBounds(), juce::Rectangle<int> (0, 0, 120, 80));

    // Edit mode insets the widget by 1 px on each side for the outline: 120 x 80 becomes 118 x 78
    // at (1, 1).
    frame->setEditMode (true);
    EXPECT_EQ (frame->getWidget()->getBounds(), juce::Rectangle<int> (1, 1, 118, 78));
    // The gear is 22 px square and sits 8 px from the top and right: 120 - 8 - 22 = 90.
    EXPECT_EQ (frame->getGearButton().getBounds(), juce::Rectangle<int> (90, 8, 22, 22));

    // Both flags start as true, so the expectations below hold only if the query really reports
    // false. Neither the widget nor its children may take clicks while editing, or the frame would
    // not see the presses it needs for dragging.
    bool self = true, children = true;
    frame->getWidget()->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    frame->setEditMode (false);
    frame->getWidget()->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);

    // A frame smaller than its inset leaves the widget no room rather than a negative size.
    frame->setEditMode (true);
    frame->setBounds (0, 0, 1, 1);
    EXPECT_EQ (frame->getWidget()->getBounds(), juce::Rectangle<int> (1, 1, 0, 0));
}

TEST (WidgetFrameTest, TheGearShowsOnlyOnALargeEnoughSelectedFrameInEditMode)
{
    struct Case
    {
        int w, h;
        bool editMode, selected, poppedOut, expected;
    };

    // The smallest size is 66 x 44, with both limits included. One pixel less in either direction
    // hides the gear, and a generous height does not make up for a width of 60, nor a generous
    // width for a height of 40. The last three rows each switch off one other condition.
    const Case cases[] {
        { 66, 44, true, true, false, true },
        { 200, 100, true, true, false, true },
        { 65, 44, true, true, false, false },
        { 66, 43, true, true, false, false },
        { 60, 200, true, true, false, false },
        { 300, 40, true, true, false, false },
        { 200, 100, false, true, false, false },
        { 200, 100, true, false, false, false },
        { 200, 100, true, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + (c.editMode ? " edit" : "")
                      + (c.selected ? " selected" : "") + (c.poppedOut ? " popped out" : ""));

        const auto frame = makeFrame();
        juce::Component elsewhere;

        frame->setBounds (0, 0, c.w, c.h);
        frame->setEditMode (c.editMode);
        frame->setSelected (c.selected);

        if (c.poppedOut)
        {
            // The widget is moved to another parent before the frame is told that it is popped
            // out. The null argument stands for having no window, which is enough for the frame to
            // count as popped out.
            elsewhere.addAndMakeVisible (frame->getWidget());
            frame->setPoppedOut (nullptr);
        }

        EXPECT_EQ (frame->getGearButton().isVisible(), c.expected);

        // Growing or shrinking across the threshold updates it on the next layout.
        frame->setBounds (0, 0, 10, 10);
        EXPECT_FALSE (frame->getGearButton().isVisible());
        frame->setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (frame->getGearButton().isVisible(), c.expected);

        // Brings the widget home before the temporary parent goes out of scope.
        if (c.poppedOut)
            frame->setPoppedBack();
    }
}

TEST (WidgetFrameTest, PopBackButtonGeometryAroundItsLimits)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> expected;
    };

    // The rows fit these rules. The width is w - 24 held between 96 and 150, and the button is
    // centred with whole-number division: (119 - 96) / 2 gives 11. The height is h - 8 held
    // between 0 and 30. The top lies at h / 2 plus a sixth of h, at most 8: for 100 that is 50 + 8
    // = 58, for 47 it is 23 + 7 = 30.
    const Case cases[] {
        { 120, 100, { 12, 58, 96, 30 } },   // w - 24 = 96: the narrowest
        { 119, 100, { 11, 58, 96, 30 } },   // 95 is widened to 96
        { 174, 100, { 12, 58, 150, 30 } },  // w - 24 = 150: the widest
        { 175, 100, { 12, 58, 150, 30 } },  // 151 is narrowed to 150
        { 400, 300, { 125, 158, 150, 30 } },
        { 150, 38, { 12, 25, 126, 30 } },   // h - 8 = 30; y = 19 + 6
        { 150, 30, { 12, 20, 126, 22 } },   // y = 15 + 5
        { 150, 8, { 12, 5, 126, 0 } },      // no height left
        { 150, 5, { 12, 2, 126, 0 } },      // h - 8 < 0 is 0
        { 60, 47, { -18, 30, 96, 30 } },    // a narrow placeholder still gets the whole button
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (WidgetFrame::popBackButtonBounds (c.w, c.h), c.expected);
    }

    // A popped-out frame lays out the button alone; the widget keeps where it was.
    const auto frame = makeFrame();
    juce::Component elsewhere;
    elsewhere.addAndMakeVisible (frame->getWidget());
    // From here the frame is a placeholder, so the following resize must place the button and
    // leave alone the widget, which now belongs to another parent.
    frame->setPoppedOut (nullptr);
    frame->setBounds (0, 0, 400, 300);
    EXPECT_TRUE (frame->getPopBackButton().isVisible());
    EXPECT_EQ (frame->getPopBackButton().getBounds(), juce::Rectangle<int> (125, 158, 150, 30));
    EXPECT_EQ (frame->getWidget()->getParentComponent(), &elsewhere);

    frame->setPoppedBack();
    EXPECT_FALSE (frame->getPopBackButton().isVisible());
    EXPECT_EQ (frame->getWidget()->getParentComponent(), frame.get());
    // Coming back must also restore the stacking order, with the widget behind the gear; simply
    // adding it as the newest child would put it in front.
    EXPECT_LT (frame->getIndexOfChildComponent (frame->getWidget()), frame->getIndexOfChildComponent (&frame->getGearButton()));
}

// A point up to and including 8 px from a side belongs to that side's zone, and the zones are bits
// that add up. In a frame 12 px wide, x = 6 is within 8 px of the left and also past 12 - 8 = 4,
// so both sides are reported. Where left and right meet at the top, the cursor is the one for the
// top-left corner.
TEST (WidgetFrameTest, EdgeZonesAndTheirCursors)
{
    using MC = juce::MouseCursor;

    struct Case
    {
        float x, y;
        int w, h;
        int zones;
        MC::StandardCursorType cursor;
    };

    // Short names for the zone bits, to keep the table readable; combined with a bitwise or they
    // describe corners.
    constexpr int L = WidgetFrame::leftEdge, R = WidgetFrame::rightEdge, T = WidgetFrame::topEdge, B = WidgetFrame::bottomEdge;

    const Case cases[] {
        { 4, 4, 100, 60, L | T, MC::TopLeftCornerResizeCursor },
        { 96, 4, 100, 60, R | T, MC::TopRightCornerResizeCursor },
        { 4, 56, 100, 60, L | B, MC::BottomLeftCornerResizeCursor },
        { 96, 56, 100, 60, R | B, MC::BottomRightCornerResizeCursor },
        { 4, 30, 100, 60, L, MC::LeftRightResizeCursor },
        { 96, 30, 100, 60, R, MC::LeftRightResizeCursor },
        { 50, 4, 100, 60, T, MC::UpDownResizeCursor },
        { 50, 56, 100, 60, B, MC::UpDownResizeCursor },
        { 50, 30, 100, 60, 0, MC::DraggingHandCursor },
        { 8, 30, 100, 60, L, MC::LeftRightResizeCursor },     // 8 px is still the edge
        { 8.5f, 30, 100, 60, 0, MC::DraggingHandCursor },
        { 92, 30, 100, 60, R, MC::LeftRightResizeCursor },    // w - 8
        { 91.5f, 30, 100, 60, 0, MC::DraggingHandCursor },
        { 50, 8, 100, 60, T, MC::UpDownResizeCursor },
        { 50, 52, 100, 60, B, MC::UpDownResizeCursor },       // h - 8
        { 6, 30, 12, 60, L | R, MC::LeftRightResizeCursor },  // narrow: both sides at once
        { 6, 4, 12, 60, L | R | T, MC::TopLeftCornerResizeCursor },
        { 50, 6, 100, 12, T | B, MC::UpDownResizeCursor },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + " in " + juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (WidgetFrame::edgeZonesAt ({ c.x, c.y }, c.w, c.h), c.zones);
        EXPECT_TRUE (WidgetFrame::cursorForZones (c.zones) == c.cursor);

        // The frame shows it as the mouse moves in edit mode, and the plain cursor outside it.
        const auto frame = makeFrame();
        frame->setBounds (0, 0, c.w, c.h);
        frame->setEditMode (true);
        // The event carries no buttons, so this is plain hovering: the cursor has to be right
        // before any press.
        frame->mouseMove (mouseEventAt (*frame, c.x, c.y, {}));
        EXPECT_TRUE (frame->getMouseCursor() == c.cursor);

        frame->mouseExit (mouseEventAt (*frame, c.x, c.y, {}));
        EXPECT_TRUE (frame->getMouseCursor() == MC::NormalCursor);

        // The zone cursor is set once more so that there is something to clear when edit mode
        // ends. The move after that must not bring it back.
        frame->mouseMove (mouseEventAt (*frame, c.x, c.y, {}));
        frame->setEditMode (false);
        frame->mouseMove (mouseEventAt (*frame, c.x, c.y, {}));
        EXPECT_TRUE (frame->getMouseCursor() == MC::NormalCursor);
    }
}

// A press fixes the zone and the starting bounds, and the drag then moves just the edges in that
// zone. The opposite edge stays put, even at the minimum of 20 x 16 px. Dragging the left edge by
// 500 stops at 300 - 20 = 280, and the top edge stops at 220 - 16 = 204. A press outside all zones
// moves the frame and keeps its size.
TEST (WidgetFrameTest, ResizesFromEachEdgeAndCornerDownToTheMinimum)
{
    struct Case
    {
        const char* what;
        // Both points are relative to the frame as it stood at the press, so the distance is what
        // counts: from 4 to 14.6 is 10.6, which rounds to 11 and puts the left edge at 111.
        juce::Point<float> press, to;
        int zone;
        // In the parent's coordinates, unlike the two points.
        juce::Rectangle<int> expected;
    };

    constexpr int L = WidgetFrame::leftEdge, R = WidgetFrame::rightEdge, T = WidgetFrame::topEdge, B = WidgetFrame::bottomEdge;

    // The frame starts at (100, 100, 200, 120): right edge 300, bottom 220.
    const Case cases[] {
        { "top-left corner", { 4, 4 }, { 54, 54 }, L | T, { 150, 150, 150, 70 } },
        { "top-right corner", { 196, 4 }, { 206, -16 }, R | T, { 100, 80, 210, 140 } },
        { "bottom-left corner", { 4, 116 }, { -6, 126 }, L | B, { 90, 100, 210, 130 } },
        { "bottom-right corner", { 196, 116 }, { 226, 156 }, R | B, { 100, 100, 230, 160 } },
        { "left edge to the minimum", { 4, 60 }, { 504, 60 }, L, { 280, 100, 20, 120 } },
        { "right edge to the minimum", { 196, 60 }, { -304, 60 }, R, { 100, 100, 20, 120 } },
        { "top edge to the minimum", { 100, 4 }, { 100, 504 }, T, { 100, 204, 200, 16 } },
        { "bottom edge to the minimum", { 100, 116 }, { 100, -384 }, B, { 100, 100, 200, 16 } },
        { "corner to the minimum both ways", { 4, 4 }, { 904, 904 }, L | T, { 280, 204, 20, 16 } },
        { "offsets round to the nearest px", { 4, 60 }, { 14.6f, 60.4f }, L, { 111, 100, 189, 120 } },
        { "left edge outwards", { 4, 60 }, { -96, 60 }, L, { 0, 100, 300, 120 } },
        { "a move keeps the size", { 100, 60 }, { 130, 80 }, 0, { 130, 120, 200, 120 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const auto frame = makeFrame();
        FrameEvents events;
        events.attach (*frame);
        frame->setBounds (100, 100, 200, 120);
        frame->setEditMode (true);

        // Shift is included to check that the modifiers of the press are handed on unchanged to
        // the owner, which needs them to tell a plain click from one that extends the selection.
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
        frame->mouseDown (mouseEventAt (*frame, c.press.x, c.press.y, mods));
        EXPECT_EQ (frame->getDragZone(), c.zone);
        EXPECT_EQ (frame->getResizeStartBounds(), juce::Rectangle<int> (100, 100, 200, 120));
        EXPECT_EQ (events.lastMods, mods);

        frame->mouseDrag (mouseDragEventAt (*frame, c.press.x, c.press.y, c.to.x, c.to.y));
        EXPECT_EQ (frame->getBounds(), c.expected);
        // Without Ctrl the flag stays off.
        EXPECT_FALSE (frame->noSnap);

        frame->mouseUp (mouseDragEventAt (*frame, c.press.x, c.press.y, c.to.x, c.to.y, true, {}));
        // The click is reported on the press, before it is known whether a drag will follow. After
        // a drag the release is reported as its end and not as a plain release.
        EXPECT_EQ (events.take(), strings ({ "clicked", "dragging", "dragFinished" }));
    }
}

TEST (WidgetFrameTest, ReleaseWithoutADragAndCtrlDrags)
{
    const auto frame = makeFrame();
    FrameEvents events;
    events.attach (*frame);
    frame->setBounds (0, 0, 200, 120);
    frame->setEditMode (true);

    // With no drag in between, the release has its own event, so the owner can tell a click from a
    // finished move.
    frame->mouseDown (mouseEventAt (*frame, 100, 60));
    frame->mouseUp (mouseEventAt (*frame, 100, 60, {}));
    EXPECT_EQ (events.take(), strings ({ "clicked", "released" }));

    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    frame->mouseDown (mouseEventAt (*frame, 100, 60, ctrlLeft));
    frame->mouseDrag (mouseDragEventAt (*frame, 100, 60, 110, 60, true, ctrlLeft));
    // The flag follows the modifiers of the latest drag event, not those of the press: the next
    // drag comes without Ctrl and clears it.
    EXPECT_TRUE (frame->noSnap);
    frame->mouseDrag (mouseDragEventAt (*frame, 100, 60, 100, 60));
    EXPECT_FALSE (frame->noSnap);
    frame->mouseUp (mouseDragEventAt (*frame, 100, 60, 100, 60, true, {}));
    // The pointer ended where it began, yet this still closes as a drag, because drag events were
    // seen in between.
    EXPECT_EQ (events.take(), strings ({ "clicked", "dragging", "dragging", "dragFinished" }));

    // Outside edit mode a left press, a drag and a release do nothing to the frame.
    frame->setEditMode (false);
    const auto before = frame->getBounds();
    // The point (4, 4) would be the top-left resize corner in edit mode, so bounds that stay the
    // same show that the mode is respected.
    frame->mouseDown (mouseEventAt (*frame, 4, 4));
    frame->mouseDrag (mouseDragEventAt (*frame, 4, 4, 50, 50));
    frame->mouseUp (mouseDragEventAt (*frame, 4, 4, 50, 50, true, {}));
    EXPECT_EQ (frame->getBounds(), before);
    EXPECT_TRUE (events.take().isEmpty());

    // A drag that began with the right button moves nothing either.
    frame->setEditMode (true);
    // The right button on the same corner reports just the menu: no click, no drag and no release
    // follow, even though drag and release events arrive.
    frame->mouseDown (mouseEventAt (*frame, 4, 4, juce::ModifierKeys::rightButtonModifier));
    frame->mouseDrag (mouseDragEventAt (*frame, 4, 4, 50, 50, true, juce::ModifierKeys::rightButtonModifier));
    frame->mouseUp (mouseDragEventAt (*frame, 4, 4, 50, 50, true, {}));
    EXPECT_EQ (frame->getBounds(), before);
    EXPECT_EQ (events.take(), strings ({ "menu" }));
}

TEST (WidgetFrameTest, HoverOnlyInEditMode)
{
    // An enter event is ignored outside edit mode and not remembered: after the switch a new one
    // is needed before the frame counts as hovered.
    const auto frame = makeFrame();
    frame->setBounds (0, 0, 100, 60);

    frame->mouseEnter (mouseEventAt (*frame, 50, 30, {}));
    EXPECT_FALSE (frame->isHovered());

    frame->setEditMode (true);
    frame->mouseEnter (mouseEventAt (*frame, 50, 30, {}));
    EXPECT_TRUE (frame->isHovered());
    frame->mouseExit (mouseEventAt (*frame, 50, 30, {}));
    EXPECT_FALSE (frame->isHovered());
}

//==============================================================================
namespace
{
    /** A desktop window holding one frame at (40, 30), 200 x 120, whose widget has a probe child
        at (50, 20) of the widget; the mouse is played through the window's peer. */
    class FrameOnDesktop : public ::testing::Test
    {
    protected:
        // The raw widget pointer is kept before the frame takes ownership. The mouse comes last
        // because it plays through the window's peer, which exists once the window is on the
        // desktop.
        void SetUp() override
        {
            auto owned = std::make_unique<ProbedWidget>();
            widget = owned.get();
            frame = std::make_unique<WidgetFrame> (std::move (owned), "padGrid", "Pad Grid", 2, 2);
            events.attach (*frame);
            frame->setBounds (40, 30, 200, 120);
            window.setBounds (100, 100, 400, 300);
            window.addAndMakeVisible (*frame);
            window.addToDesktop (0);
            window.setVisible (true);
            mouse = std::make_unique<PeerMouse> (window);
        }

        // The mouse goes before the window's peer that it plays through. The frame is destroyed
        // here while the event recorder still exists; by the order of the members alone the
        // recorder would go first, leaving the frame's callbacks pointing at nothing.
        void TearDown() override
        {
            mouse.reset();
            window.removeFromDesktop();
            frame.reset();
        }

        juce::Component window;
        std::unique_ptr<WidgetFrame> frame;
        // Owned by the frame, and so no longer valid once the frame is gone.
        ProbedWidget* widget = nullptr;
        FrameEvents events;
        std::unique_ptr<PeerMouse> mouse;
    };
}

TEST_F (FrameOnDesktop, OutsideEditModeOnlyTheRightButtonReachesTheFrame)
{
    // A left click on the widget's child reaches only the widget.
    mouse->click ({ 40 + 60, 30 + 30 });
    // The click was at (60, 30) inside the frame. Outside edit mode the widget fills the frame, so
    // widget and frame coordinates agree and the point falls on the probe.
    EXPECT_EQ (widget->probe.presses, 1);
    EXPECT_TRUE (events.take().isEmpty());

    mouse->click ({ 40 + 10, 30 + 10 });
    EXPECT_EQ (widget->presses, 1);
    EXPECT_TRUE (events.take().isEmpty());

    // A right click on the nested child still opens the frame's menu, at the point where it was
    // clicked, in the coordinates of the frame's parent.
    mouse->pause();
    mouse->click ({ 40 + 60.0f, 30 + 35.0f }, PeerMouse::rightButton);
    EXPECT_EQ (events.take(), strings ({ "menu" }));
    ASSERT_EQ (events.menuPoints.size(), 1u);
    // The click was at (60, 35) on the frame, and adding the frame's position (40, 30) gives (100,
    // 65).
    EXPECT_EQ (events.menuPoints.back(), juce::Point<int> (100, 65));

    // A double click on the widget is the widget's own.
    mouse->pause();
    mouse->doubleClick ({ 40 + 60, 30 + 30 });
    EXPECT_EQ (widget->probe.doubleClicks, 1);
    EXPECT_TRUE (events.take().isEmpty());
}

TEST_F (FrameOnDesktop, InEditModeTheFrameTakesThePressesAndTheWidgetNone)
{
    frame->setEditMode (true);

    // The same point that reached the probe outside edit mode; now the frame takes it.
    mouse->click ({ 40 + 60, 30 + 30 });
    EXPECT_EQ (widget->probe.presses, 0);
    EXPECT_EQ (widget->presses, 0);
    EXPECT_EQ (events.take(), strings ({ "clicked", "released" }));

    mouse->pause();
    mouse->click ({ 40 + 100.0f, 30 + 100.0f }, PeerMouse::rightButton);
    EXPECT_EQ (events.take(), strings ({ "menu" }));
    EXPECT_EQ (events.menuPoints.back(), juce::Point<int> (140, 130));

    mouse->pause();
    mouse->doubleClick ({ 40 + 100, 30 + 60 });
    // The double click is reported on top of its two ordinary clicks, so an owner sees both
    // selections before the request for settings.
    EXPECT_EQ (events.take(), strings ({ "clicked", "released", "clicked", "released", "settings" }));

    // A real drag from the bottom-right corner resizes the frame and ends as a drag.
    mouse->pause();
    // In a frame of 200 x 120 the point (196, 116) lies past 192 and 112, which makes it the
    // bottom-right corner.
    mouse->move ({ 40 + 196, 30 + 116 });
    EXPECT_TRUE (frame->getMouseCursor() == juce::MouseCursor::BottomRightCornerResizeCursor);
    mouse->down ({ 40 + 196, 30 + 116 });
    mouse->drag ({ 40 + 226, 30 + 126 });
    mouse->up ({ 40 + 226, 30 + 126 });
    // The pointer moved by (30, 10), so the size grows from 200 x 120 to 230 x 130 and the
    // position stays.
    EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (40, 30, 230, 130));
    EXPECT_EQ (events.take(), strings ({ "clicked", "dragging", "dragFinished" }));

    // The gear of the selected frame asks for the settings.
    frame->setSelected (true);
    ASSERT_TRUE (frame->getGearButton().isVisible());
    // The button's bounds are relative to the frame, whereas the mouse works in the window, so the
    // frame's position is added. The button takes this press itself, so no click on the frame is
    // reported.
    const auto gear = frame->getGearButton().getBounds().getCentre().toFloat() + frame->getPosition().toFloat();
    mouse->pause();
    mouse->click (gear);
    EXPECT_EQ (events.take(), strings ({ "settings" }));
}

TEST_F (FrameOnDesktop, APlaceholderBringsTheWidgetBackOnADoubleClickOrItsButton)
{
    // This temporary parent ends with the test, so the widget must be returned to the frame before
    // then, as the last step does.
    juce::Component elsewhere;
    elsewhere.addAndMakeVisible (*widget);
    frame->setPoppedOut (nullptr);

    for (const bool editing : { false, true })
    {
        SCOPED_TRACE (editing ? "edit mode" : "outside edit mode");
        frame->setEditMode (editing);

        // Left presses do nothing on a placeholder, in either mode; the right button still works.
        mouse->pause();
        // At 200 x 120 the button covers x 25 to 175 and y 68 to 98, so (20, 20) is on the bare
        // placeholder.
        mouse->click ({ 40 + 20, 30 + 20 });
        EXPECT_TRUE (events.take().isEmpty());

        mouse->pause();
        mouse->click ({ 40 + 20.0f, 30 + 20.0f }, PeerMouse::rightButton);
        EXPECT_EQ (events.take(), strings ({ "menu" }));

        mouse->pause();
        mouse->doubleClick ({ 40 + 20, 30 + 20 });
        // Unlike a double click in edit mode on a normal frame, this one brings no click or
        // release events and does not ask for settings.
        EXPECT_EQ (events.take(), strings ({ "popBack" }));

        const auto button = frame->getPopBackButton().getBounds().getCentre().toFloat() + frame->getPosition().toFloat();
        mouse->pause();
        mouse->click (button);
        EXPECT_EQ (events.take(), strings ({ "popBack" }));
    }

    frame->setPoppedBack();
}

//==============================================================================
namespace
{
    /** The frame drawn on an opaque background, 1:1. */
    juce::Image renderOnBackground (WidgetFrame& frame)
    {
        // The board leaves a margin of 10 px around the frame, so that background is visible
        // beside it. The frame is only borrowed and is returned below to its old parent and
        // bounds.
        juce::Component board;
        board.setBounds (0, 0, frame.getWidth() + 20, frame.getHeight() + 20);

        struct Background final : juce::Component
        {
            void paint (juce::Graphics& g) override   { g.fillAll (ThemePalette::canvasBackground); }
        } background;

        // Added before the frame, and therefore drawn behind it.
        background.setBounds (board.getLocalBounds());
        board.addAndMakeVisible (background);
        const auto oldBounds = frame.getBounds();
        auto* oldParent = frame.getParentComponent();
        board.addAndMakeVisible (frame);
        frame.setTopLeftPosition (10, 10);

        auto image = board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f);

        // The frame must leave the board before the board goes out of scope; it belongs to the
        // caller.
        board.removeChildComponent (&frame);
        if (oldParent != nullptr)
            oldParent->addAndMakeVisible (frame);
        frame.setBounds (oldBounds);
        return image;
    }

    // The mean of the three channels on a scale from 0 to 1, ignoring alpha; black gives 0 and
    // white gives 1.
    float brightness (juce::Colour c)   { return (float) (c.getRed() + c.getGreen() + c.getBlue()) / (3.0f * 255.0f); }
}

TEST (WidgetFrameTest, ChromePixelsOfPlainHoveredAndSelectedFrames)
{
    // A fixed reddish accent, so that the selected outline can be recognised by red exceeding
    // blue, whatever theme an earlier test applied.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));

    auto owned = std::make_unique<ProbedWidget>();
    auto* widget = owned.get();
    const auto frame = std::make_unique<WidgetFrame> (std::move (owned), "padGrid", "Pad Grid", 2, 2);
    frame->setBounds (0, 0, 120, 80);

    // The board's origin is (10, 10): the frame's left outline lies in image columns 10 and 11.
    const auto background = renderOnBackground (*frame).getPixelAt (60, 5);
    const auto outsideEditMode = renderOnBackground (*frame).getPixelAt (11, 50);
    EXPECT_EQ (outsideEditMode, background);

    frame->setEditMode (true);
    // Pixel (11, 50) is (1, 40) in the frame: halfway down the left side, clear of the corners and
    // the gear.
    const auto plain = renderOnBackground (*frame).getPixelAt (11, 50);

    frame->mouseEnter (mouseEventAt (*frame, 60, 40, {}));
    const auto hovered = renderOnBackground (*frame).getPixelAt (11, 50);

    // The frame is still hovered here, so this also shows that the look of a selected frame wins
    // over the grey of hovering.
    frame->setSelected (true);
    const auto selectedImage = renderOnBackground (*frame);
    const auto selectedOutline = selectedImage.getPixelAt (11, 50);
    const auto selectedHalo = selectedImage.getPixelAt (10, 50);

    EXPECT_GT (brightness (plain), brightness (background));
    EXPECT_GT (brightness (hovered), brightness (plain) + 0.03f);
    EXPECT_NEAR (hovered.getRed(), hovered.getGreen(), 3); // a grey over the near-black canvas

    // Selected: the accent outline, and the halo tints the outermost pixel too.
    EXPECT_GT (selectedOutline.getRed(), 150);
    EXPECT_GT (selectedOutline.getRed(), selectedOutline.getBlue() + 60);
    // Column 10 is the frame's outermost pixel. The tint there is weaker than the outline, hence
    // the smaller margins.
    EXPECT_GT (selectedHalo.getRed(), background.getRed() + 20);
    EXPECT_GT (selectedHalo.getRed(), selectedHalo.getBlue() + 10);

    // Inside the frame the widget paints with the frame's published style, cleared afterwards.
    widget->setAccentPaint ("FF00FF00");
    widget->setGlow (0, 0.5f);
    renderOnBackground (*frame);
    EXPECT_TRUE (widget->styleActiveWhilePainting);
    EXPECT_EQ (widget->paintedAccent, 0xFF00FF00u);
    // Glow mode 0 turns the glow off for this widget, yet its amount of 0.5 is still published.
    EXPECT_FALSE (widget->paintedGlowOn);
    EXPECT_FLOAT_EQ (widget->paintedAmount, 0.5f);
    EXPECT_FALSE (WidgetPaintStyle::isActive());

    // Following the application: its glow and accent.
    widget->setAccentPaint ({});
    // An empty accent and glow mode -1 mean that the widget has no choice of its own. Its own
    // amount of 1.0 must then be ignored in favour of the application's 1.5, which is why the two
    // differ.
    widget->setGlow (-1, 1.0f);
    appGlowEnabled = true;
    appGlowAmount = 1.5f;
    renderOnBackground (*frame);
    EXPECT_EQ (widget->paintedAccent, getAppAccentPaint().colour);
    EXPECT_TRUE (widget->paintedGlowOn);
    EXPECT_FLOAT_EQ (widget->paintedAmount, 1.5f);
    // The application's amount is a global, so it is set back to 1.0 for the tests that follow.
    appGlowAmount = 1.0f;
}
