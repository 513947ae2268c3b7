#include "editor/WindowContentConstrainer.h"
#include "editor/WindowSizing.h"

#include <gtest/gtest.h>

using namespace windowsizing;

TEST (WindowSizingTest, SizeLimitsFollowTheDisplayWithTheirFloors)
{
    struct Case { juce::Rectangle<int> area; int maxWidth, maxHeight; };
    const Case cases[] {
        { { 0, 0, 1366, 728 }, 1920, 1080 },
        { { 0, 0, 2560, 1400 }, 2560, 1400 },
        { { 1920, 0, 3840, 1000 }, 3840, 1080 },   // wide but short: each side has its own floor
        { {}, 1920, 1080 },                         // no display known
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto limits = editorSizeLimits (c.area);
        EXPECT_EQ (limits.minWidth, 460);
        EXPECT_EQ (limits.minHeight, 300);
        EXPECT_EQ (limits.maxWidth, c.maxWidth);
        EXPECT_EQ (limits.maxHeight, c.maxHeight);
    }
}

TEST (WindowSizingTest, SizesAreClampedIntoTheLimitsSideBySide)
{
    const auto limits = editorSizeLimits ({ 0, 0, 1366, 728 });

    struct Case { int w, h; juce::Point<int> expected; };
    const Case cases[] {
        { 1100, 740, { 1100, 740 } },
        { 100, 5000, { 460, 1080 } },
        { -20, 0, { 460, 300 } },
        { 99999, 299, { 1920, 300 } },
        { 460, 1080, { 460, 1080 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (clampSizeIntoLimits (c.w, c.h, limits), c.expected) << c.w << "x" << c.h;
}

TEST (WindowSizingTest, AWindowIsKeptInsideItsDisplay)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1040);

    struct Case { const char* name; juce::Rectangle<int> window; juce::Point<int> expected; };
    const Case cases[] {
        { "inside stays", { 100, 50, 1100, 780 }, { 100, 50 } },
        { "right edge 50 px out", { 870, 50, 1100, 780 }, { 820, 50 } },
        { "200 px wider than the area", { 300, 10, 2120, 600 }, { 0, 10 } },
        { "left of the area", { -30, 10, 800, 600 }, { 0, 10 } },
        { "above and below", { 10, -5, 800, 1200 }, { 10, 0 } },
        { "bottom out", { 10, 900, 800, 600 }, { 10, 440 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (positionInsideArea (c.window, area), c.expected) << c.name;

    // A second display to the right: its own origin counts.
    EXPECT_EQ (positionInsideArea ({ 4300, 100, 400, 300 }, { 1920, 0, 2560, 1400 }), juce::Point<int> (4080, 100));
}

TEST (WindowSizingTest, TheLockedHeightAddsTheTopChromeToTheContentHeight)
{
    struct Case { int windowWidth, side, top; double ratio; int expected; };
    const Case cases[] {
        { 1280, 16, 31, 1.7778, 31 + 711 },
        { 1016, 16, 31, 2.0, 31 + 500 },
        { 1001, 0, 0, 2.0, 500 },        // 500.5 rounds to the even neighbour
        { 1003, 0, 0, 2.0, 502 },        // 501.5 rounds to the even neighbour
        { 10, 40, 20, 1.0, 21 },         // content never narrower than 1 px
        { 800, 0, 0, 1e-300, std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lockedWindowHeight (c.windowWidth, c.side, c.top, c.ratio), c.expected) << c.windowWidth << " " << c.ratio;
}

TEST (WindowSizingTest, ChromeCountsOnlyBelowAThirdOfTheWindow)
{
    EXPECT_EQ (countedChrome (31, 740), 31);
    EXPECT_EQ (countedChrome (0, 740), 0);
    EXPECT_EQ (countedChrome (-4, 740), 0);
    EXPECT_EQ (countedChrome (33, 100), 0);   // a third of 100 is 33: not below it
    EXPECT_EQ (countedChrome (32, 100), 32);
    EXPECT_EQ (countedChrome (5, 0), 0);
}

TEST (ContentAspectConstrainerTest, TheRatioHoldsForTheContentNotTheWindow)
{
    ContentAspectConstrainer constrainer;
    constrainer.chromeHeight = 31;
    constrainer.chromeWidth = 16;
    constrainer.setFixedAspectRatio (2.0);
    constrainer.setSizeLimits (460, 300, 100000, 100000);

    const juce::Rectangle<int> limits (-10000, -10000, 30000, 30000);
    const juce::Rectangle<int> previous (100, 100, 816, 431);   // content 800 x 400

    // The right edge dragged: the content is 1000 wide, so 500 high, plus the chrome.
    juce::Rectangle<int> bounds (100, 100, 1016, 431);
    constrainer.checkBounds (bounds, previous, limits, false, false, false, true);
    EXPECT_EQ (bounds.getX(), 100);
    EXPECT_EQ (bounds.getWidth(), 1016);
    EXPECT_EQ (bounds.getHeight(), 531);

    // The top edge dragged upwards: the window grows up, the width follows the ratio, and the
    // bottom edge stays where it was (a step that moved it would make the window creep).
    bounds = { 100, 0, 816, 531 };
    constrainer.checkBounds (bounds, previous, limits, true, false, false, false);
    EXPECT_EQ (bounds.getHeight(), 531);
    EXPECT_EQ (bounds.getWidth(), 1016);
    EXPECT_EQ (bounds.getY(), 0);
    EXPECT_EQ (bounds.getBottom(), previous.getBottom());

    // The left edge dragged: the right edge stays.
    bounds = { 0, 100, 916, 431 };
    constrainer.checkBounds (bounds, previous, limits, false, true, false, false);
    EXPECT_EQ (bounds.getWidth(), 916);
    EXPECT_EQ (bounds.getHeight(), 31 + 450);
    EXPECT_EQ (bounds.getRight(), previous.getRight());

    // The minimum size holds for the content.
    bounds = { 100, 100, 216, 131 };
    constrainer.checkBounds (bounds, previous, limits, false, false, true, true);
    EXPECT_GE (bounds.getWidth() - 16, 460);
    EXPECT_GE (bounds.getHeight() - 31, 230);
}

TEST (ContentAspectConstrainerTest, ChromeTooLargeForTheWindowIsNotTakenOff)
{
    ContentAspectConstrainer constrainer;
    constrainer.chromeHeight = 300;   // more than a third of the window: ignored
    constrainer.chromeWidth = 16;
    constrainer.setFixedAspectRatio (2.0);

    const juce::Rectangle<int> limits (-10000, -10000, 30000, 30000);
    juce::Rectangle<int> bounds (0, 0, 1016, 600);
    constrainer.checkBounds (bounds, bounds, limits, false, false, false, true);
    EXPECT_EQ (bounds.getWidth(), 1016);
    EXPECT_EQ (bounds.getHeight(), 500);
}
