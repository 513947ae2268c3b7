/*
 * Checks an accent that is either one plain colour or a gradient of stops, and the text form it is
 * stored in. Parsing drops unusable stops, clamps and sorts the rest, and falls back to a given
 * paint when nothing is left. That text is also what gets hashed and what saved gradients hold in
 * XML. The later tests cover the built-in gradients and the shared user list, which is replaced as
 * a whole.
 */
#include "ui/AccentPaint.h"

#include <gtest/gtest.h>

namespace
{
    const AccentPaint defaultPaint;

    // Gives a colour other than the default accent, so a test can tell a returned fallback from a
    // default paint.
    AccentPaint plainFallback (juce::uint32 colour)
    {
        AccentPaint p;
        p.colour = colour;
        return p;
    }

    // Gathers the positions so that count, order and values are compared in one check.
    std::vector<float> positionsOf (const AccentPaint& p)
    {
        std::vector<float> result;
        for (const auto& s : p.stops)
            result.push_back (s.position);
        return result;
    }
}

TEST (AccentPaintTest, DefaultIsTheRedAccentWithoutStops)
{
    EXPECT_EQ (defaultPaint.colour, 0xFFFF5B5Bu);
    EXPECT_TRUE (defaultPaint.stops.empty());
    EXPECT_EQ (defaultPaint.toString(), "FFFF5B5B");
}

TEST (AccentPaintTest, HexColourTexts)
{
    struct Case { const char* text; bool ok; juce::uint32 value; };
    // Six digits get full alpha and eight keep their own. Surrounding blanks are ignored, but
    // prefixes and other lengths are refused; "0x5B8CFF" has eight characters and fails on the x.
    const Case cases[] {
        { "ff5b8cff", true, 0xFF5B8CFF },
        { "FF5B8CFF", true, 0xFF5B8CFF },
        { "  FF5B8CFF \t", true, 0xFF5B8CFF },
        { "5B8CFF", true, 0xFF5B8CFF },
        { "805B8CFF", true, 0x805B8CFF },
        { "#5B8CFF", false, 0 },
        { "0x5B8CFF", false, 0 },
        { "5B8CF", false, 0 },
        { "FF5B8CFF00", false, 0 },
        { "GG5B8CFF", false, 0 },
        { "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A value no case expects, to show that a failed parse leaves the output untouched.
        juce::uint32 out = 0x12345678;
        EXPECT_EQ (parseHexColour (c.text, out), c.ok);
        EXPECT_EQ (out, c.ok ? c.value : 0x12345678u);
        EXPECT_EQ (parseAccentPaint (c.text, plainFallback (0xFF010203)).colour, c.ok ? c.value : 0xFF010203u);
    }
}

TEST (AccentPaintTest, HexStringIsEightUpperCaseDigits)
{
    EXPECT_EQ (toHexString (0xFF5B8CFF), "FF5B8CFF");
    // Leading zeros must stay, since a shorter text would be refused or read as a colour without
    // alpha.
    EXPECT_EQ (toHexString (0x00FF0000), "00FF0000");
    EXPECT_EQ (toHexString (0), "00000000");
}

TEST (AccentPaintTest, TwoStopGradientReadsAndWritesBack)
{
    const auto paint = parseAccentPaint ("0:FF0000,1:0000FF", defaultPaint);
    ASSERT_EQ (paint.stops.size(), 2u);
    EXPECT_EQ (paint.colour, 0xFFFF0000u);   // both score 1: the first stop wins
    EXPECT_EQ (paint.representativeColour(), 0xFFFF0000u);
    // Writing normalises the text: four decimals for positions and alpha always included. Reading
    // it back must therefore give the same text again.
    EXPECT_EQ (paint.toString(), "0.0000:FFFF0000,1.0000:FF0000FF");

    const auto again = parseAccentPaint (paint.toString(), defaultPaint);
    EXPECT_EQ (again.toString(), paint.toString());
}

TEST (AccentPaintTest, StopsAreClampedAndSorted)
{
    struct Case { const char* text; std::vector<float> positions; std::vector<juce::uint32> colours; };
    // Positions are limited to 0 to 1, and stops at the same position keep their written order. A
    // position that is not a number, such as "x", reads as 0, but nan and infinities drop the
    // stop. 1e39 is finite as a double yet too large for a float, so it must be clamped to 1 and
    // not be taken for infinity.
    const Case cases[] {
        { "1:FF0000FF,0:FFFF0000", { 0.0f, 1.0f }, { 0xFFFF0000, 0xFF0000FF } },
        { "-2:FFFF0000,5:FF0000FF", { 0.0f, 1.0f }, { 0xFFFF0000, 0xFF0000FF } },
        { "x:FFFF0000,1:FF0000FF", { 0.0f, 1.0f }, { 0xFFFF0000, 0xFF0000FF } },
        { "0.5:FF111111,0.5:FF222222", { 0.5f, 0.5f }, { 0xFF111111, 0xFF222222 } },
        { " 0.25 : 00FF00 ,, :FF0000, 1:nothex, 0.75:0000FF", { 0.25f, 0.75f }, { 0xFF00FF00, 0xFF0000FF } },
        { "nan:FF0000,0:00FF00,1:0000FF", { 0.0f, 1.0f }, { 0xFF00FF00, 0xFF0000FF } },
        { "inf:FF0000,0:00FF00,1:0000FF", { 0.0f, 1.0f }, { 0xFF00FF00, 0xFF0000FF } },
        { "-inf:FF0000,0:00FF00,1:0000FF", { 0.0f, 1.0f }, { 0xFF00FF00, 0xFF0000FF } },
        { "1e39:FF0000,0:00FF00", { 0.0f, 1.0f }, { 0xFF00FF00, 0xFFFF0000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto paint = parseAccentPaint (c.text, defaultPaint);
        EXPECT_EQ (positionsOf (paint), c.positions);
        // Must stop on a mismatch, because the loop indexes the stops by the expected count.
        ASSERT_EQ (paint.stops.size(), c.colours.size());
        for (size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ (paint.stops[i].colour, c.colours[i]);
    }
}

TEST (AccentPaintTest, FewerThanTwoUsableStops)
{
    // A gradient needs two stops, so a single one turns into a plain colour and its position is
    // lost.
    const auto single = parseAccentPaint ("0.5:FF00FF00", defaultPaint);
    EXPECT_EQ (single.colour, 0xFF00FF00u);
    EXPECT_TRUE (single.stops.empty());

    // A stop with nothing before its colon, one with an unreadable colour, a piece without colon.
    const auto fallback = plainFallback (0xFF445566);
    // With no usable stop at all, the fallback's colour is returned.
    const auto none = parseAccentPaint (":FF0000,0.3:zz,hello", fallback);
    EXPECT_EQ (none.colour, 0xFF445566u);
    EXPECT_TRUE (none.stops.empty());

    // One usable stop beside one whose position is not finite is a plain colour.
    const auto oneLeft = parseAccentPaint ("nan:FF0000,0.2:00FF00", defaultPaint);
    EXPECT_EQ (oneLeft.colour, 0xFF00FF00u);
    EXPECT_TRUE (oneLeft.stops.empty());

    EXPECT_EQ (parseAccentPaint ("   ", fallback).colour, 0xFF445566u);

    // A position whose exponent overflows is not finite either.
    const auto overflowing = parseAccentPaint ("1e" + juce::String::repeatedString ("9", 300) + ":FF0000,0.2:00FF00", defaultPaint);
    EXPECT_EQ (overflowing.colour, 0xFF00FF00u);
    EXPECT_TRUE (overflowing.stops.empty());
}

TEST (AccentPaintTest, FallbackIsReturnedWhole)
{
    AccentPaint fallback;
    // The fallback is itself a gradient here, so returning only its colour would lose both stops.
    fallback.stops = { { 0.0f, 0xFF000000 }, { 1.0f, 0xFFFFFFFF } };
    const auto paint = parseAccentPaint ("not a colour", fallback);
    EXPECT_EQ (paint.stops.size(), 2u);
}

TEST (AccentPaintTest, RepresentativeColourPicksMostSaturatedAndBright)
{
    // The grey has no saturation and 400000 is fully saturated but dark, so the bright red wins
    // although it comes last.
    const auto paint = parseAccentPaint ("0:FF808080,0.5:FF400000,1:FFFF0000", defaultPaint);
    EXPECT_EQ (paint.representativeColour(), 0xFFFF0000u);

    // Without saturation brightness does not help: both greys score the same and the first is
    // taken, although the second is lighter.
    const auto greys = parseAccentPaint ("0:FF333333,1:FFEEEEEE", defaultPaint);
    EXPECT_EQ (greys.representativeColour(), 0xFF333333u);

    // The half-transparent red still beats the opaque grey, and its alpha of 80 is kept in the
    // result.
    const auto translucent = parseAccentPaint ("0:80FF0000,1:FF202020", defaultPaint);
    EXPECT_EQ (translucent.representativeColour(), 0x80FF0000u);
}

TEST (AccentPaintTest, ColourAtPosition)
{
    const auto paint = parseAccentPaint ("0.2:FFFF0000,0.8:FF0000FF", defaultPaint);
    // Outside the stops the nearest end colour holds; nothing is extrapolated.
    EXPECT_EQ (colourAtPosition (paint, -1.0f), 0xFFFF0000u);
    EXPECT_EQ (colourAtPosition (paint, 0.1f), 0xFFFF0000u);
    EXPECT_EQ (colourAtPosition (paint, 2.0f), 0xFF0000FFu);
    EXPECT_EQ (colourAtPosition (paint, 0.9f), 0xFF0000FFu);
    // 0.5 lies (0.5 - 0.2) / (0.8 - 0.2) = 0.5 of the way between the stops, so the mix is half
    // and half.
    EXPECT_EQ (colourAtPosition (paint, 0.5f),
               juce::Colour (0xFFFF0000).interpolatedWith (juce::Colour (0xFF0000FF), 0.5f).getARGB());

    // Both stops share one position, so the distance to divide by is 0; the first colour is
    // expected.
    const auto same = parseAccentPaint ("0.5:FF111111,0.5:FF222222", defaultPaint);
    EXPECT_EQ (colourAtPosition (same, 0.5f), 0xFF111111u);

    const auto plain = plainFallback (0xFF123456);
    for (auto x : { -1.0f, 0.0f, 0.5f, 3.0f })
        EXPECT_EQ (colourAtPosition (plain, x), 0xFF123456u);
}

TEST (AccentPaintTest, HashIsFnv1aOfTheText)
{
    // FNV-1a of "FFFF5B5B" computed independently.
    juce::uint32 h = 0x811C9DC5u;
    for (auto c : std::string ("FFFF5B5B"))
    {
        // FNV-1a mixes the byte in before multiplying. The cast to unsigned char stops bytes above
        // 127 from being sign-extended, and the 32-bit product is meant to wrap.
        h ^= (juce::uint32) (unsigned char) c;
        h *= 16777619u;
    }
    EXPECT_EQ (defaultPaint.hash(), h);
    // The hash covers the whole text, so the stops change it even where the representative colour
    // would not.
    EXPECT_NE (parseAccentPaint ("0:FF0000,1:0000FF", defaultPaint).hash(), h);
}

TEST (AccentPaintTest, TextHashIsFnv1a)
{
    EXPECT_EQ (textHash (""), 0x811c9dc5u);
    EXPECT_EQ (textHash ("a"), 0xe40c292cu);
}

TEST (AccentPaintTest, BuiltinGradients)
{
    const auto& list = builtinGradients();
    // Later checks index the list, so a wrong count has to end the test here.
    ASSERT_EQ (list.size(), 5u);

    const char* ids[] { "builtin.sunset", "builtin.ocean", "builtin.violet", "builtin.spectrum", "builtin.mono" };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (list[i].id, ids[i]);

    EXPECT_EQ (list[3].name, "Spectrum");
    ASSERT_EQ (list[3].stops.size(), 5u);
    // Colours are spread evenly from 0 to 1, so with five of them the second sits at 1 / 4.
    EXPECT_FLOAT_EQ (list[3].stops[1].position, 0.25f);
    EXPECT_EQ (list[3].stops[4].colour, 0xFFB45BFFu);
    // The id comes from the name, in lower case and with a hyphen for the space, so renaming a
    // gradient also changes its id.
    EXPECT_EQ (makeBuiltinGradient ("Deep Sea", { 0xFF000000, 0xFFFFFFFF }).id, "builtin.deep-sea");
    // With one colour the even spacing would divide 0 by 0, so the position has to be set to 0.
    EXPECT_FLOAT_EQ (makeBuiltinGradient ("One", { 0xFF000000 }).stops[0].position, 0.0f);
}

TEST (AccentPaintTest, SavedGradientsXml)
{
    const auto xml = juce::parseXML (
        "<Gradients>"
        "<Gradient id='a' name='First' stops='1:FF0000FF,0:FFFF0000'/>"
        "<Other id='x' stops='0:FF0000,1:00FF00'/>"
        "<Gradient id='b' stops='0:FF0000,1:00FF00'/>"
        "<Gradient name='' stops='0:FF0000,1:00FF00'/>"
        "<Gradient id='d' name='Single' stops='0.5:FF00FF00'/>"
        "</Gradients>");
    ASSERT_NE (xml, nullptr);

    const auto list = readSavedGradients (*xml);
    // Of the five elements, the one with another tag and the one with a single stop are skipped.
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].id, "a");
    EXPECT_EQ (list[0].name, "First");
    EXPECT_FLOAT_EQ (list[0].stops[0].position, 0.0f);
    // A missing name gets the default "Gradient", whereas a name that is present but empty stays
    // empty.
    EXPECT_EQ (list[1].name, "Gradient");
    EXPECT_EQ (list[2].name, "");
    // An entry without an id is given a new one, 36 characters long like a dashed UUID.
    EXPECT_EQ (list[2].id.length(), 36);

    const auto written = writeSavedGradients (list);
    EXPECT_EQ (written->getTagName(), "Gradients");
    ASSERT_EQ (written->getNumChildElements(), 3);
    // The pointer belongs to the written element and stays valid only as long as that does.
    auto* first = written->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "Gradient");
    // The stops were given in reverse and are written back sorted, with the normalised number
    // format.
    EXPECT_EQ (first->getStringAttribute ("stops"), "0.0000:FFFF0000,1.0000:FF0000FF");
    // The order of the attributes is fixed too, which keeps the stored text stable.
    EXPECT_EQ (first->getAttributeName (0), "id");
    EXPECT_EQ (first->getAttributeName (1), "name");
    EXPECT_EQ (first->getAttributeName (2), "stops");

    EXPECT_EQ (readSavedGradients (*written).size(), 3u);
}

TEST (AccentPaintTest, UserListIsReplacedWhole)
{
    setSavedGradients ({ makeBuiltinGradient ("Mine", { 0xFF000000, 0xFFFFFFFF }) });
    ASSERT_EQ (savedGradients().size(), 1u);
    EXPECT_EQ (savedGradients()[0].name, "Mine");
    // Replacing with an empty list clears it, and also keeps the entry from reaching other tests
    // through the shared list.
    setSavedGradients ({});
    EXPECT_TRUE (savedGradients().empty());
    // Each call has to make a fresh id, as entries are told apart by it.
    EXPECT_NE (newGradientId(), newGradientId());
}
