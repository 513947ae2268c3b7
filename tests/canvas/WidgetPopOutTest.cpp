/*
 * Checks how a canvas moves a widget out of its frame into a window of its own and back. popOut
 * hands the same widget object to the window's holder and leaves the frame as a placeholder;
 * popBack, the window's close button or a double click returns it. A close that starts in the
 * window takes effect later, through a posted message, so tests run the message loop before they
 * expect the widget back, and one removes the frame or the canvas while a close is pending. Others
 * cover the window's size, its on-top flag and the paint style inside the holder.
 */
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetPopOut.h"

#include "ui/WidgetPaintStyle.h"

#include "support/MessagePump.h"
#include "support/PeerMouse.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::PeerMouse;
using tonefold::test::RecordingTestWidget;
using tonefold::test::runMessagesUntil;

namespace
{
    // Without a display the result is empty, which contentSizeFor treats as having no upper limit.
    juce::Rectangle<int> mainUserArea()
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea;

        return {};
    }

    /** A 1200 x 800 canvas with a chord name (1, 1, 4, 2) = 400 x 200 px and a pad grid. */
    class PopOutTest : public ::testing::Test
    {
    protected:
        PopOutTest()
        {
            canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory (&made));
            canvas->setBounds (0, 0, 1200, 800);
            canvas->addWidget ("chordName", 1.0f, 1.0f, 4.0f, 2.0f, {});
            canvas->addWidget ("padGrid", 6.0f, 1.0f, 4.0f, 4.0f, {});
            // Set only after both widgets are in, so adding them is not counted and layoutCalls
            // starts at 0.
            canvas->onLayoutChanged = [this] { ++layoutCalls; };
        }

        // Looks the frame up by position: once the chord frame is deleted, index 0 is the pad
        // grid's frame.
        WidgetFrame* chordFrame() const   { return canvas->getFrame (0); }

        // Declared before the canvas because the canvas's factory was given a pointer to this
        // list. Members are destroyed in reverse order, so the list outlives the canvas.
        std::vector<RecordingTestWidget*> made;
        std::unique_ptr<WidgetCanvas> canvas;
        int layoutCalls = 0;
    };
}

TEST (WidgetPopOutSizeTest, ContentIsTheWidgetWithItsMarginClampedToTheDisplay)
{
    const juce::Rectangle<int> hd (0, 0, 1920, 1080);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> area;
        int expectedW, expectedH;
    };

    // Each side grows by 16 px (8 on either edge), is capped at its share of the user area and
    // last raised to the minimum. The order shows on the tiny display: its cap would be 184 x 85,
    // but the minimum wins and the result is 200 x 120.
    const Case cases[] {
        { 150, 100, hd, 200, 120 },      // 166 x 116, raised to the minimum
        { 300, 200, hd, 316, 216 },
        { 184, 104, hd, 200, 120 },      // exactly the minimum
        { 185, 105, hd, 201, 121 },
        { 5000, 3000, hd, 1766, 918 },   // 92 % x 85 % of the user area
        { 5000, 3000, {}, 5016, 3016 },  // no display found: no upper limit
        { 100, 3000, { 0, 0, 200, 100 }, 200, 120 }, // a tiny display still gets the minimum
        { 0, 0, hd, 200, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " on " + c.area.toString());
        const auto size = WidgetPopOut::contentSizeFor (c.w, c.h, c.area);
        EXPECT_EQ (size.getWidth(), c.expectedW);
        EXPECT_EQ (size.getHeight(), c.expectedH);
    }
}

TEST_F (PopOutTest, PoppingOutMovesTheWidgetIntoItsOwnWindow)
{
    auto* frame = chordFrame();
    auto* widget = frame->getWidget();
    canvas->setEditMode (true);
    canvas->selectOnly (frame);

    juce::StringArray selections;
    canvas->onSelectionCleared = [&] { selections.add ("cleared"); };

    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    canvas->popOut (frame);

    ASSERT_TRUE (frame->isPoppedOut());
    ASSERT_TRUE (canvas->hasPopOuts());
    auto* window = frame->getPopOutWindow();
    ASSERT_NE (window, nullptr);

    EXPECT_EQ (window->getName(), "Chord Name");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_FALSE (window->isAlwaysOnTop());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);

    // The size comes from the frame's 400 x 200, not from the 398 x 198 the widget has inside it.
    // Where the display allows, the holder is 416 x 216, and its 8 px margin leaves the widget
    // exactly 400 x 200.
    const auto expected = WidgetPopOut::contentSizeFor (400, 200, mainUserArea());
    EXPECT_EQ (window->getHolder().getWidth(), expected.getWidth());
    EXPECT_EQ (window->getHolder().getHeight(), expected.getHeight());
    EXPECT_EQ (window->getContentComponent(), &window->getHolder());
    // The pointer taken before the move is still the widget in the window: it gets a new parent
    // and is not rebuilt, so its state goes with it.
    EXPECT_EQ (widget->getParentComponent(), &window->getHolder());
    EXPECT_EQ (widget->getBounds(), window->getHolder().getLocalBounds().reduced (8));
    EXPECT_TRUE (widget->isVisible());

    // The widget takes the mouse in its window although the canvas is in edit mode.
    bool self = false, children = false;
    widget->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);

    // The frame stays as a placeholder: out of the selection, with its button, no gear.
    EXPECT_TRUE (canvas->getSelection().empty());
    EXPECT_FALSE (frame->isSelected());
    EXPECT_EQ (selections, juce::StringArray ("cleared"));
    EXPECT_TRUE (frame->getPopBackButton().isVisible());
    EXPECT_FALSE (frame->getGearButton().isVisible());
    EXPECT_EQ (frame->getPopBackButton().getBounds(), WidgetFrame::popBackButtonBounds (400, 200));
    EXPECT_EQ (layoutCalls, 0); // popping out is not a layout change

    // A second pop-out of the same frame does nothing.
    canvas->popOut (frame);
    EXPECT_EQ (frame->getPopOutWindow(), window);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);

    // Back: the widget returns into the frame, which follows the canvas's edit mode again.
    canvas->popBack (frame);
    EXPECT_FALSE (frame->isPoppedOut());
    EXPECT_FALSE (canvas->hasPopOuts());
    EXPECT_EQ (frame->getPopOutWindow(), nullptr);
    EXPECT_EQ (widget->getParentComponent(), frame);
    // The frame keeps 1 px around the widget, hence 398 x 198. The canvas is still in edit mode,
    // so the widget must let clicks through again for the frame behind it to get them.
    EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (1, 1, 398, 198));
    widget->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_FALSE (frame->getPopBackButton().isVisible());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_EQ (layoutCalls, 0);

    canvas->popBack (frame);   // not popped out: nothing
    canvas->popOut (nullptr);
    canvas->popBack (nullptr);
}

TEST_F (PopOutTest, WindowsStayOnTopOnlyInThePlugin)
{
    EXPECT_FALSE (canvas->isRunningAsPlugin());

    canvas->setRunningAsPlugin (true);
    canvas->popOut (chordFrame());
    ASSERT_NE (chordFrame()->getPopOutWindow(), nullptr);
    EXPECT_TRUE (chordFrame()->getPopOutWindow()->isAlwaysOnTop());
    // Bringing the widget back removes the window, so the next check looks at a new window made
    // with the flag off.
    canvas->popBack (chordFrame());

    canvas->setRunningAsPlugin (false);
    canvas->popOut (chordFrame());
    EXPECT_FALSE (chordFrame()->getPopOutWindow()->isAlwaysOnTop());
}

TEST_F (PopOutTest, TheCloseButtonBringsTheWidgetBackLater)
{
    canvas->popOut (chordFrame());
    auto* window = chordFrame()->getPopOutWindow();
    ASSERT_NE (window, nullptr);

    window->closeButtonPressed();
    EXPECT_TRUE (chordFrame()->isPoppedOut()); // not yet: the window is still handling its click

    // The raw window pointer must not be used from here on, since the pop-back takes the window
    // away.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! chordFrame()->isPoppedOut(); }, 5000));
    EXPECT_FALSE (canvas->hasPopOuts());
    EXPECT_EQ (chordFrame()->getWidget()->getParentComponent(), chordFrame());
    EXPECT_FALSE (chordFrame()->isSelected());
}

TEST_F (PopOutTest, ADoubleClickOnTheWidgetInItsWindowBringsItBack)
{
    canvas->setEditMode (true);
    canvas->popOut (chordFrame());
    auto* window = chordFrame()->getPopOutWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getPeer(), nullptr);

    juce::StringArray calls;
    chordFrame()->onSettingsRequested = [&] (WidgetFrame*) { calls.add ("settings"); };

    auto* widget = chordFrame()->getWidget();
    const auto centre = window->getLocalPoint (widget, widget->getLocalBounds().getCentre()).toFloat();

    {
        // Kept to this block so that the mouse helper, built on the window, is gone before the
        // messages run that remove the window.
        PeerMouse mouse (*window);

        // A single click is the widget's own, even with the canvas in edit mode.
        mouse.click (centre);
        EXPECT_TRUE (chordFrame()->isPoppedOut());

        // JUCE counts clicks close together in time and place as one series, so the pause keeps
        // the single click from counting towards the double click.
        mouse.pause();
        mouse.doubleClick (centre);
    }

    // The window's own event finishes first; the pop-back follows as a posted message.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! chordFrame()->isPoppedOut(); }, 5000));
    EXPECT_FALSE (canvas->hasPopOuts());
    EXPECT_EQ (widget->getParentComponent(), chordFrame());
    // A double click in the window only brings the widget back; it must not ask for the frame's
    // settings as well.
    EXPECT_TRUE (calls.isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (PopOutTest, ACloseAfterTheFrameOrTheCanvasWentDoesNothing)
{
    // The frame deleted between the click and its delivery.
    canvas->popOut (chordFrame());
    canvas->getFrame (0)->getPopOutWindow()->closeButtonPressed();
    // Fetched before the deletion, because this frame moves from index 1 to 0 when the chord frame
    // goes.
    auto* pads = canvas->getFrame (1);
    canvas->selectOnly (chordFrame());
    canvas->deleteSelected();
    EXPECT_FALSE (canvas->hasPopOuts());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (canvas->getNumFrames(), 1);
    EXPECT_EQ (canvas->getFrame (0), pads);

    // A kept copy of the close callback, called after its frame has gone.
    canvas->popOut (pads);
    // Copied because the member goes away with its window. Calling the copy by hand tests the
    // callback itself against a missing frame, without the message queue.
    auto close = pads->getPopOutWindow()->onClose;
    canvas->selectAll();
    canvas->deleteSelected();
    ASSERT_NE (close, nullptr);
    close();

    // ... and after the canvas has gone.
    canvas->addWidget ("keyBadge", 0, 0, 2, 1, {});
    canvas->popOut (canvas->getFrame (0));
    close = canvas->getFrame (0)->getPopOutWindow()->onClose;
    // Two late closes are now outstanding: the posted message, which the loop below would deliver,
    // and the kept copy, called once the canvas is gone.
    canvas->getFrame (0)->getPopOutWindow()->closeButtonPressed();
    canvas.reset();
    close();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST_F (PopOutTest, DeletingAPoppedOutFrameClosesItsWindowFirst)
{
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    auto* frame = chordFrame();
    // A SafePointer turns null when its component is deleted, so the checks below prove that
    // widget and window were destroyed, not just hidden or detached.
    juce::Component::SafePointer<VizWidget> widget (frame->getWidget());

    canvas->popOut (frame);
    juce::Component::SafePointer<WidgetPopOut> window (frame->getPopOutWindow());
    canvas->selectAll();
    canvas->deleteSelected();

    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (widget.getComponent(), nullptr);
    EXPECT_FALSE (canvas->hasPopOuts());
    EXPECT_EQ (canvas->getNumFrames(), 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST_F (PopOutTest, TheCanvasGoesWithItsWindowsBeforeItsFrames)
{
    canvas->popOut (chordFrame());
    canvas->popOut (canvas->getFrame (1));
    juce::Component::SafePointer<WidgetPopOut> window (chordFrame()->getPopOutWindow());
    // Both widgets are still out at this point: a canvas can be destroyed without a popBack first.
    canvas.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (PopOutTest, TheHolderPaintsWithTheWidgetsStyle)
{
    /** Records the paint style in force while it paints. */
    struct StyleProbe final : VizWidget
    {
        // The style has to be read in here because it is in force only during painting; after the
        // snapshot isActive is false again.
        void paint (juce::Graphics&) override
        {
            active = WidgetPaintStyle::isActive();
            colour = WidgetPaintStyle::effectivePaint().colour;
        }

        bool active = false;
        juce::uint32 colour = 0;
    };

    StyleProbe probe;
    probe.setAccentPaint ("FF112233");
    // The probe lives on the stack and is declared first, so it outlives the holder, which must
    // not delete it.
    WidgetPopOut::Holder holder (&probe);
    holder.setSize (300, 200);
    EXPECT_EQ (probe.getBounds(), juce::Rectangle<int> (8, 8, 284, 184));

    // The snapshot paints into an image before it returns, so the probe's fields can be read at
    // once, with no window or message loop.
    holder.createComponentSnapshot (holder.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (probe.active);
    EXPECT_EQ (probe.colour, 0xFF112233u);
    EXPECT_FALSE (WidgetPaintStyle::isActive());

    // A holder without a widget must also survive being sized and painted.
    WidgetPopOut::Holder empty (nullptr);
    empty.setSize (10, 10);
    empty.createComponentSnapshot (empty.getLocalBounds(), true, 1.0f);
    holder.removeChildComponent (&probe);
}
