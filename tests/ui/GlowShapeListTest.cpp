/*
 * Checks a list of coloured shapes three ways: as a direct look-up of the blended colour at a
 * point, as a hash of its shapes, and as a colour source it installs in glow painters. The direct
 * look-up, colourAt, serves as the reference: a list is filled, applied to a painter, and the
 * painter's source must then give exactly the same colours, sample for sample. Later tests cover
 * what painters may share or keep, such as sample grids, which must speed up the look-up without
 * changing a pixel.
 */
#include "ui/glow/GlowShapeList.h"
#include "ui/glow/SourceSampleGrid.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace
{
    const juce::Colour red (0xFFFF0000u), blue (0xFF0000FFu), green (0xFF00FF00u);

    // One FNV-1a style step that folds a whole 64-bit value at once, not byte by byte. The product
    // wraps modulo 2^64, which is well defined for unsigned types, and because the xor comes
    // before the multiplication the order of the folded values matters.
    juce::uint64 fnv (juce::uint64 h, juce::uint64 v)
    {
        return (h ^ v) * 0x100000001B3ull;
    }

    // Puts x in the upper and y in the lower 32 bits. Both go through uint32 first, so that a
    // negative y cannot spread its sign bits over x: packed (-8, 4) gives 0xFFFFFFF800000004.
    juce::uint64 packed (juce::int64 x8, juce::int64 y8)
    {
        return ((juce::uint64) (juce::uint32) x8 << 32) | (juce::uint32) y8;
    }
}

TEST (GlowShapeListTest, ColourFlagsDecideWhetherASourceIsInstalled)
{
    struct Case
    {
        const char* what;
        std::function<void (GlowShapeList&)> fill;
        bool hasColour, multiColour;
        // RGB without the alpha byte, so opaque red is 0xFF0000; an empty list reports 0.
        juce::uint32 firstColour;
    };

    const Case cases[] {
        { "empty", [] (GlowShapeList&) {}, false, false, 0 },
        { "one colour", [] (GlowShapeList& l) { l.add ({ 0, 0, 10, 10 }, red); l.add ({ 20, 0, 10, 10 }, red); }, true, false, 0xFF0000 },
        { "alpha alone differs", [] (GlowShapeList& l) { l.add ({ 0, 0, 10, 10 }, red); l.add ({ 20, 0, 10, 10 }, red.withAlpha (0.5f)); }, true, false, 0xFF0000 },
        { "two colours", [] (GlowShapeList& l) { l.add ({ 0, 0, 10, 10 }, red); l.add ({ 20, 0, 10, 10 }, blue); }, true, true, 0xFF0000 },
        { "a line ending in another colour", [] (GlowShapeList& l) { l.addLine ({ 0, 0 }, { 10, 0 }, red, blue, 2.0f); }, true, true, 0xFF0000 },
        { "a noted colour", [] (GlowShapeList& l) { l.add ({ 0, 0, 10, 10 }, red); l.noteColour (green); }, true, true, 0xFF0000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GlowShapeList list (10.0f);
        c.fill (list);
        EXPECT_EQ (list.hasAnyColour(), c.hasColour);
        EXPECT_EQ (list.isMultiColour(), c.multiColour);
        EXPECT_EQ (list.getFirstColour(), c.firstColour);

        // The painter starts with a foreign source under hash 5. An empty or single-coloured list
        // must therefore actively remove it and bring the hash back to 0; a fresh painter would
        // pass even if applyTo did nothing.
        GlowPainter painter (3);
        painter.setShapeSource ([] (juce::Point<float>) { return juce::Colours::white; }, 5);
        list.applyTo (painter);
        EXPECT_EQ (painter.hasShapeSource(), c.multiColour);
        EXPECT_EQ (painter.getShapeHash(), c.multiColour ? list.getSourceKey() : 0u);

        // By convention a single-coloured list glows in its colour, anything else in the accent.
        EXPECT_EQ (list.glowColour(), c.hasColour && ! c.multiColour ? juce::Colour (0xFFFF0000u) : ThemePalette::accent);
    }
}

TEST (GlowShapeListTest, HashFoldsColoursAndPositionsAtAnEighthOfAPixel)
{
    // The hash is still the bare seed although a radius was given, so the radius is no part of
    // getHash. The source key does depend on it, as the test with the chords shows further down.
    GlowShapeList list (8.0f);
    EXPECT_EQ (list.getHash(), GlowShapeList::hashSeed);

    // The alpha 0x80 is dropped before folding. The rectangle goes in as two corners, not as
    // position and size: (1, 2) becomes (8, 16), and the far corner (1 + 3, 2 + 4) = (4, 6)
    // becomes (32, 48).
    list.add ({ 1.0f, 2.0f, 3.0f, 4.0f }, juce::Colour (0x80123456u));
    auto expected = fnv (GlowShapeList::hashSeed, 0x123456);
    expected = fnv (expected, packed (8, 16));
    expected = fnv (expected, packed (32, 48));
    EXPECT_EQ (list.getHash(), expected);

    // A line folds both colours first, then both ends, then its radius as a plain number: 1.5 * 8
    // = 12. Changing this order changes the hash.
    list.addLine ({ -1.0f, 0.5f }, { 2.0f, 3.0f }, red, blue, 1.5f);
    expected = fnv (expected, 0xFF0000);
    expected = fnv (expected, 0x0000FF);
    expected = fnv (expected, packed (-8, 4));
    expected = fnv (expected, packed (16, 24));
    expected = fnv (expected, 12);
    EXPECT_EQ (list.getHash(), expected);

    // The jitter moves one rectangle in x and the other in y, so both axes are covered. Swapping
    // changes just the order of adding: each rectangle keeps its own colour.
    auto build = [] (float jitter, bool swapped)
    {
        GlowShapeList l (8.0f);
        const juce::Rectangle<float> a (10.0f + jitter, 10.0f, 20.0f, 20.0f), b (40.0f, 10.0f + jitter, 20.0f, 20.0f);
        l.add (swapped ? b : a, swapped ? blue : red);
        l.add (swapped ? a : b, swapped ? red : blue);
        return l.getHash();
    };

    EXPECT_EQ (build (0.0f, false), build (0.0f, false));
    EXPECT_EQ (build (0.0f, false), build (0.03f, false));   // below 1/16 pixel: the same key
    // 10.25 * 8 = 82 against 80, whereas 10.03 * 8 = 80.24 still rounds to 80.
    EXPECT_NE (build (0.0f, false), build (0.25f, false));
    EXPECT_NE (build (0.0f, false), build (0.0f, true));     // order counts
}

TEST (GlowShapeListTest, ColoursBlendByDistance)
{
    GlowShapeList list (10.0f);
    list.add ({ 0.0f, 0.0f, 20.0f, 20.0f }, red);
    list.add ({ 40.0f, 0.0f, 20.0f, 20.0f }, blue);

    // Half-way between two cells of the same size: an even blend.
    const auto middle = list.colourAt ({ 30.0f, 10.0f });
    EXPECT_EQ (middle.getAlpha(), 255);
    EXPECT_NEAR (middle.getRed(), 128, 1);
    EXPECT_NEAR (middle.getBlue(), 128, 1);
    EXPECT_EQ (middle.getGreen(), 0);

    // Inside a cell the nearer colour dominates: the other is 20 px further, exp (-20 / 1.5).
    EXPECT_EQ (list.colourAt ({ 10.0f, 10.0f }), red);
    EXPECT_EQ (list.colourAt ({ 50.0f, 10.0f }), blue);

    // Closer to red by 1.5 px (one falloff): weights 1 and 1/e.
    const auto nearer = list.colourAt ({ 29.25f, 10.0f });
    EXPECT_NEAR (nearer.getFloatRed(), 1.0f / (1.0f + std::exp (-1.0f)), 0.01f);
}

TEST (GlowShapeListTest, LinesBlendAlongTheirLengthAndDiscsHaveARadius)
{
    // With a single shape in the list the weights cancel out, so the distance from the line has no
    // effect on the colour; what counts is the position t along it, held between 0 and 1.
    GlowShapeList list (10.0f);
    list.addLine ({ 0.0f, 0.0f }, { 100.0f, 0.0f }, red, blue, 2.0f);

    EXPECT_EQ (list.colourAt ({ -50.0f, 0.0f }), red);   // beyond the start: t = 0
    EXPECT_EQ (list.colourAt ({ 150.0f, 30.0f }), blue); // beyond the end: t = 1
    // Five pixels off the line, but at t = 0.5, hence an even mix of the two end colours.
    const auto middle = list.colourAt ({ 50.0f, 5.0f });
    EXPECT_NEAR (middle.getRed(), 128, 1);
    EXPECT_NEAR (middle.getBlue(), 127, 1);

    // A disc of radius 5 against a red cell 20 px away from the point: the disc wins inside it.
    GlowShapeList discs (10.0f);
    // A line whose two ends coincide stands for a disc. It has no length to divide by when t is
    // worked out, yet must still give a proper colour.
    discs.addLine ({ 50.0f, 50.0f }, { 50.0f, 50.0f }, green, green, 5.0f);
    discs.add ({ 0.0f, 40.0f, 26.0f, 20.0f }, red);
    EXPECT_EQ (discs.colourAt ({ 53.0f, 50.0f }), green);
    EXPECT_TRUE (discs.isMultiColour());
}

TEST (GlowShapeListTest, OnlyTheFirstSixtyFourShapesCount)
{
    // The red cells lie 1000 px or more away and the blue one is added last, right at the point
    // asked. Blue would win by distance, so a red answer can only mean that it was not considered.
    auto build = [] (int redShapes)
    {
        GlowShapeList list (10.0f);

        for (int i = 0; i < redShapes; ++i)
            list.add ({ 1000.0f + (float) i * 30.0f, 0.0f, 10.0f, 10.0f }, red);

        list.add ({ 0.0f, 0.0f, 10.0f, 10.0f }, blue); // right at the point asked
        return list;
    };

    EXPECT_EQ (build (63).colourAt ({ 5.0f, 5.0f }), blue);
    // With 63 red cells blue is the 64th shape and counts; with 64 it is the 65th and is left out
    // of the look-up.
    EXPECT_EQ (build (64).colourAt ({ 5.0f, 5.0f }), red);

    // The installed source carries the same limit.
    GlowPainter painter (3);
    build (64).applyTo (painter);
    // The blue cell beyond the limit still makes the list multi-coloured, so a source is installed
    // even though the look-up finds nothing but red.
    ASSERT_TRUE (painter.hasShapeSource());
    juce::Image image (juce::Image::ARGB, 8, 8, false, juce::SoftwareImageType());
    // The image was created without clearing, so its pixels are undefined until now. Starting from
    // opaque white, a red pixel can only come from the recolouring.
    image.clear (image.getBounds(), juce::Colours::white);
    GlowPainter::recolourFromSource (image, [&] (juce::Point<float> p) { return build (64).colourAt (p); }, {}, 1.0f);
    EXPECT_EQ (image.getPixelAt (0, 0), red);
}

TEST (GlowShapeListTest, TheInstalledSourceGivesTheColoursOfTheDirectLookUpEverywhere)
{
    struct Case
    {
        const char* what;
        float radius;
        std::function<void (GlowShapeList&)> fill;
    };

    const Case cases[] {
        { "a row of cells", 14.0f, [] (GlowShapeList& l)
          {
              // Two rows of eight cells with gaps of 13 px across and 15 px down, each a sixteenth
              // of the colour circle further on.
              for (int i = 0; i < 16; ++i)
                  l.add ({ 10.0f + (float) (i % 8) * 73.0f, 30.0f + (float) (i / 8) * 75.0f, 60.0f, 60.0f },
                         juce::Colour::fromHSV ((float) i / 16.0f, 0.85f, 1.0f, 1.0f));
          } },
        { "keys side by side", 20.0f, [] (GlowShapeList& l)
          {
              // Each key is 23 px wide and starts where the last one ended, so the colours change
              // at shared edges with no gap between.
              for (int i = 0; i < 7; ++i)
                  l.add ({ (float) i * 23.0f, 0.0f, 23.0f, 160.0f }, i % 2 == 0 ? red : blue);
          } },
        { "lines, discs and a rectangle", 6.0f, [] (GlowShapeList& l)
          {
              l.addLine ({ 0.0f, 0.0f }, { 120.0f, 40.0f }, red, blue, 3.0f);
              l.addLine ({ 60.0f, 60.0f }, { 60.0f, 60.0f }, green, green, 8.0f);
              l.addLine ({ -30.0f, 90.0f }, { 10.0f, -20.0f }, blue, green, 0.0f);
              l.add ({ 90.0f, 70.0f, 0.5f, 30.0f }, red);
          } },
        { "a tiny radius", 0.5f, [] (GlowShapeList& l)
          {
              l.add ({ 0.0f, 0.0f, 10.0f, 10.0f }, red);
              l.add ({ 13.0f, 0.0f, 10.0f, 10.0f }, blue);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GlowShapeList list (c.radius);
        c.fill (list);
        GlowPainter painter (3);
        list.applyTo (painter);
        ASSERT_TRUE (painter.hasShapeSource());
        const auto& source = painter.getShapeSource();
        // Differences are counted and checked once, since a pass takes about 130,000 samples and
        // an expectation for each could flood the output. The comparison is exact: a source that
        // merely comes close fails.
        int differing = 0;

        // Twice over, so that the second pass meets every tile already known.
        for (int pass = 0; pass < 2; ++pass)
            for (auto y = -100.0f; y < 260.0f; y += 1.7f)
                for (auto x = -100.0f; x < 700.0f; x += 1.3f)
                    differing += source ({ x, y }) != list.colourAt ({ x, y }) ? 1 : 0;

        EXPECT_EQ (differing, 0);

        // Coordinates that do not suit a tile index: at 3.0e7 neighbouring floats are 2 px apart,
        // and converting NaN to an integer is undefined in C++. The source must still agree with
        // the direct look-up there.
        for (const auto far : { juce::Point<float> (3.0e7f, 5.0f), juce::Point<float> (std::numeric_limits<float>::quiet_NaN(), 1.0f),
                                juce::Point<float> (-1.0e5f, -1.0e5f) })
            EXPECT_EQ (source (far), list.colourAt (far));
    }
}

TEST (GlowShapeListTest, PaintersGivenTheSameShapesInTurnColourAsEachWouldAlone)
{
    // The layers of one glow are given one list in turn and ask at the same points; a list of
    // the same shapes at another radius, or of other shapes, answers for itself.
    const auto fill = [] (GlowShapeList& l, float shift)
    {
        // The shift moves one corner, and with it the first line's start and the first disc. The
        // other two shapes stay identical, so the moved list differs from the first in part only.
        l.addLine ({ 20.0f + shift, 10.0f }, { 140.0f, 90.0f }, red, blue, 0.0f);
        l.addLine ({ 140.0f, 90.0f }, { 30.0f, 120.0f }, blue, green, 0.0f);
        l.addLine ({ 20.0f + shift, 10.0f }, { 20.0f + shift, 10.0f }, red, red, 9.0f);
        l.addLine ({ 140.0f, 90.0f }, { 140.0f, 90.0f }, blue, blue, 9.0f);
    };

    struct Case
    {
        const char* what;
        float secondRadius, secondShift;
    };

    const Case cases[] { { "the same list again", 12.0f, 0.0f }, { "another radius", 30.0f, 0.0f }, { "moved shapes", 12.0f, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GlowShapeList first (12.0f), second (c.secondRadius);
        fill (first, 0.0f);
        fill (second, c.secondShift);

        GlowPainter a (1), b (1);
        // Both lists are applied before either source is asked, so the two sources exist side by
        // side and anything one learns could reach the other.
        first.applyTo (a);
        second.applyTo (b);
        ASSERT_TRUE (a.hasShapeSource() && b.hasShapeSource());
        int differing = 0;

        // The first painter asks everywhere, the second at the same points and between them.
        for (auto y = -40.0f; y < 200.0f; y += 2.5f)
            for (auto x = -40.0f; x < 220.0f; x += 2.5f)
                differing += a.getShapeSource() ({ x, y }) != first.colourAt ({ x, y }) ? 1 : 0;

        // Half the step of the first loop, so every second position in each direction was already
        // asked of the first painter. Steps of 2.5 and 1.25 are exact in binary, which makes the
        // repeated coordinates bit for bit the same.
        for (auto y = -40.0f; y < 200.0f; y += 1.25f)
            for (auto x = -40.0f; x < 220.0f; x += 1.25f)
                differing += b.getShapeSource() ({ x, y }) != second.colourAt ({ x, y }) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

// A chord played again, after others, finds the source that learnt its colours (its sample
// grid with them); the same shapes at another radius do not, and only the last few are kept.
TEST (GlowShapeListTest, APainterGivenShapesAgainTakesBackTheSourceItWasGivenForThem)
{
    // Two cells placed by the root, the second four steps on and wrapping at twelve: root 0 puts
    // them at x = 10 and 90, root 8 at 170 and 10. Different roots therefore give different shapes
    // and keys.
    const auto chord = [] (int root, float radius)
    {
        GlowShapeList l (radius);
        l.add ({ 10.0f + 20.0f * (float) root, 10.0f, 12.0f, 12.0f }, red);
        l.add ({ 10.0f + 20.0f * (float) ((root + 4) % 12), 40.0f, 12.0f, 12.0f }, blue);
        return l;
    };

    // std::function::target yields null unless the stored callable is of exactly the type named,
    // so a painter with no source, or with another kind of callable, gives a null grid here.
    const auto gridOf = [] (const GlowPainter& painter)
    {
        const auto* source = painter.getShapeSource().target<SourceSampleGrid::Source>();
        return source != nullptr ? source->grid : nullptr;
    };

    GlowPainter painter (1);
    chord (0, 12.0f).applyTo (painter);
    // Held weakly so that the test itself does not keep the grid alive; otherwise the expiry check
    // at the end could never succeed.
    const std::weak_ptr<SourceSampleGrid> first = gridOf (painter);
    ASSERT_FALSE (first.expired());

    for (const auto root : { 5, 7, 0 })
        chord (root, 12.0f).applyTo (painter);

    // Comparing pointers shows that it is the very same grid after roots 5 and 7 came between, not
    // a new one with equal contents.
    EXPECT_EQ (gridOf (painter), first.lock());
    EXPECT_EQ (painter.getShapeHash(), chord (0, 12.0f).getSourceKey());

    // The colours of the source taken back are those of the shapes.
    const auto list = chord (0, 12.0f);

    // The height of 30 lies between the red row (10 to 22) and the blue row (40 to 52), so both
    // colours take part in the samples.
    for (auto x = 0.0f; x < 260.0f; x += 7.0f)
        EXPECT_EQ (painter.getShapeSource() ({ x, 30.0f }), list.colourAt ({ x, 30.0f }));

    chord (0, 20.0f).applyTo (painter);
    EXPECT_NE (gridOf (painter), first.lock());
    EXPECT_NE (painter.getShapeHash(), chord (0, 12.0f).getSourceKey());

    // Many chords later the first is gone: what is kept stays bounded.
    for (int root = 1; root < 12; ++root)
        chord (root, 12.0f).applyTo (painter);

    // Roots 1 to 11 bring eleven further lists. Expiry means that no owner is left at all, in the
    // painter or elsewhere.
    EXPECT_TRUE (first.expired());
}

TEST (GlowShapeListTest, EmptyListAndDegenerateInput)
{
    GlowShapeList empty (10.0f);
    EXPECT_EQ (empty.colourAt ({ 1.0f, 1.0f }), juce::Colour (0xFF000000u));

    GlowShapeList zeroRadius (0.0f);
    zeroRadius.add ({ 0.0f, 0.0f, 10.0f, 10.0f }, red);
    zeroRadius.add ({ 20.0f, 0.0f, 10.0f, 10.0f }, blue);
    // Half-way between the cells with no radius to blend over. Just the opaque alpha is required
    // here, as for the NaN point below; which colour comes out is left open.
    EXPECT_EQ (zeroRadius.colourAt ({ 15.0f, 5.0f }).getAlpha(), 255);

    const auto nanPoint = zeroRadius.colourAt ({ std::numeric_limits<float>::quiet_NaN(), 0.0f });
    EXPECT_EQ (nanPoint.getAlpha(), 255);
}

TEST (GlowShapeListTest, PaintersSharingTheSamplesOfOneListPaintAsPaintersAskingTheSourceAlone)
{
    // The circle of fifths' two glows: a polygon's sides stroked, then discs at its corners, one
    // list for both, in one area, at every scale and at a place between physical pixels.
    const juce::Point<float> corners[] { { 60.0f, 20.0f }, { 150.0f, 70.0f }, { 110.0f, 160.0f }, { 35.0f, 120.0f } };
    const juce::Colour colours[] { red, blue, green, juce::Colour (0xFFFFA040u) };
    GlowShapeList list (12.0f);
    juce::Path sides, discs;

    for (size_t i = 0; i < 4; ++i)
    {
        // The disc in the list matches the ellipse drawn: radius 12 about the corner, so a box 24
        // px wide starting 12 px up and left of it.
        list.addLine (corners[i], corners[i], colours[i], colours[i], 12.0f);
        discs.addEllipse (corners[i].x - 12.0f, corners[i].y - 12.0f, 24.0f, 24.0f);
    }

    for (size_t i = 0; i < 4; ++i)
    {
        // The modulo closes the polygon: corner 3 joins back to corner 0.
        const auto next = (i + 1) % 4;
        list.addLine (corners[i], corners[next], colours[i], colours[next], 0.0f);
        sides.startNewSubPath (corners[i]);
        sides.lineTo (corners[next]);
    }

    struct Place
    {
        float scale;
        juce::Point<float> at;
    };

    // The offset is scaled too, so (7, 5) lands on whole pixels at scales 1 and 2, on (10.5, 7.5)
    // at 1.5, and (3.5, 2.25) lands on (5.25, 3.375).
    const Place places[] { { 1.0f, { 7.0f, 5.0f } }, { 2.0f, { 7.0f, 5.0f } }, { 1.5f, { 7.0f, 5.0f } }, { 1.5f, { 3.5f, 2.25f } } };

    for (const auto& place : places)
    {
        SCOPED_TRACE (juce::String (place.scale) + " at " + place.at.toString());
        juce::Image pictures[2];

        for (int shared = 0; shared < 2; ++shared)
        {
            GlowPainter line (1), dot (1);
            list.applyTo (line);
            list.applyTo (dot);

            // The lambda holds its own copy of the source, because setting it replaces the one in
            // the painter. Being another callable type, it no longer shows up as a
            // SourceSampleGrid::Source, while colours and hash stay the same.
            if (shared == 0)
            {
                // The same look-up, each painter asking it for every sample itself.
                for (auto* painter : { &line, &dot })
                    painter->setShapeSource ([source = painter->getShapeSource()] (juce::Point<float> p) { return source (p); },
                                             painter->getShapeHash());
            }

            auto& image = pictures[shared];
            // Cleared to transparent, so that any pixel with alpha above 0 was painted by one of
            // the glows.
            image = juce::Image (juce::Image::ARGB, juce::roundToInt (200.0f * place.scale), juce::roundToInt (190.0f * place.scale),
                                 true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (place.at).scaled (place.scale));
            line.setArea ({ 0, 0, 190, 180 }, 10);
            line.glowPathUnit (g, sides, juce::Colours::white, 10.0f, juce::PathStrokeType (2.0f));
            dot.setArea ({ 0, 0, 190, 180 }, 16);
            dot.glowPathUnit (g, discs, juce::Colours::white, 24.0f);
        }

        int visible = 0, differing = 0;

        for (int y = 0; y < pictures[0].getHeight(); ++y)
        {
            for (int x = 0; x < pictures[0].getWidth(); ++x)
            {
                visible += pictures[0].getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
                differing += pictures[0].getPixelAt (x, y) != pictures[1].getPixelAt (x, y) ? 1 : 0;
            }
        }

        // Two blank pictures would also be equal; this makes sure that there was something to
        // compare.
        EXPECT_GT (visible, 1000);
        EXPECT_EQ (differing, 0);
    }
}
