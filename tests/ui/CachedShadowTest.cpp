#include "ui/glow/CachedShadow.h"
#include "ui/render/SoftwareImageBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace
{
    juce::Path square (float x = 20.0f)
    {
        juce::Path p;
        p.addRectangle (x, 20.0f, 20.0f, 20.0f);
        return p;
    }

    juce::Image draw (CachedShadow& shadow, const juce::Path& path)
    {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        shadow.render (g, path);
        return image;
    }

    /** The sides of a chord's polygon, each a subpath of its own: lines between the chord's
        slots (of twelve round a ring of the radius about the centre), taken in turn. */
    juce::Path polygonSides (std::initializer_list<int> slots, juce::Point<float> centre, float radius)
    {
        const auto at = [&] (int slot)
        {
            const auto angle = (float) slot / 6.0f * juce::MathConstants<float>::pi;
            return centre + juce::Point<float> (radius * std::cos (angle), radius * std::sin (angle));
        };

        juce::Path p;
        const std::vector<int> corners (slots);

        for (size_t k = 0; k < corners.size(); ++k)
        {
            p.startNewSubPath (at (corners[k]));
            p.lineTo (at (corners[(k + 1) % corners.size()]));
        }

        return p;
    }

    /** Draws every chord's shape once, then three rounds more: the shadow's blur count after
        the first round and after the last. */
    std::pair<int, int> blursOverRounds (const CachedShadow& shadow, const std::vector<juce::Path>& shapes,
                                         const std::function<void (const juce::Path&)>& frame)
    {
        for (const auto& shape : shapes)
            frame (shape);

        const auto afterFirstRound = shadow.getBlurCount();

        for (int round = 0; round < 3; ++round)
            for (const auto& shape : shapes)
                frame (shape);

        return { afterFirstRound, shadow.getBlurCount() };
    }
}

TEST (CachedShadowTest, BlursOncePerLayerAndReusesTheMask)
{
    CachedShadow shadow { { juce::Colours::black, 6, {}, 0 }, { juce::Colours::red, 3, { 2, 2 }, 1 } };
    EXPECT_EQ (shadow.getNumLayers(), 2);

    draw (shadow, square());
    EXPECT_EQ (shadow.getBlurCount(), 2);

    draw (shadow, square());
    shadow.setColour (0, juce::Colours::blue);
    shadow.setOffset (1, { 5, 0 });
    draw (shadow, square());
    EXPECT_EQ (shadow.getBlurCount(), 2);   // recolouring and moving need no new blur

    shadow.setRadius (0, 6);
    draw (shadow, square());
    EXPECT_EQ (shadow.getBlurCount(), 2);   // same radius: nothing to do

    shadow.setRadius (0, 8);
    draw (shadow, square());
    EXPECT_EQ (shadow.getBlurCount(), 3);   // only the changed layer

    shadow.setSpread (1, 3);
    draw (shadow, square());
    EXPECT_EQ (shadow.getBlurCount(), 4);

    draw (shadow, square (22.0f));
    EXPECT_EQ (shadow.getBlurCount(), 4);   // the same shape moved by whole pixels keeps its blur

    draw (shadow, square (22.5f));
    EXPECT_EQ (shadow.getBlurCount(), 6);   // half a pixel over it is another shape: every layer blurs

    juce::Image image (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (image);
    shadow.render (g, square (22.0f), juce::PathStrokeType (2.0f));
    EXPECT_EQ (shadow.getBlurCount(), 8);   // stroked is a different shape
}

TEST (CachedShadowTest, SeparateShapesBlurOnceEachAndAddUp)
{
    // Keys of a chord: shapes apart from each other, lit in changing sets.
    const auto keys = [] (std::initializer_list<float> lefts, float width = 10.0f)
    {
        juce::Path p;

        for (auto x : lefts)
            p.addRoundedRectangle (x, 30.0f, width, 24.0f, 3.0f);

        return p;
    };

    CachedShadow shadow { { juce::Colours::black, 6, {}, 0 } };
    const auto both = draw (shadow, keys ({ 8.0f, 50.0f }));
    EXPECT_EQ (shadow.getBlurCount(), 1);   // the two keys have the same shape

    // Each key alone, blurred on its own, adds up to the pair.
    CachedShadow left { { juce::Colours::black, 6, {}, 0 } }, right { { juce::Colours::black, 6, {}, 0 } };
    const auto leftAlone = draw (left, keys ({ 8.0f }));
    const auto rightAlone = draw (right, keys ({ 50.0f }));
    int worst = 0;

    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            worst = juce::jmax (worst, std::abs ((int) both.getPixelAt (x, y).getAlpha()
                                                 - (int) leftAlone.getPixelAt (x, y).getAlpha() - (int) rightAlone.getPixelAt (x, y).getAlpha()));

    EXPECT_LE (worst, 2);
    EXPECT_GT (both.getPixelAt (13, 42).getAlpha(), 150);
    EXPECT_GT (both.getPixelAt (55, 42).getAlpha(), 150);

    draw (shadow, keys ({ 29.0f }));
    draw (shadow, keys ({ 8.0f, 29.0f, 64.0f }));
    EXPECT_EQ (shadow.getBlurCount(), 1);   // other keys of the same shape: nothing to blur

    draw (shadow, keys ({ 8.0f, 40.0f }, 14.0f));
    EXPECT_EQ (shadow.getBlurCount(), 2);   // a wider key is blurred once for both

    // Shapes that overlap (or one inside another) are blurred whole, as one.
    juce::Path ring;
    ring.addEllipse (10.0f, 10.0f, 50.0f, 50.0f);
    ring.addEllipse (25.0f, 25.0f, 20.0f, 20.0f);
    ring.setUsingNonZeroWinding (false);
    const auto hole = draw (shadow, ring);
    EXPECT_EQ (shadow.getBlurCount(), 3);
    EXPECT_LT (hole.getPixelAt (35, 35).getAlpha(), hole.getPixelAt (35, 16).getAlpha());
}

// A painter made for a new set of shapes starts with the blurs the one before it keeps: the
// shapes they share are not blurred again, anything else is.
TEST (CachedShadowTest, SharedBlursServeTheSameShapesAndNothingElse)
{
    const auto layers = [] { return CachedShadow { { juce::Colours::black, 6, {}, 0 }, { juce::Colours::red, 3, { 2, 2 }, 1 } }; };
    const auto twoSquares = [] (float left, float right)
    {
        auto p = square (left);
        p.addPath (square (right));
        return p;
    };

    CachedShadow before = layers();
    draw (before, twoSquares (2.0f, 50.0f));
    ASSERT_EQ (before.getBlurCount(), 2);   // one shape, once per layer

    struct Case
    {
        const char* what;
        std::function<void (CachedShadow&)> change;
        int blurs;
    };

    const Case cases[] {
        { "the same shape elsewhere", [] (CachedShadow&) {}, 0 },
        { "one layer wider", [] (CachedShadow& s) { s.setRadius (0, 8); }, 1 },
        { "one layer spread", [] (CachedShadow& s) { s.setSpread (1, 2); }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CachedShadow after = layers();
        after.shareKeptBlurs (before);
        c.change (after);
        const auto shared = draw (after, square (30.0f));
        EXPECT_EQ (after.getBlurCount(), c.blurs);

        CachedShadow fresh = layers();
        c.change (fresh);
        const auto drawnAnew = draw (fresh, square (30.0f));

        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ (shared.getPixelAt (x, y).getARGB(), drawnAnew.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }

    // At another scale, or for another shape, the shared blurs do not serve.
    CachedShadow scaled = layers();
    scaled.shareKeptBlurs (before);
    juce::Image image (juce::Image::ARGB, 160, 160, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    scaled.render (g, square (30.0f));
    EXPECT_EQ (scaled.getBlurCount(), 2);

    CachedShadow moved = layers();
    moved.shareKeptBlurs (before);
    draw (moved, square (30.5f));
    EXPECT_EQ (moved.getBlurCount(), 2);

    // A shadow that drew already keeps its own.
    CachedShadow drawn = layers();
    draw (drawn, square (30.5f));
    drawn.shareKeptBlurs (before);
    draw (drawn, square (30.0f));
    EXPECT_EQ (drawn.getBlurCount(), 4);
}

TEST (CachedShadowTest, ShadowIsSoftAndTakesTheLayerColour)
{
    CachedShadow shadow { { juce::Colour (0xFF0000FFu), 8, { 0, 0 }, 0 } };
    const auto image = draw (shadow, square());

    const auto centre = image.getPixelAt (30, 30);
    EXPECT_GT (centre.getAlpha(), 200);
    EXPECT_EQ (centre.getBlue(), 255);
    EXPECT_EQ (centre.getRed(), 0);

    const auto edge = image.getPixelAt (20, 30).getAlpha();
    const auto outside = image.getPixelAt (15, 30).getAlpha();
    const auto far = image.getPixelAt (2, 30).getAlpha();
    EXPECT_LT (edge, centre.getAlpha());
    EXPECT_GT (outside, 0);
    EXPECT_LT (outside, edge);
    EXPECT_EQ (far, 0);

    shadow.setColour (0, juce::Colour (0xFFFF0000u));
    const auto red = draw (shadow, square());
    EXPECT_EQ (red.getPixelAt (30, 30).getRed(), 255);
    EXPECT_EQ (red.getPixelAt (15, 30).getAlpha(), outside);
}

TEST (CachedShadowTest, OffsetMovesTheShadowAndExtraLayersAreIgnored)
{
    CachedShadow shadow { { juce::Colours::black, 1, { 10, 0 }, 0 }, { juce::Colours::transparentBlack, 1, {}, 0 },
                          { juce::Colours::transparentBlack, 1, {}, 0 }, { juce::Colours::black, 1, {}, 0 } };
    EXPECT_EQ (shadow.getNumLayers(), 3);

    const auto image = draw (shadow, square());
    EXPECT_EQ (image.getPixelAt (22, 30).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (45, 30).getAlpha(), 200);

    CachedShadow empty;
    draw (empty, square());
    EXPECT_EQ (empty.getBlurCount(), 0);
}

TEST (CachedShadowTest, CompositingIntoAnImageMatchesDrawingThroughGraphics)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        CachedShadow shadow { { juce::Colour (0x80FF0000u), 6, { 3, 2 }, 0 }, { juce::Colour (0xC00000FFu), 2, {}, 1 } };
        const auto size = juce::roundToInt (80.0f * scale);

        juce::Image drawn (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (scale));
            shadow.render (g, square());
        }

        // The same layers composited straight into an image, once in place and once moved.
        juce::Image composited (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        shadow.renderInto (composited, square(), std::nullopt, scale, {});
        juce::Image moved (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        shadow.renderInto (moved, square(), std::nullopt, scale, { -7, 4 });
        EXPECT_EQ (shadow.getBlurCount(), 2); // one blur per layer serves both ways

        // Into an image with a part to clear first (here one holding an earlier glow there, and
        // one wider than the layers reach) the first layer is written rather than blended: the
        // same pixels as into a clear image, the part beyond the layers cleared.
        for (const auto& part : { juce::Rectangle<int> (3, 5, size / 2, size - 9), juce::Rectangle<int> (0, 0, size, size) })
        {
            juce::Image reused (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
            reused.clear (part, juce::Colour (0xC0406080u));
            shadow.renderInto (reused, square(), std::nullopt, scale, {}, part);

            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    ASSERT_EQ (reused.getPixelAt (x, y).getARGB(), composited.getPixelAt (x, y).getARGB()) << x << ", " << y;
        }

        int worst = 0;

        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto a = drawn.getPixelAt (x, y).getPixelARGB();
                const auto b = composited.getPixelAt (x, y).getPixelARGB();
                worst = juce::jmax (worst, std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                                    std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getBlue() - (int) b.getBlue()));

                if (x >= 7 && y + 4 < size)
                {
                    ASSERT_EQ (moved.getPixelAt (x - 7, y + 4).getARGB(), composited.getPixelAt (x, y).getARGB());
                }
            }
        }

        EXPECT_LE (worst, 2);
        EXPECT_GT (composited.getPixelAt (juce::roundToInt (30 * scale), juce::roundToInt (30 * scale)).getAlpha(), 150);
    }

    // Nothing happens outside an ARGB image or for an empty path.
    CachedShadow shadow { { juce::Colours::black, 4, {}, 0 } };
    juce::Image rgb (juce::Image::RGB, 20, 20, true, juce::SoftwareImageType());
    shadow.renderInto (rgb, square (0.0f), std::nullopt, 1.0f, {});
    juce::Image argb (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    shadow.renderInto (argb, juce::Path(), std::nullopt, 1.0f, {});
    EXPECT_EQ (argb.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (shadow.getBlurCount(), 0);
}

TEST (CachedShadowTest, ShapesPlayedInTurnAreBlurredOnlyTheFirstTime)
{
    // Three discs out of twelve on a ring (at positions between whole pixels), a new set every
    // frame, the sets coming round again: once each disc was seen, frames blur nothing.
    const auto discs = [] (std::initializer_list<int> slots)
    {
        juce::Path p;

        for (auto slot : slots)
        {
            const auto angle = (float) slot / 6.0f * juce::MathConstants<float>::pi;
            p.addEllipse (100.0f + 70.0f * std::cos (angle) - 9.0f, 100.0f + 70.0f * std::sin (angle) - 9.0f, 18.0f, 18.0f);
        }

        return p;
    };

    const std::initializer_list<int> chords[] { { 0, 4, 1 }, { 2, 6, 3 }, { 4, 8, 5 }, { 11, 3, 0 }, { 1, 5, 2 }, { 3, 7, 4 }, { 5, 9, 6 } };
    CachedShadow shadow { { juce::Colours::black, 12, {}, 0 }, { juce::Colours::black, 5, {}, 0 } };
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    std::vector<juce::Path> discSets;

    for (const auto& chord : chords)
        discSets.push_back (discs (chord));

    const auto [afterFirstRound, atTheEnd] = blursOverRounds (shadow, discSets, [&] (const juce::Path& path)
    {
        juce::Graphics g (image);
        shadow.render (g, path);
    });

    EXPECT_GT (afterFirstRound, 0);
    EXPECT_EQ (atTheEnd, afterFirstRound);

    // The same with the sides of each chord's polygon, lines that meet at the discs, stroked.
    std::vector<juce::Path> polygons;

    for (const auto& chord : chords)
        polygons.push_back (polygonSides (chord, { 100.0f, 100.0f }, 70.0f));

    CachedShadow lines { { juce::Colours::black, 8, {}, 0 } };
    const auto [linesAfterFirstRound, linesAtTheEnd] = blursOverRounds (lines, polygons, [&] (const juce::Path& path)
    {
        juce::Graphics g (image);
        lines.render (g, path, juce::PathStrokeType (2.0f));
    });

    EXPECT_EQ (linesAtTheEnd, linesAfterFirstRound);
}

// The same on a large chart at every display scale: the chords' polygons, each a piece of its
// own of several hundred pixels, are kept at 2x as at 1x, so that chords played again are not
// blurred again.
TEST (CachedShadowTest, LargePolygonsPlayedInTurnAreBlurredOnlyTheFirstTimeAtEveryScale)
{
    std::vector<juce::Path> polygons;

    for (const auto& chord : { std::initializer_list<int> { 0, 4, 7 }, { 2, 6, 9 }, { 4, 8, 11 }, { 11, 3, 6 }, { 1, 5, 8 }, { 3, 7, 10 },
                               { 5, 9, 0 } })
        polygons.push_back (polygonSides (chord, { 200.0f, 200.0f }, 180.0f));

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto size = juce::roundToInt (400.0f * scale);
        juce::Image image (juce::Image::ARGB, size, size, true);
        CachedShadow lines { { juce::Colours::black, 8, {}, 0 } };
        const auto [afterFirstRound, atTheEnd] = blursOverRounds (lines, polygons, [&] (const juce::Path& path)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            lines.render (g, path, juce::PathStrokeType (2.0f));
        });

        EXPECT_GT (afterFirstRound, 0);
        EXPECT_EQ (atTheEnd, afterFirstRound);
    }
}

// A shape of one piece (a polygon, whose sides meet) is drawn from its kept blur as it is, with
// no sum made: going from one polygon to another, to shapes of many pieces (whose sum is drawn
// into a picture of its own) and back, every frame shows what a fresh shadow draws.
TEST (CachedShadowTest, OnePieceShapesInTurnWithSumsBetweenDrawWhatAFreshShadowDraws)
{
    const auto triangle = [] (float x)
    {
        juce::Path p;
        p.startNewSubPath (x, 10.0f);
        p.lineTo (x + 30.0f, 60.0f);
        p.startNewSubPath (x + 30.0f, 60.0f);
        p.lineTo (x - 5.0f, 55.0f);
        p.startNewSubPath (x - 5.0f, 55.0f);
        p.lineTo (x, 10.0f);
        return p;
    };

    const auto squares = []
    {
        auto p = square (5.0f);
        p.addRectangle (52.0f, 50.0f, 12.0f, 12.0f);
        return p;
    };

    const auto withTwoSquares = [&] (const juce::Path& first)
    {
        auto p = first;
        p.addPath (squares());
        return p;
    };

    const std::vector<juce::Path> frames { triangle (20.0f), triangle (33.5f), squares(), triangle (20.0f),
                                           withTwoSquares (triangle (20.0f)), triangle (33.5f), triangle (20.0f) };

    const std::initializer_list<CachedShadow::Layer> layers { { juce::Colours::black, 10, {}, 0 }, { juce::Colours::black, 4, {}, 0 } };
    CachedShadow kept (layers);
    const auto stroke = juce::PathStrokeType (2.0f);
    const auto drawStroked = [&stroke] (CachedShadow& shadow, const juce::Path& path)
    {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        shadow.render (g, path, stroke);
        return image;
    };

    for (size_t f = 0; f < frames.size(); ++f)
    {
        CachedShadow fresh (layers);
        const auto expected = drawStroked (fresh, frames[f]);
        const auto actual = drawStroked (kept, frames[f]);

        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ (actual.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB())
                    << "frame " << f << " at " << x << ", " << y;
    }

    // The kept blurs were used: the last three frames blurred nothing new.
    const auto blurs = kept.getBlurCount();
    drawStroked (kept, triangle (33.5f));
    drawStroked (kept, triangle (20.0f));
    EXPECT_EQ (kept.getBlurCount(), blurs);
}

// At a display scale of 1.5 and an odd position the path's origin falls on half a pixel: the
// masks are made for that place and drawn on whole pixels, as the framework blits them; moved
// by whole physical pixels the shadow keeps its blur, moved within a pixel it blurs anew.
TEST (CachedShadowTest, AtHalfAPixelTheMasksAreMadeThereAndKept)
{
    CachedShadow shadow { { juce::Colours::black, 6, {}, 0 }, { juce::Colour (0x80FF0000u), 3, { 1, 2 }, 0 } };

    const auto drawAt = [&] (juce::Point<float> origin)
    {
        juce::Image image (juce::Image::ARGB, 160, 160, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (origin.x, origin.y).scaled (1.5f));
        shadow.render (g, square());
        return image;
    };

    const auto atHalf = drawAt ({ 7.0f, 5.0f });
    EXPECT_EQ (shadow.getBlurCount(), 2);

    // Two logical pixels on is three physical ones: the same masks, the picture three pixels on.
    const auto moved = drawAt ({ 9.0f, 5.0f });
    EXPECT_EQ (shadow.getBlurCount(), 2);

    int differing = 0;

    for (int y = 0; y < 160; ++y)
        for (int x = 3; x < 160; ++x)
            differing += moved.getPixelAt (x, y) != atHalf.getPixelAt (x - 3, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    // The shadow's middle lies where the square's does: (7 + 30, 5 + 30) x 1.5.
    double sum = 0.0, sumX = 0.0, sumY = 0.0;

    for (int y = 0; y < 160; ++y)
    {
        for (int x = 0; x < 160; ++x)
        {
            const auto a = (double) atHalf.getPixelAt (x, y).getAlpha();
            sum += a;
            sumX += a * ((double) x + 0.5);
            sumY += a * ((double) y + 0.5);
        }
    }

    // The layers' offsets pull it (1, 2) x 1.5 a little, by their share of the alpha.
    EXPECT_NEAR (sumX / sum, 37.0 * 1.5, 1.0);
    EXPECT_NEAR (sumY / sum, 35.0 * 1.5, 2.0);

    drawAt ({ 7.5f, 5.0f });
    EXPECT_EQ (shadow.getBlurCount(), 4);
}

TEST (CachedShadowTest, ColoursBlendedStraightIntoTheTargetDrawWhatTheTintedPictureDraws)
{
    // A glow whose shapes and colour change every frame (as fading pads' do) or hold, at every
    // scale and at half-pixel positions, into ARGB and RGB targets under a clip with holes: each
    // frame drawn straight into the target equals the frame drawn as a tinted picture through
    // the framework.
    struct Case { float scale; juce::Point<float> origin; juce::Image::PixelFormat format; };
    const Case cases[] = {
        { 1.0f, { 0.0f, 0.0f }, juce::Image::ARGB }, { 2.0f, { 3.0f, 1.0f }, juce::Image::ARGB },
        { 1.5f, { 7.0f, 5.0f }, juce::Image::ARGB }, { 1.25f, { 2.5f, 0.75f }, juce::Image::ARGB },
        { 1.0f, { 1.0f, 2.0f }, juce::Image::RGB },  { 1.5f, { 7.0f, 5.0f }, juce::Image::RGB },
    };

    // Changing every frame, then held (drawn as a tinted picture from its second frame on).
    const juce::Colour colours[] = { juce::Colour (0xFFFF3030u), juce::Colour (0xB0FF3030u), juce::Colour (0x4020C0FFu),
                                     juce::Colour (0x4020C0FFu), juce::Colour (0x4020C0FFu), juce::Colour (0x01FFFFFFu),
                                     juce::Colour (0xFFFFFFFFu) };

    // Shapes that change every frame, then hold.
    juce::Path two, three;
    two.addRoundedRectangle (12.0f, 14.0f, 18.0f, 18.0f, 4.0f);
    two.addEllipse (20.0f, 44.0f, 30.0f, 20.0f);
    three = two;
    three.addRoundedRectangle (40.5f, 14.25f, 18.0f, 18.0f, 4.0f);
    const juce::Path* shapes[] = { &two, &three, &two, &three, &three, &three, &three };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.origin.toString() + (c.format == juce::Image::RGB ? " RGB" : " ARGB"));
        const auto size = juce::roundToInt (90.0f * c.scale) + 8;

        const auto drawFrames = [&] (bool direct)
        {
            SoftwareImageBlend::setDirectPathsForcedOff (! direct);
            CachedShadow shadow { { colours[0], 7, {}, 0 }, { colours[0], 3, { 1, 1 }, 1 }, { colours[0], 1, {}, 0 } };
            std::vector<juce::Image> frames;

            for (size_t f = 0; f < std::size (colours); ++f)
            {
                const auto colour = colours[f];
                juce::Image image (c.format, size, size, false, juce::SoftwareImageType());
                juce::Random random (7);

                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (x * 7 + y)));

                for (int k = 0; k < shadow.getNumLayers(); ++k)
                    shadow.setColour (k, colour.withMultipliedAlpha (1.0f - 0.3f * (float) k));

                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.origin));
                g.excludeClipRegion ({ 16, 18, 10, 10 });
                g.excludeClipRegion ({ 30, 50, 12, 5 });
                shadow.render (g, *shapes[f]);
                frames.push_back (image);
            }

            SoftwareImageBlend::setDirectPathsForcedOff (false);
            return frames;
        };

        const auto straight = drawFrames (true);
        const auto throughPictures = drawFrames (false);

        for (size_t f = 0; f < straight.size(); ++f)
        {
            int differing = 0, glowing = 0;

            for (int y = 0; y < size; ++y)
            {
                for (int x = 0; x < size; ++x)
                {
                    differing += straight[f].getPixelAt (x, y) != throughPictures[f].getPixelAt (x, y) ? 1 : 0;
                    glowing += straight[f].getPixelAt (x, y) != straight[(f + 1) % straight.size()].getPixelAt (x, y) ? 1 : 0;
                }
            }

            EXPECT_EQ (differing, 0) << "frame " << f;

            const auto next = (f + 1) % straight.size();

            if (colours[f] != colours[next] || shapes[f] != shapes[next])
            {
                EXPECT_GT (glowing, 100) << "frame " << f;
            }
        }
    }
}
