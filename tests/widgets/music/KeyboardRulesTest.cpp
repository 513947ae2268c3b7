/*
 * Checks the free functions that decide where keys lie, how they are shaped and coloured, and how
 * a pitch bend moves them. Most tests run a table of worked values; others compare with a slower
 * count of the keys or with a second drawing made by the framework. Each test builds its own
 * inputs, so they can run in any order. Colours are compared as packed ARGB values, which makes
 * one step in one channel a failure, except where a tolerance is given.
 */
#include "widgets/music/KeyboardRules.h"

#include "ui/ColourMaps.h"
#include "ui/ThemePalette.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace KeyboardRules;

TEST (KeyboardRulesTest, KeyEdgesLandOnWholePixelsWithHalvesAwayFromZero)
{
    struct Case
    {
        // Five octaves of seven white keys put C4 at 35 key widths, 700 at a width of 20. C#
        // starts 0.42 of a key before the edge between C and D: 35.58 * 20 = 711.6. D# starts 0.28
        // before its own edge: 36.72 * 20 = 734.4.
        int note;
        float keyWidth;
        float start, end;
    };

    const Case cases[] {
        { 60, 20.0f, 700.0f, 720.0f },    // C4: five octaves of seven keys
        { 61, 20.0f, 712.0f, 726.0f },    // C#: 711.6 .. 725.6
        { 63, 20.0f, 734.0f, 748.0f },    // D#: 734.4 .. 748.4
        { 4, 12.25f, 25.0f, 37.0f },      // 24.5 goes up, not to the even 24
        { 2, 12.25f, 12.0f, 25.0f },      // 12.25 .. 24.5
        { 0, 0.0f, 0.0f, 0.0f },          // no width: an empty key, never a negative one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + juce::String (c.keyWidth));
        // The two edges are rounded separately, not a start plus a rounded width. At 12.25 the end
        // of D and the start of E both come from 24.5 and both give 25, so neighbouring white keys
        // neither overlap nor leave a gap.
        const auto r = keyPosition (c.note, c.keyWidth, 0.7f);
        EXPECT_FLOAT_EQ (r.getStart(), c.start);
        EXPECT_FLOAT_EQ (r.getEnd(), c.end);
    }
}

TEST (KeyboardRulesTest, ARangeSpansItsWhiteKeysUnlessAnEndIsBlack)
{
    // The unit is one white key, so a range with white ends is as wide as its count of white keys:
    // 48 to 72 is two octaves of 7 plus the last C, 15.
    EXPECT_FLOAT_EQ (rangeWidthInKeys (21, 108, 0.7f), 52.0f);
    EXPECT_FLOAT_EQ (rangeWidthInKeys (48, 72, 0.7f), 15.0f);
    EXPECT_FLOAT_EQ (rangeWidthInKeys (60, 60, 0.7f), 1.0f);
    // C# starts 0.42 before the right edge of C and is 0.7 wide, so it reaches 1.28. In the next
    // line F# is the first key and sticks out 0.49 to the left of G.
    EXPECT_NEAR (rangeWidthInKeys (60, 61, 0.7f), 1.0f - 0.42f + 0.7f, 1e-4f);   // C and C#
    EXPECT_NEAR (rangeWidthInKeys (126, 127, 0.7f), 1.0f + 0.49f, 1e-4f);        // F# and G
    EXPECT_NEAR (rangeWidthInKeys (61, 61, 0.7f), 0.7f, 1e-4f);
    // A reversed range has no width, rather than a negative one.
    EXPECT_FLOAT_EQ (rangeWidthInKeys (61, 60, 0.7f), 0.0f);
}

TEST (KeyboardRulesTest, BendShiftRoundsHalvesToEvenAndIgnoresTinyBends)
{
    struct Case
    {
        float bend;
        int mode;
        int shift;
    };

    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2, while 0.5 and -0.5 give 0. Mode
    // 0 returns 0 even for a bend of 12.
    const Case cases[] {
        { 0.5f, 1, 0 }, { 1.5f, 1, 2 }, { 2.5f, 1, 2 }, { -0.5f, 1, 0 }, { -1.5f, 1, -2 },
        { 0.7f, 1, 1 }, { 1.0f, 1, 1 }, { -2.0f, 1, -2 }, { 0.029f, 1, 0 }, { -0.029f, 1, 0 },
        { 1.0f, 0, 0 }, { 12.0f, 0, 0 },  // glide mode never shifts
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bend) + " mode " + juce::String (c.mode));
        EXPECT_EQ (bendShift (c.bend, c.mode), c.shift);
    }

    EXPECT_EQ (roundHalfEven (3.5), 4);
    EXPECT_EQ (roundHalfEven (-2.5), -2);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ (roundHalfEven (std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST (KeyboardRulesTest, FadedStateFollowsHeldSustainAndOverride)
{
    struct Case
    {
        const char* what;
        // In the order of isFaded's parameters. All five are plain bools, so a swapped pair would
        // compile without a word.
        bool drawnDown, fadeAll, fadeSustained, displayOverride, pressed;
        bool faded;
    };

    // The rows amount to: the key must be drawn down, and then either fadeAll is set, or
    // fadeSustained is set with neither an override nor a finger on the key. fadeAll is decided
    // first, which is why it beats the override and the pressed key.
    const Case cases[] {
        { "held chord fades every shown key", true, true, false, false, true, true },
        { "held chord leaves keys that are not down", false, true, true, false, false, false },
        { "held chord wins over an override", true, true, false, true, true, true },
        { "pedal-only note fades", true, false, true, false, false, true },
        { "pressed note stays bright", true, false, true, false, true, false },
        { "no sustain fade", true, false, false, false, false, false },
        { "override switches sustain fade off", true, false, true, true, false, false },
        { "key not down", false, false, true, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isFaded (c.drawnDown, c.fadeAll, c.fadeSustained, c.displayOverride, c.pressed), c.faded);
    }
}

TEST (KeyboardRulesTest, RainbowByFifthsStartsBlueAtTheRoot)
{
    struct Case
    {
        int pitchClass, root;
        float hue;
    };

    // One fifth is a twelfth of the hue circle, and the number of fifths is (pitchClass - root) *
    // 7 modulo 12. For 5 over 0 that is 35 mod 12 = 11 steps, so the hue passes 1 and wraps to
    // about 0.583. A negative pitch class must wrap upwards: -10 counts as 2, and 14 mod 12 = 2
    // fifths.
    const Case cases[] {
        { 0, 0, 0.6667f },                 // the root is blue
        { 7, 0, 0.6667f + 1.0f / 12.0f },  // one fifth clockwise
        { 5, 0, std::fmod (0.6667f + 11.0f / 12.0f, 1.0f) }, // one fifth anticlockwise
        { 2, 2, 0.6667f },                 // the root of D
        { 9, 2, 0.6667f + 1.0f / 12.0f },
        { 14, 2, 0.6667f },                // taken modulo 12
        { -10, 0, 0.6667f + 2.0f / 12.0f }, // -10 is D: two fifths
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitchClass) + " over " + juce::String (c.root));
        // Built through the same HSV conversion, so rounding to 8 bits cannot make the two differ.
        const auto expected = juce::Colour::fromHSV (c.hue, 0.95f, 1.0f, 1.0f);
        EXPECT_EQ (noteColourByFifths (c.pitchClass, c.root, 0.95f, 1.0f, 1.0f).getARGB(), expected.getARGB());
    }

    // 0.5 * 255 = 127.5, which rounds up to 128.
    EXPECT_EQ (noteColourByFifths (0, 0, 0.95f, 1.0f, 0.5f).getAlpha(), 128);
}

TEST (KeyboardRulesTest, AutomaticColourModeDependsOnTheStyle)
{
    // -1 asks for the automatic choice, and only then does the style flag count. Modes 0 to 7 come
    // back as given with either flag.
    EXPECT_EQ (effectiveColourMode (-1, false), 1);
    EXPECT_EQ (effectiveColourMode (-1, true), 0);

    for (auto mode = 0; mode <= 7; ++mode)
    {
        EXPECT_EQ (effectiveColourMode (mode, false), mode);
        EXPECT_EQ (effectiveColourMode (mode, true), mode);
    }
}

TEST (KeyboardRulesTest, AccentAlongTheRangeHandlesOneKeyAndEmptyRanges)
{
    AccentPaint gradient;
    // Black to white, so a wrong position along the gradient shows up as a different grey.
    gradient.stops = { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } };
    // The overlay alpha replaces that of the gradient stops, which are opaque.
    const juce::uint8 overlay = 0xBB;

    // t = (note - start) / (end - start), clamped; 0.5 for an empty range.
    EXPECT_EQ (noteColourForMode (1, 60, 0, 60, 60, gradient, overlay).getARGB(),
               juce::Colour (colourAtPosition (gradient, 0.5f)).withAlpha (overlay).getARGB());
    EXPECT_EQ (noteColourForMode (1, 60, 0, 60, 61, gradient, overlay).getARGB(),
               juce::Colour (colourAtPosition (gradient, 0.0f)).withAlpha (overlay).getARGB());
    EXPECT_EQ (noteColourForMode (1, 61, 0, 60, 61, gradient, overlay).getARGB(),
               juce::Colour (colourAtPosition (gradient, 1.0f)).withAlpha (overlay).getARGB());
    // A key inside a longer range: (90 - 21) / (108 - 21) = 69 / 87, about 0.79 of the way along.
    EXPECT_EQ (noteColourForMode (1, 90, 0, 21, 108, gradient, overlay).getARGB(),
               juce::Colour (colourAtPosition (gradient, 69.0f / 87.0f)).withAlpha (overlay).getARGB());
}

TEST (KeyboardRulesTest, ColourMapsSampleTheCircleOfFifths)
{
    AccentPaint plain;

    for (auto mode = 2; mode <= 7; ++mode)
    {
        for (const auto note : { 60, 67, 66, 71 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (note));
            // Multiplying by 7 modulo 12 turns semitones into fifths: 60 gives 0, 67 gives 1, 66
            // gives 6 and 71 gives 5. Dividing by 11 spreads the twelve places over 0 to 1. The
            // map is then sampled from 0.45 upwards, so 66 reads it at 0.45 + 0.55 * 6 / 11 =
            // 0.75. Modes start at 2 but maps at 0, hence mode - 2.
            const auto place = (float) (((note % 12) * 7) % 12) / 11.0f;
            EXPECT_EQ (noteColourForMode (mode, note, 0, 21, 108, plain, 0xBB).getARGB(),
                       colourMapColour (mode - 2, 0.45f + 0.55f * place).getARGB());
        }
    }

    EXPECT_FLOAT_EQ (placeOnFifths (60), 0.0f);
    EXPECT_FLOAT_EQ (placeOnFifths (67), 1.0f / 11.0f);
    // F is the last place on the circle: 5 * 7 = 35, and 35 mod 12 = 11, which is 11 / 11.
    EXPECT_FLOAT_EQ (placeOnFifths (65), 1.0f);
}

TEST (KeyboardRulesTest, LitKeyFadeAndEasedAlpha)
{
    const auto red = juce::Colour (0xFFFF0000u);

    // Lit-only styles keep the alpha and scale the saturation; the others take the overlay alpha.
    EXPECT_EQ (keyColour (red, true, 0.5f, 0xBB).getARGB(), red.withMultipliedSaturation (0.5f).getARGB());
    // With the flag off, the saturation of 0.5 has no effect: red stays full and just takes the
    // alpha 0xBB.
    EXPECT_EQ (keyColour (red, false, 0.5f, 0xBB).getARGB(), 0xBBFF0000u);

    const auto faded = fadedColour (red, false);
    EXPECT_NEAR (faded.getSaturation(), 0.5f, 0.01f);
    EXPECT_NEAR (fadedColour (red, true).getSaturation(), 0.26f, 0.01f);
    EXPECT_EQ (faded.getAlpha(), 0xFF);

    struct Case
    {
        float alpha;
        juce::uint8 eased;
    };

    // The rows follow 1 - (1 - a) * (1 - a), scaled to 255: 0.5 gives 0.75, or 191, and 0.2 gives
    // 0.36, or 92. The input needs a lower clamp first, as -1 would otherwise come out as -3.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, 255 }, Case { 0.5f, 191 }, Case { 0.2f, 92 }, Case { -1.0f, 0 } })
    {
        SCOPED_TRACE (c.alpha);
        EXPECT_EQ (easedAlpha (c.alpha), c.eased);
    }
}

TEST (KeyboardRulesTest, KeyShapesOfNormalAndLitOnlyStyles)
{
    // A white C beside a black C# (right edge 26) in a keyboard 100 high, keys 20 wide.
    KeyShapeInput white;
    // The body splits at 0.7 of the height. The bottom part spans the whole key less the inset on
    // both sides, 1 to 19. The top part stops one inset short of the black key, at 11, and is 71
    // high rather than 70, so it overlaps the bottom by a pixel and no seam shows.
    white.key = { 0.0f, 0.0f, 20.0f, 100.0f };
    white.componentHeight = 100.0f;
    white.keyWidth = 20.0f;
    white.inset = 1.0f;
    white.blackAboveLeft = 12.0f;

    auto shape = keyShapeRects (white);
    EXPECT_EQ (shape.bottom, juce::Rectangle<float> (1.0f, 70.0f, 18.0f, 30.0f));
    EXPECT_EQ (shape.top, juce::Rectangle<float> (1.0f, 0.0f, 10.0f, 71.0f));

    // A D between two black keys.
    auto between = white;
    between.key = { 20.0f, 0.0f, 20.0f, 100.0f };
    between.blackBelowRight = 26.0f;
    between.blackAboveLeft = 35.0f;
    // The top is cut on both sides here: from 26 + 1 = 27 to 35 - 1 = 34, 7 wide.
    shape = keyShapeRects (between);
    EXPECT_EQ (shape.top, juce::Rectangle<float> (27.0f, 0.0f, 7.0f, 71.0f));

    // Lit-only: an inset of min(11, 14) at the top and as much at the bottom (room for the octave
    // labels), black keys 0.7 of the body between.
    auto litOnly = white;
    litOnly.litKeysOnly = true;
    // The body is 100 - 2 * 11 = 78 high, so the split comes at 11 + 54.6 = 65.6 and the bottom
    // part ends at 89.
    shape = keyShapeRects (litOnly);
    EXPECT_FLOAT_EQ (shape.top.getY(), 11.0f);
    EXPECT_FLOAT_EQ (shape.top.getHeight(), 0.7f * 78.0f + 1.0f);
    EXPECT_FLOAT_EQ (shape.bottom.getY(), 11.0f + 0.7f * 78.0f);
    EXPECT_FLOAT_EQ (shape.bottom.getBottom(), 89.0f);

    KeyShapeInput black;
    black.key = { 12.0f, 0.0f, 14.0f, 70.0f };
    black.black = true;
    black.componentHeight = 100.0f;
    black.keyWidth = 20.0f;
    // A black key is a single rectangle. It comes back unchanged as the bottom part, and the top
    // part stays empty.
    shape = keyShapeRects (black);
    EXPECT_TRUE (shape.top.isEmpty());
    EXPECT_EQ (shape.bottom, juce::Rectangle<float> (12.0f, 0.0f, 14.0f, 70.0f));

    // Crowded neighbours never give a negative width; empty keys give nothing.
    auto narrow = between;
    narrow.blackAboveLeft = 20.0f;
    // The cut would run from 27 to 19, a width of -8, and is held at 1.
    EXPECT_FLOAT_EQ (keyShapeRects (narrow).top.getWidth(), 1.0f);
    auto empty = white;
    empty.key = {};
    EXPECT_TRUE (keyShapeRects (empty).bottom.isEmpty());
    // Start again from the good key, so that the missing height alone causes the empty result.
    empty = white;
    empty.componentHeight = 0.0f;
    EXPECT_TRUE (keyShapeRects (empty).top.isEmpty());
}

// Every range from below note 0 to past the top, counted against the keys one by one.
TEST (KeyboardRulesTest, WhiteKeysOfARangeCountAsTheKeysOneByOne)
{
    // Counted rather than expected one by one, as the loops go through more than 18,000 ranges.
    int wrong = 0;

    for (int low = -40; low <= 150; ++low)
    {
        // Starting two below low takes in reversed ranges, which must count 0. Negative notes also
        // test that the remainder by 12 is brought back into range.
        for (int high = low - 2; high <= 150; ++high)
        {
            int whites = 0;

            for (int note = low; note <= high; ++note)
                whites += isBlackNote (note) ? 0 : 1;

            wrong += countWhiteKeys (low, high) != whites ? 1 : 0;
        }
    }

    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (countWhiteKeys (21, 108), 52);   // a piano's 88 keys
    // Twelve neighbouring notes hold 7 white keys wherever they start. Ending at the largest int
    // shows that the count never steps to high + 1, which would overflow.
    EXPECT_EQ (countWhiteKeys (std::numeric_limits<int>::max() - 11, std::numeric_limits<int>::max()), 7);
}

TEST (KeyboardRulesTest, WholePixelCoversHoldOnlyPixelsInside)
{
    // Left and top round up, right and bottom round down: 0.5 to 10.5 becomes 1 to 10, and 0.2 to
    // 6.1 becomes 1 to 6.
    EXPECT_EQ (wholePixelCover ({ 0.5f, 0.2f, 10.0f, 5.9f }), juce::Rectangle<int> (1, 1, 9, 5));
    EXPECT_EQ (wholePixelCover ({ 2.0f, 3.0f, 4.0f, 5.0f }), juce::Rectangle<int> (2, 3, 4, 5));
    // No whole pixel fits, and 0.7 rounds down to less than the left edge of 1, so the size is
    // held at 0. The rounded cover below splits at the corner radius: with height 20.5 and radius
    // 3 the split is at 17.5, so the upper part ends at 17 and the strip would start at 18,
    // leaving row 17 out.
    EXPECT_EQ (wholePixelCover ({ 0.2f, 0.2f, 0.5f, 0.5f }), juce::Rectangle<int> (1, 1, 0, 0));

    // Small radius: the plain cover.
    EXPECT_EQ (wholePixelCoverRounded ({ 0.0f, 0.0f, 10.0f, 20.0f }, 0.5f),
               (std::vector<juce::Rectangle<int>> { { 0, 0, 10, 20 } }));

    // Two parts that meet.
    EXPECT_EQ (wholePixelCoverRounded ({ 0.0f, 0.0f, 10.0f, 20.0f }, 3.0f),
               (std::vector<juce::Rectangle<int>> { { 0, 0, 10, 17 }, { 3, 17, 4, 3 } }));

    // Rounding leaves a row between them: the strip grows up to meet the upper part.
    EXPECT_EQ (wholePixelCoverRounded ({ 0.5f, 0.0f, 10.0f, 20.5f }, 3.0f),
               (std::vector<juce::Rectangle<int>> { { 1, 0, 9, 17 }, { 4, 17, 3, 3 } }));
}

// A white key's body in its gradient, at whole and fractional display scales with its sides on
// whole pixels and between them: the direct fill gives the framework's pixels, and leaves the
// gradient as the fill for what is drawn next.
TEST (KeyboardRulesTest, AKeyInAGradientFillsAsTheFrameworkFillsIt)
{
    // One object serves all 36 combinations, so anything it keeps from one key must not change the
    // next.
    FrameworkRules::VerticalGradient rows;

    for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        for (const auto& key : { juce::Rectangle<float> (3.0f, 0.0f, 19.0f, 90.0f), juce::Rectangle<float> (22.5f, 0.0f, 18.0f, 90.0f),
                                 juce::Rectangle<float> (41.25f, 1.5f, 16.5f, 70.25f) })
        {
            for (const auto radius : { 0.0f, 3.0f, 4.5f })
            {
                SCOPED_TRACE (key.toString() + " corner " + juce::String (radius) + " at " + juce::String (scale));
                const auto gradient = juce::ColourGradient::vertical (juce::Colour (0xFFF4F4F0u), key.getY(), juce::Colour (0xFFC8C8C0u),
                                                                      key.getBottom());
                // The software image type keeps both drawings on the CPU renderer. A plain copy of
                // a juce::Image shares its pixels, hence createCopy(). At scale 2 the largest key
                // is 180 pixels high, so it fits.
                juce::Image expected (juce::Image::ARGB, 150, 200, true, juce::SoftwareImageType());
                auto actual = expected.createCopy();

                // Both targets get the same transform, background and closing strip. The key's
                // fill is the single step that differs.
                for (auto* target : { &expected, &actual })
                {
                    juce::Graphics g (*target);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.fillAll (juce::Colour (0xFF202020u));

                    if (target == &expected)
                    {
                        g.setGradientFill (gradient);
                        fillRoundedBottom (g, key, radius);
                    }
                    else
                    {
                        fillRoundedBottom (g, key, radius, gradient, rows);
                    }

                    // Drawn beside the key without setting a fill, so it shows which fill the
                    // previous call left behind.
                    g.fillRect (key.withX (key.getRight() + 1.0f).withWidth (3.0f));
                }

                int differing = 0;

                for (int y = 0; y < expected.getHeight(); ++y)
                    for (int x = 0; x < expected.getWidth(); ++x)
                        differing += expected.getPixelAt (x, y) != actual.getPixelAt (x, y) ? 1 : 0;

                EXPECT_EQ (differing, 0);
            }
        }
    }
}

TEST (KeyboardRulesTest, LabelSizeAndColour)
{
    // A zero in either of the first two arguments means there is nothing to fit, and gives size 0.
    EXPECT_FLOAT_EQ (labelFontSize (0.0f, 50.0f, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ (labelFontSize (20.0f, 0.0f, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ (labelFontSize (30.0f, 100.0f, 20.0f), 12.4f);          // key-width limit
    EXPECT_NEAR (labelFontSize (5.0f, 100.0f, 20.0f), 500.0f / 85.0f, 1e-4f); // width limit
    EXPECT_FLOAT_EQ (labelFontSize (300.0f, 10.0f, 100.0f), 22.0f);         // at most 22
    // The key-width limit is 0.62 of the key, held between 8 and 22: 62 comes down to 22 and 2.48
    // goes up to 8. The width limit can still go below that floor, as in the 500 / 85 = 5.88
    // above.
    EXPECT_FLOAT_EQ (labelFontSize (300.0f, 10.0f, 4.0f), 8.0f);            // at least 8

    const auto white = juce::Colour (0xFFFFFFFFu);
    const auto black = juce::Colour (0xFF000000u);
    // The list holds the fills under the label, and the other two arguments are the surfaces
    // beneath them. The answer is black or white for contrast, not one of the colours passed in.
    // In the last case white at alpha 0x20 over the grey 0x10 comes to about 46 of 255, still
    // dark, so the label is white.
    EXPECT_EQ (labelColour ({ juce::Colour (0xFFFFFF80u), white }, white, black), black);
    EXPECT_EQ (labelColour ({ juce::Colour (0xFF000040u), juce::Colour (0xFF200000u) }, white, black), white);

    // Translucent candidates show the backgrounds through.
    EXPECT_EQ (labelColour ({ juce::Colour (0x20FFFFFFu) }, juce::Colour (0xFF101010u), juce::Colour (0xFF000000u)), white);
    EXPECT_NEAR (perceivedBrightness (white), 1.0f, 1e-5f);
}

TEST (KeyboardRulesTest, GlideTargetsAndShiftNeighbours)
{
    struct Glide
    {
        int note;
        float bend;
        int key;
        float fraction;
    };

    for (const auto& c : { Glide { 60, 0.5f, 60, 0.5f }, Glide { 60, -0.25f, 59, 0.75f }, Glide { 60, 2.0f, 62, 0.0f },
                           Glide { 107, 3.0f, 108, 0.0f },   // past the end: pinned with fraction 0
                           Glide { 22, -5.0f, 21, 0.0f } })  // before the start: the first key
    {
        SCOPED_TRACE (juce::String (c.note) + " " + juce::String (c.bend));
        // The key is the floor of note + bend and the fraction is the rest, also when bending
        // down: 60 - 0.25 = 59.75 gives key 59 and 0.75.
        const auto t = glideTarget (c.note, c.bend, 21, 108);
        EXPECT_EQ (t.key, c.key);
        EXPECT_FLOAT_EQ (t.fraction, c.fraction);
    }

    struct Shift
    {
        float bend;
        float weight;
        int direction;
    };

    for (const auto& c : { Shift { 1.0f, 0.0f, -1 }, Shift { 1.3f, 0.6f, 1 }, Shift { -1.3f, 0.6f, -1 },
                           Shift { 0.4f, 0.8f, 1 }, Shift { 0.6f, 0.8f, -1 }, Shift { 0.005f, 0.0f, 1 } })
    {
        SCOPED_TRACE (c.bend);
        // The weight is twice what the whole-key shift leaves over. A bend of 0.6 has already
        // shifted by 1, so -0.4 remains: weight 0.8, pointing down. A rest as small as 0.005
        // counts as none.
        const auto n = shiftNeighbour (c.bend, bendShift (c.bend, 1));
        EXPECT_NEAR (n.weight, c.weight, 1e-5f);

        // Without weight no neighbour is lit, so its direction means nothing.
        if (n.weight > 0.0f)
        {
            EXPECT_EQ (n.direction, c.direction);
        }
    }
}
