/*
 * Checks where the options window opens, how small it may get and how it closes. Two static
 * functions work out the minimum height and the placement from plain numbers and rectangles, so
 * tables of cases test them without a window. The other tests create real windows and look at
 * ownership: the owner's callback may delete the window, while the content and the look and feel
 * belong to others. The last one runs messages until the window gives up waiting for its frame
 * size.
 */
#include "editor/OptionsWindow.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

// The result is the display height less 48, kept between 480 and 700. The cases 528 and 748 land
// exactly on those two limits, while a height of zero or less counts as unknown and gives 700.
TEST (OptionsWindowTest, TheSmallestHeightFollowsTheDisplay)
{
    struct Case
    {
        int displayHeight;
        int minimumHeight;
    };

    const Case cases[] {
        { 600, 552 },    // the user area less 48
        { 400, 480 },    // never below 480
        { 528, 480 },
        { 748, 700 },
        { 1440, 700 },   // never above 700
        { 0, 700 },      // no display known
        { -5, 700 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayHeight);
        EXPECT_EQ (OptionsWindow::minimumHeightFor (c.displayHeight), c.minimumHeight);
    }
}

TEST (OptionsWindowTest, ItOpensWhereItWasLeftWhileThatIsOnAScreenElseInTheMiddle)
{
    // The second screen lies to the left of the main one, so valid positions there have negative x
    // values.
    const juce::Rectangle<int> main (0, 0, 1920, 1040);              // a task bar below
    const juce::Rectangle<int> left (-1280, 0, 1280, 1024);
    const juce::Array<juce::Rectangle<int>> both { main, left };
    const juce::Array<juce::Rectangle<int>> onlyMain { main };
    const juce::Array<juce::Rectangle<int>> low { juce::Rectangle<int> (0, 0, 1024, 600) };

    struct Case
    {
        const char* name;
        juce::Rectangle<int> remembered;
        juce::Array<juce::Rectangle<int>> displays;
        juce::Rectangle<int> expected;
    };

    // The fallback is 820 by 700 centred on the main area: (1920 - 820) / 2 = 550 and (1040 - 700)
    // / 2 = 170. A window at x 1850 shows only 70 pixels and falls back; at 1790 it shows 130 and
    // stays. Sizes are limited without moving the window: 300 wide becomes 660, 1500 becomes 1100,
    // and 5000 high becomes 1040 - 48 = 992. On the 600 high screen the largest and smallest
    // heights are both 552.
    const Case cases[] {
        { "never closed before", {}, both, { 550, 170, 820, 700 } },
        { "where it was left", { 300, 120, 900, 760 }, both, { 300, 120, 900, 760 } },
        { "on the other screen", { -1100, 30, 820, 700 }, both, { -1100, 30, 820, 700 } },
        { "that screen is gone", { -1100, 30, 820, 700 }, onlyMain, { 550, 170, 820, 700 } },
        { "title bar above the screen", { 300, -20, 820, 700 }, both, { 550, 170, 820, 700 } },
        { "title bar below the screen", { 300, 1020, 820, 700 }, both, { 550, 170, 820, 700 } },
        { "only a sliver on the screen", { 1850, 100, 820, 700 }, onlyMain, { 550, 170, 820, 700 } },
        { "enough of the title bar to take", { 1790, 100, 820, 700 }, onlyMain, { 1790, 100, 820, 700 } },
        { "a size beyond the limits", { 100, 100, 300, 5000 }, both, { 100, 100, 660, 992 } },
        { "lower than the limits", { 100, 100, 1500, 300 }, both, { 100, 100, 1100, 700 } },
        { "taller than a low screen", { 100, 10, 820, 900 }, low, { 100, 10, 820, 552 } },
        { "shorter than a low screen allows", { 100, 10, 820, 300 }, low, { 100, 10, 820, 552 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OptionsWindow::placementFor (c.remembered, c.displays, main), c.expected);
    }

    // Without any display known the window takes its first size at the origin.
    EXPECT_EQ (OptionsWindow::placementFor ({}, {}, {}), juce::Rectangle<int> (0, 0, 820, 700));
}

TEST (OptionsWindowTest, TitledOptionsWithOnlyACloseButtonOnTheNativeTitleBar)
{
    OptionsWindow window (juce::Colours::black);

    EXPECT_EQ (window.getName(), "Options");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton,
               juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
}

TEST (OptionsWindowTest, TheCloseButtonOnlyAsksTheOwnerWhichMayDeleteTheWindow)
{
    auto window = std::make_unique<OptionsWindow> (juce::Colours::black);

    // Without a callback nothing happens.
    window->closeButtonPressed();
    ASSERT_NE (window, nullptr);

    int calls = 0;
    // The callback destroys the window from inside the window's own method, so that method must
    // not touch its members after the call. The counter goes up before the reset, because the
    // reset also destroys the callable that is running.
    window->onClose = [&]
    {
        ++calls;
        window.reset();
    };

    window->closeButtonPressed();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (window, nullptr);
}

TEST (OptionsWindowTest, ItsContentIsNotOwnedAndOutlivesTheWindow)
{
    // The content is declared outside the inner block, so it is still there to be checked after
    // the window is gone.
    juce::Component content;
    content.setSize (100, 100);

    {
        OptionsWindow window (juce::Colours::black);
        window.setContentNonOwned (&content, false);
        EXPECT_EQ (content.getParentComponent() != nullptr, true);
    }

    EXPECT_EQ (content.getParentComponent(), nullptr);
}

TEST (OptionsWindowTest, TheWindowLetsGoOfItsLookAndFeelBeforeTearingDown)
{
    juce::Component content;
    content.setSize (100, 100);

    // The look and feel goes first: a window still holding it would trip the framework's check.
    auto lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    auto window = std::make_unique<OptionsWindow> (juce::Colours::black);
    window->setLookAndFeel (lookAndFeel.get());
    window->setContentNonOwned (&content, false);

    juce::WeakReference<juce::LookAndFeel> watched (lookAndFeel.get());
    window.reset();
    // A component without a look and feel of its own takes its parent's. Once the window is gone,
    // the content must no longer find the one that is about to be deleted.
    EXPECT_EQ (&content.getLookAndFeel() == lookAndFeel.get(), false);
    lookAndFeel.reset();
    // The weak reference turns null only when the object is really deleted.
    EXPECT_EQ (watched.get(), nullptr);
}

TEST (OptionsWindowTest, WithoutAWindowManagerItStopsWatchingForItsFrame)
{
    // The suite's display has no window manager: no window's frame is ever known there, and the
    // window watched for it for good, twenty milliseconds at a time.
    OptionsWindow window (juce::Colours::black);
    window.showAt ({ 40, 40, OptionsWindow::minWidth, 500 });
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (window.isWatchingPlace());

    // The wait is longer than the window's own limit by 6000 ms, so a slow machine does not fail
    // the test.
    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! window.isWatchingPlace(); },
                                                  OptionsWindow::longestWatchMs + 6000));
    EXPECT_FALSE ((bool) window.getPeer()->getFrameSizeIfPresent());

    // It stays where it was put.
    EXPECT_EQ (window.getBounds().getPosition(), juce::Point<int> (40, 40));
}
