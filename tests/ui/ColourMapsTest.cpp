/*
 * Checks the colours that colourMapColour, accentRamp and stopListColour give for a level, both at
 * the stops and for levels below 0, above 1 or NaN. The fixed maps are compared with literal ARGB
 * values, while the accent map is compared with the theme applied in the test, because its colours
 * follow the theme and the published paint style. Both of those are shared state, so the fixture
 * resets them around each test. Colours at a stop must match exactly; blended ones are held to a
 * range or to one step per channel.
 */
#include "ui/ColourMaps.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    class ColourMapsTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu)); WidgetPaintStyle::clear(); }
        void TearDown() override   { applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu)); WidgetPaintStyle::clear(); }
    };

    // Allows one step per channel for rounding in a blend, so 0x7F matches 0x80. Alpha must be
    // equal.
    bool isNear (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
            && std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
    }

    // The ends count as inside and alpha is ignored, so callers that care about either need a
    // check of their own.
    bool isBetween (juce::Colour c, juce::Colour a, juce::Colour b)
    {
        // Sorts the ends first, because a channel may fall along a map: red goes from 0x44 down to
        // 0x3B in the first quarter of map 2.
        auto within = [] (int v, int x, int y) { return v >= juce::jmin (x, y) && v <= juce::jmax (x, y); };
        return within (c.getRed(), a.getRed(), b.getRed()) && within (c.getGreen(), a.getGreen(), b.getGreen())
            && within (c.getBlue(), a.getBlue(), b.getBlue());
    }
}

TEST_F (ColourMapsTest, NamesInIndexOrder)
{
    // The position in this list is the index colourMapColour takes, so a new order would also
    // change which map each row below tests.
    EXPECT_EQ (colourMapNames(), juce::StringArray ({ "Accent", "Magma", "Viridis", "Ice", "Mono", "Neon" }));
}

TEST_F (ColourMapsTest, FixedMapsAtAndBeyondTheirStops)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int map;
        float level;
        juce::uint32 expected;
    };

    // Levels past either end hold the end colour, and NaN gives the first one. Map 4 at 0.5 is
    // 127.5 of 255 and is expected as 0x7F, so the half is not rounded up.
    const Case cases[] {
        { 2, 0.0f, 0xFF440154u }, { 2, 1.0f, 0xFFFDE725u }, { 2, 7.0f, 0xFFFDE725u }, { 2, -0.5f, 0xFF440154u },
        { 2, 0.25f, 0xFF3B528Bu }, { 2, 0.5f, 0xFF21918Cu }, { 2, 0.75f, 0xFF5EC962u }, { 2, nan, 0xFF440154u },
        { 1, 0.0f, 0xFF000004u }, { 1, 0.25f, 0xFF50127Bu }, { 1, 0.5f, 0xFFB63679u }, { 1, 1.0f, 0xFFFCFDBFu },
        { 1, -3.0f, 0xFF000004u },
        { 3, 0.4f, 0xFF0C286Eu }, { 3, 0.7f, 0xFF208CDCu }, { 3, 1.0f, 0xFFE0F8FFu }, { 3, -1.0f, 0xFF000000u },
        { 4, 0.5f, 0xFF7F7F7Fu }, { 4, 0.0f, 0xFF000000u }, { 4, 1.0f, 0xFFFFFFFFu }, { 4, 2.0f, 0xFFFFFFFFu },
        { 5, 0.3f, 0xFF801CA8u }, { 5, 0.55f, 0xFFDB3098u }, { 5, 0.8f, 0xFFF93C48u }, { 5, 0.0f, 0xFF26084Cu },
        { 5, -0.1f, 0xFF26084Cu }, { 5, 1.0f, 0xFFFF8E3Au },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << colourMapNames()[c.map] << " at " << c.level);
        EXPECT_EQ (colourMapColour (c.map, c.level).getARGB(), c.expected);
    }
}

TEST_F (ColourMapsTest, BetweenStopsTheColourIsInterpolated)
{
    // Halfway between the stops at 0 and 0.25. The range check accepts its own ends, so the two
    // inequalities below are what prove a blend took place.
    const auto c = colourMapColour (2, 0.125f);
    EXPECT_TRUE (isBetween (c, juce::Colour (0xFF440154u), juce::Colour (0xFF3B528Bu))) << c.toDisplayString (true);
    EXPECT_NE (c.getARGB(), 0xFF440154u);
    EXPECT_NE (c.getARGB(), 0xFF3B528Bu);
    EXPECT_EQ (c.getAlpha(), 255);

    // Monotonic along Mono.
    int previous = -1;

    // Equal neighbours pass, only a fall fails. Starting from -1 lets black, 0, pass the first
    // step.
    for (int i = 0; i <= 20; ++i)
    {
        const auto grey = colourMapColour (4, (float) i / 20.0f).getRed();
        EXPECT_GE (grey, previous);
        previous = grey;
    }
}

TEST_F (ColourMapsTest, AccentMapRisesFromTheWellThroughTheAccentToWhite)
{
    for (const auto mode : { 0, 1 })
    {
        SCOPED_TRACE (mode == 0 ? "dark" : "light");
        applyThemeSolid (mode, juce::Colour (0xFF3080FFu));
        // Copied after the theme is applied, as the well colour belongs to the current mode.
        const auto well = ThemePalette::wellBackground;

        // Map 0 is the accent map, and an index outside the list, such as -1 or 6, must fall back
        // to it.
        for (const auto index : { 0, -1, 6, 99 })
        {
            EXPECT_EQ (colourMapColour (index, 0.0f), well);
            EXPECT_EQ (colourMapColour (index, -2.0f), well);
            EXPECT_EQ (colourMapColour (index, 0.6f).getARGB(), 0xFF3080FFu);
            EXPECT_EQ (colourMapColour (index, 1.0f).getARGB(), 0xFFFFFFFFu);
            EXPECT_EQ (colourMapColour (index, 3.0f).getARGB(), 0xFFFFFFFFu);
        }

        // The accent sits at 0.6, so 0.3 is half of the way up from the well, and 0.8 is half of
        // the remaining 0.4 towards white.
        EXPECT_TRUE (isNear (accentRamp (0.3f), well.interpolatedWith (juce::Colour (0xFF3080FFu), 0.5f)));
        EXPECT_TRUE (isNear (accentRamp (0.8f), juce::Colour (0xFF3080FFu).interpolatedWith (juce::Colours::white, 0.5f)));
        EXPECT_EQ (accentRamp (std::numeric_limits<float>::quiet_NaN()), well);
    }
}

TEST_F (ColourMapsTest, AccentMapSweepsAlongAGradientAccentAndFollowsThePublishedOne)
{
    AccentPaint gradient;
    gradient.colour = 0xFFFF0000u;
    gradient.stops = { { 0.0f, 0xFFFF0000u }, { 1.0f, 0xFF0000FFu } };
    applyTheme (0, gradient);

    // With a gradient accent the ramp takes the gradient's own colour at 0.6, not the flat red
    // held in the colour field.
    EXPECT_EQ (accentRamp (0.6f).getARGB(), colourAtPosition (gradient, 0.6f));
    EXPECT_NE (accentRamp (0.6f).getARGB(), 0xFFFF0000u);

    AccentPaint green;
    green.colour = 0xFF00FF00u;
    // Needs a name so that it lives to the end of the test; while it does, its green overrides the
    // gradient theme.
    const WidgetPaintStyle::Scope published (true, 1.0f, green);
    EXPECT_EQ (accentRamp (0.6f).getARGB(), 0xFF00FF00u);
}

TEST_F (ColourMapsTest, StopListLookUp)
{
    const ColourMapStop stops[] { { 0.2f, 0xFF, 0x00, 0x00 }, { 0.6f, 0x00, 0x00, 0xFF }, { 0.9f, 0x00, 0xFF, 0x00 } };

    struct Case
    {
        int count;
        float level;
        juce::uint32 expected;
    };

    // The count decides how many stops are used: with 2, level 0.95 ends on blue although green is
    // in the array. A count of zero or less gives opaque black.
    const Case cases[] {
        { 3, 0.0f, 0xFFFF0000u },   // before the first stop
        { 3, 0.2f, 0xFFFF0000u },
        { 3, 0.6f, 0xFF0000FFu },
        { 3, 0.95f, 0xFF00FF00u },  // past the last stop
        { 3, 5.0f, 0xFF00FF00u },
        { 2, 0.95f, 0xFF0000FFu },  // only the first two count
        { 1, 0.95f, 0xFFFF0000u },
        { 0, 0.5f, 0xFF000000u },
        { -4, 0.5f, 0xFF000000u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.count << " stops at " << c.level);
        EXPECT_EQ (stopListColour (stops, c.count, c.level).getARGB(), c.expected);
    }

    EXPECT_EQ (stopListColour (nullptr, 3, 0.5f).getARGB(), 0xFF000000u);
    // Neither end has any green, so this also requires the green channel to stay at 0.
    EXPECT_TRUE (isBetween (stopListColour (stops, 3, 0.4f), juce::Colours::red, juce::Colours::blue));

    // Two stops at one place do not divide by nothing.
    const ColourMapStop same[] { { 0.5f, 0xFF, 0x00, 0x00 }, { 0.5f, 0x00, 0x00, 0xFF } };
    // Either colour would be acceptable where the span is zero, so only the alpha is checked.
    EXPECT_EQ (stopListColour (same, 2, 0.5f).getAlpha(), 255);
}
