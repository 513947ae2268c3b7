/*
 * Checks the arithmetic that fits a requested width and height into limits, optionally with a
 * locked ratio between them. A table drives fitWindowSize through ordinary, clamped and extreme
 * input, and a second test checks isLockedRatio, which tells a locking ratio from a free one. Only
 * numbers are involved, no window.
 */
#include "canvas/WindowSizeRules.h"

#include <gtest/gtest.h>

#include <limits>

TEST (WindowSizeRulesTest, TheTypedSideRulesAndTheOtherFollowsALockedRatio)
{
    const windowsize::Limits standard;                  // 200..4096 both ways
    const windowsize::Limits shortScreen { 200, 200, 4096, 2160 };
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        int w, h;
        // True when the height follows the width, false for the reverse. The ratio is width
        // divided by height, so a height of 700 at 16:9 gives 1244.4, rounded to 1244.
        bool fromWidth;
        windowsize::Limits limits;
        double ratio;
        juce::Point<int> expected;
    };

    // When the following side hits a limit, the leading side gives way to keep the ratio: 9999
    // wide at 1:1 stops at a height of 2160, so the width becomes 2160 too. With extreme ratios
    // both sides end at a limit, and the ratio is lost. The computed side can then be far beyond
    // int or even infinite, so it has to be clamped before it is converted.
    const Case cases[] = {
        { "16:9 from the width", 1500, 700, true, standard, 16.0 / 9.0, { 1500, 844 } },
        { "16:9 from the height", 1500, 700, false, standard, 16.0 / 9.0, { 1244, 700 } },
        { "free keeps both", 1500, 700, true, standard, 0.0, { 1500, 700 } },
        { "below the minimum", 50, 700, true, standard, 0.0, { 200, 700 } },
        { "the other side is clamped too", 1500, 9000, true, standard, 0.0, { 1500, 4096 } },
        { "1:1 beyond the maximum height", 9999, 700, true, shortScreen, 1.0, { 2160, 2160 } },
        { "9:16 from a large height", 700, 9999, false, standard, 0.5625, { 2304, 4096 } },
        { "a half rounds to even", 1001, 700, true, standard, 2.0, { 1001, 500 } },
        { "an infinite ratio is free", 1500, 700, true, standard, inf, { 1500, 700 } },
        { "NaN is free", 1500, 700, false, standard, nan, { 1500, 700 } },
        { "a negative ratio is free", 1500, 700, true, standard, -1.0, { 1500, 700 } },
        { "a huge ratio stays in range", 1500, 700, false, standard, 1.0e300, { 4096, 200 } },
        { "a vanishing ratio stays in range", 1500, 700, true, standard, 1.0e-300, { 200, 4096 } },
        { "the largest double", 1500, 700, false, standard, std::numeric_limits<double>::max(), { 4096, 200 } },
        { "the smallest double", 1500, 700, true, standard, std::numeric_limits<double>::denorm_min(), { 200, 4096 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (windowsize::fitWindowSize (c.w, c.h, c.fromWidth, c.limits, c.ratio), c.expected);
    }
}

TEST (WindowSizeRulesTest, OnlyAFinitePositiveRatioLocks)
{
    EXPECT_TRUE (windowsize::isLockedRatio (1.0));
    // There is no lower bound besides zero, so even this tiny ratio locks. NaN needs its own
    // thought when the rule is changed, because ordered comparisons with it are false.
    EXPECT_TRUE (windowsize::isLockedRatio (1.0e-300));
    EXPECT_FALSE (windowsize::isLockedRatio (0.0));
    EXPECT_FALSE (windowsize::isLockedRatio (-2.0));
    EXPECT_FALSE (windowsize::isLockedRatio (std::numeric_limits<double>::infinity()));
    EXPECT_FALSE (windowsize::isLockedRatio (std::numeric_limits<double>::quiet_NaN()));
}
