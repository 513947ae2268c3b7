/*
 * Paints glows with GlowPainter into software images and checks the pixels, layer values, blur
 * counts, cache keys and source calls that result. The area and shape source are set first; a glow
 * call then sets three blurred layers and draws them, either straight to the target or, with a
 * fade or a source, through a cached image kept under a key. Several tests run a long-lived
 * painter beside a fresh one and demand equal pixels, which exposes anything stale in the kept
 * pictures. The static steps that fade and colour images are also tested alone on small images.
 * The tests share the application-wide glow settings and the published widget style, so the
 * fixture pins both around each test.
 */
#include "ui/glow/GlowPainter.h"
#include "ui/glow/SourceSampleGrid.h"
#include "ui/WidgetPaintStyle.h"

#include "support/PaintAtScale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace
{
    /** Puts the application glow back after each test. */
    class GlowPainterTest : public ::testing::Test
    {
    protected:
        // The expected radii and alphas below are worked out for glow on at amount 1, so both
        // globals are forced to that whatever the process had before. A test that needs another
        // amount changes the global after this has run.
        void SetUp() override
        {
            savedOn = appGlowEnabled;
            savedAmount = appGlowAmount;
            appGlowEnabled = true;
            appGlowAmount = 1.0f;
            // A published style takes precedence over the two globals while it is in force, so one
            // left over from elsewhere would make the values set above meaningless.
            WidgetPaintStyle::clear();
        }

        void TearDown() override
        {
            appGlowEnabled = savedOn;
            appGlowAmount = savedAmount;
            WidgetPaintStyle::clear();
        }

        // The globals as SetUp found them, written back by TearDown; the initial values here only
        // stand until SetUp runs.
        bool savedOn = true;
        float savedAmount = 1.0f;
    };

    // The default rectangle spans x 40 to 80 and y 20 to 40, so its centre (60, 30) is also the
    // centre of the default 120 x 60 image. The colour border of TwoColourSource at x = 60 cuts it
    // in half.
    juce::Path box (float x = 40.0f, float y = 20.0f, float w = 40.0f, float h = 20.0f)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    // The image starts transparent, so any alpha found later was put there by the glow. The
    // software type keeps the pixels in memory, where the tests can read them one by one on any
    // platform.
    juce::Image blank (int w = 120, int h = 60)
    {
        return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }

    // Counts pixels of any alpha above 0, however faint. A result of 0 therefore means that
    // nothing at all was drawn, and a positive one guards comparisons that two empty images would
    // also pass.
    int countVisible (const juce::Image& image)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    }

    // The layers come widest first, so a plain result reads as falling numbers such as 6, 4, 2.
    std::array<int, 3> radii (const GlowPainter& p)
    {
        return { p.getShadow().getLayer (0).radius, p.getShadow().getLayer (1).radius, p.getShadow().getLayer (2).radius };
    }

    // In the same layer order as the radii, but rising: the widest layer is the faintest and the
    // narrowest the strongest.
    std::array<int, 3> alphas (const GlowPainter& p)
    {
        return { p.getShadow().getLayer (0).colour.getAlpha(), p.getShadow().getLayer (1).colour.getAlpha(),
                 p.getShadow().getLayer (2).colour.getAlpha() };
    }

    /** A shape source that is red left of x = 60 and blue right of it, and counts its calls. */
    struct TwoColourSource
    {
        // Shared and not a plain member, because the function made below is copied into painters;
        // the copies all count into this one integer, which the test can still read.
        std::shared_ptr<int> calls = std::make_shared<int> (0);

        // Captures the counter by value, so the function stays valid even if this object goes
        // first. Calling it again gives a function that counts into the same integer, which lets a
        // test install a second source under another hash and keep one running total.
        GlowPainter::ShapeSource make() const
        {
            return [calls = calls] (juce::Point<float> p)
            {
                ++*calls;
                return p.x < 60.0f ? juce::Colour (0xFFFF0000u) : juce::Colour (0xFF0000FFu);
            };
        }
    };
}

// A radius is the layer's factor times radius and amount, rounded, lowered to an even number and
// kept at 1 or more. Style 3 at radius 10 gives 6.2, 4 and 1.8, hence 6, 4 and 2; at radius 2 its
// first layer gives 1.24, then 1, then 0 as the even number, hence 1. An alpha is the layer's
// share times amount and intensity: style 5 at 1.5 and 0.5 gives 0.22 x 0.75 = 0.165, which is 42
// of 255.
TEST_F (GlowPainterTest, LayerAlphasAndRadiiFollowStyleRadiusAmountAndIntensity)
{
    struct Case
    {
        int style;
        float radius, amount, intensity;
        // Expected values in layer order, widest first.
        std::array<int, 3> radii, alphas;
    };

    // Amount acts on both radius and alpha, intensity on alpha alone, as the rows with intensity
    // 3, 0 and -2 show. A negative or undefined radius brings the radii down to 1 without touching
    // the alphas, while a negative or undefined intensity makes the alphas 0.
    const Case cases[] {
        { 3, 10.0f, 1.0f, 1.0f, { 6, 4, 2 }, { 51, 107, 224 } },
        { 3, 2.0f, 1.0f, 1.0f, { 1, 1, 1 }, { 51, 107, 224 } },       // small radii become 1
        { 3, 10.0f, 0.0f, 1.0f, { 1, 1, 1 }, { 0, 0, 0 } },           // amount 0: nothing at all
        { 0, 10.0f, 0.0f, 1.0f, { 1, 1, 1 }, { 0, 0, 0 } },
        { 0, 10.0f, 1.0f, 1.0f, { 12, 8, 2 }, { 61, 122, 229 } },     // 12.5 rounds up to 13, then even
        { 1, 10.0f, 2.0f, 1.0f, { 12, 8, 4 }, { 102, 224, 255 } },    // alpha clamps at 1
        { 2, 10.0f, 1.0f, 1.0f, { 6, 2, 2 }, { 46, 102, 217 } },
        { 4, 10.0f, 1.0f, 3.0f, { 6, 4, 2 }, { 168, 255, 255 } },
        { 5, 20.0f, 1.5f, 0.5f, { 8, 4, 2 }, { 42, 80, 153 } },
        { 99, 10.0f, 1.0f, 1.0f, { 6, 4, 2 }, { 51, 107, 224 } },     // any other style: the plain row
        { -1, 10.0f, 1.0f, 1.0f, { 6, 4, 2 }, { 51, 107, 224 } },
        { 3, 10.0f, 1.0f, 0.0f, { 6, 4, 2 }, { 0, 0, 0 } },
        { 3, 10.0f, 1.0f, -2.0f, { 6, 4, 2 }, { 0, 0, 0 } },
        { 3, -10.0f, 1.0f, 1.0f, { 1, 1, 1 }, { 51, 107, 224 } },
        { 3, std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<float>::quiet_NaN(), { 1, 1, 1 }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "style " << c.style << " radius " << c.radius << " amount " << c.amount
                                         << " intensity " << c.intensity);
        // Must be set before setGlow, which is where the amount enters the layers; changing it
        // afterwards would leave this painter's radii and alphas as they were.
        appGlowAmount = c.amount;
        GlowPainter painter (c.style);
        // The colour is half transparent on purpose. Its alpha must not enter the result: the
        // expected alphas are the same as for an opaque colour, and only the red, green and blue
        // parts reach the layers.
        painter.setGlow (juce::Colour (0x80123456u), c.radius, c.intensity);

        EXPECT_EQ (radii (painter), c.radii);
        EXPECT_EQ (alphas (painter), c.alphas);

        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (painter.getShadow().getLayer (k).colour.getARGB() & 0x00FFFFFFu, 0x123456u);
    }
}

// The global amount is 2 throughout, but while the scope publishes amount 1 the painter and the
// free function glowLayerRadius both follow the scope. When it ends, the same call gives 12.4, 8
// and 3.6, hence 12, 8 and 4.
TEST_F (GlowPainterTest, PublishedStyleDecidesTheAmount)
{
    appGlowAmount = 2.0f;
    GlowPainter painter (3);

    {
        // The scope has to be a named object that lives to the end of the block; the style it
        // publishes counts only during its lifetime.
        const WidgetPaintStyle::Scope scope (true, 1.0f, AccentPaint());
        painter.setGlow (juce::Colours::white, 10.0f, 1.0f);
        EXPECT_EQ (radii (painter), (std::array<int, 3> { 6, 4, 2 }));
        EXPECT_EQ (glowLayerRadius (0.62f, 10.0f), 6);
    }

    painter.setGlow (juce::Colours::white, 10.0f, 1.0f);
    EXPECT_EQ (radii (painter), (std::array<int, 3> { 12, 8, 4 }));
    EXPECT_EQ (glowLayerRadius (0.62f, 10.0f), 12);
}

// The blur count adds up over the painter's life, so each expectation is the previous total plus
// the layers blurred by the last render. The path stays the same throughout, which leaves the
// radii as the only reason to blur again.
TEST_F (GlowPainterTest, OnlyChangedLayersBlurAgain)
{
    GlowPainter painter (3);
    auto image = blank();
    juce::Graphics g (image);

    painter.setGlow (juce::Colours::red, 10.0f, 1.0f);
    painter.render (g, box());
    EXPECT_EQ (painter.getShadow().getBlurCount(), 3);

    // A blur depends on shape and radius but not on colour or intensity, so the three blurred
    // layers are kept and merely drawn in another colour.
    painter.setGlow (juce::Colours::blue, 10.0f, 0.5f); // colours only
    painter.render (g, box());
    EXPECT_EQ (painter.getShadow().getBlurCount(), 3);

    painter.setGlow (juce::Colours::blue, 12.0f, 0.5f); // 7.44 -> 6, 4.8 -> 4, 2.16 -> 2: nothing changes
    painter.render (g, box());
    EXPECT_EQ (painter.getShadow().getBlurCount(), 3);

    // 14 times 0.62, 0.4 and 0.18 is 8.68, 5.6 and 2.52; rounded and lowered to even that is 8, 6
    // and 2. The third layer keeps its radius, so the total rises by two and not by three.
    painter.setGlow (juce::Colours::blue, 14.0f, 0.5f); // 8, 6, 2: the two wide layers change
    EXPECT_EQ (radii (painter), (std::array<int, 3> { 8, 6, 2 }));
    painter.render (g, box());
    EXPECT_EQ (painter.getShadow().getBlurCount(), 5);
}

// A cached image is only needed to fade or to recolour the finished glow. With fade 0 and no
// source the layers go straight into the target, and the painter must not hold an image
// afterwards.
TEST_F (GlowPainterTest, WithoutFadeOrSourceTheShadowIsDrawnDirectly)
{
    GlowPainter painter (3);
    auto image = blank();

    {
        juce::Graphics g (image);
        painter.setArea (image.getBounds(), 0);
        painter.setGlow (juce::Colours::red, 10.0f, 1.0f);
        painter.render (g, box());
    }

    EXPECT_FALSE (painter.getCachedImage().isValid());
    EXPECT_GT (countVisible (image), 0);
    EXPECT_GT (image.getPixelAt (60, 30).getAlpha(), 200);   // inside the shape
    // x = 35 lies 5 pixels left of the box, which begins at 40, and so within the widest layer's
    // radius of 6.
    EXPECT_GT (image.getPixelAt (35, 30).getAlpha(), 0);     // the halo reaches beyond it
    EXPECT_EQ (image.getPixelAt (60, 30).getGreen(), 0);

    // An area that was never set is drawn directly too, fade or not.
    GlowPainter unplaced (3);
    // The fade of 8 would ask for a cached image, but an empty area gives that image no size, so
    // the painter falls back to drawing directly.
    unplaced.setArea ({}, 8);
    auto other = blank();
    juce::Graphics g2 (other);
    unplaced.setGlow (juce::Colours::red, 10.0f, 1.0f);
    unplaced.render (g2, box());
    EXPECT_FALSE (unplaced.getCachedImage().isValid());
    EXPECT_GT (countVisible (other), 0);
}

// The area is 120 x 60 logical pixels and the context is scaled by 2, so the cached image must
// have 240 x 120 pixels to meet the target one to one. The box fills the whole area, so without
// the fade the glow would be strong right up to the edges.
TEST_F (GlowPainterTest, AFadedGlowIsCachedAtThePixelScaleAndClearAtTheEdges)
{
    GlowPainter painter (0);
    juce::Image image (juce::Image::ARGB, 240, 120, true, juce::SoftwareImageType());

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        painter.setArea ({ 0, 0, 120, 60 }, 10);
        painter.setGlow (juce::Colours::white, 30.0f, 1.0f);
        painter.render (g, box (0.0f, 0.0f, 120.0f, 60.0f));
    }

    ASSERT_TRUE (painter.getCachedImage().isValid());
    EXPECT_EQ (painter.getCachedImage().getWidth(), 240);
    EXPECT_EQ (painter.getCachedImage().getHeight(), 120);

    // The middle of each of the four sides, in the first or last row or column of physical pixels,
    // where the fade has to reach exactly 0.
    for (auto p : { juce::Point<int> (0, 60), juce::Point<int> (239, 60), juce::Point<int> (120, 0), juce::Point<int> (120, 119) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

    EXPECT_GT (image.getPixelAt (120, 60).getAlpha(), 200);

    // Kept by its key as a glow from a source is: painted again unchanged, the image is drawn as
    // it is (a mark put into it shows), and a new colour makes it anew (the mark is gone).
    const auto key = painter.getLastKey();
    EXPECT_NE (key, 0u);
    // Copying a juce::Image copies a handle and not the pixels, so the mark goes into the very
    // image the painter keeps. The mark is opaque and therefore comes through unblended when the
    // image is drawn.
    auto kept = painter.getCachedImage();
    kept.setPixelAt (7, 60, juce::Colour (0xFF123456u));

    // Repeats area, radius, intensity and path exactly, leaving the colour as the only thing that
    // can change the key. It draws into a new image, so a mark found there can only come from the
    // painter's cache.
    const auto paintAgain = [&painter] (juce::Colour colour)
    {
        juce::Image again (juce::Image::ARGB, 240, 120, true, juce::SoftwareImageType());
        juce::Graphics g (again);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        painter.setArea ({ 0, 0, 120, 60 }, 10);
        painter.setGlow (colour, 30.0f, 1.0f);
        painter.render (g, box (0.0f, 0.0f, 120.0f, 60.0f));
        return again;
    };

    EXPECT_EQ (paintAgain (juce::Colours::white).getPixelAt (7, 60), juce::Colour (0xFF123456u));
    EXPECT_EQ (painter.getLastKey(), key);
    EXPECT_NE (paintAgain (juce::Colours::red).getPixelAt (7, 60), juce::Colour (0xFF123456u));
    EXPECT_NE (painter.getLastKey(), key);
}

// Equal keys must cost nothing: no source call, no blur and no new image. The source counter is
// the most direct witness, since any rendering from the source has to ask it for colours.
TEST_F (GlowPainterTest, AnUnchangedKeyRendersNothingNew)
{
    GlowPainter painter (3);
    TwoColourSource source;
    // The number stands for what the source would draw. Functions cannot be compared, so the
    // caller has to pass a different number whenever the colours change, or the old picture is
    // kept.
    painter.setShapeSource (source.make(), 42);
    painter.setArea ({ 0, 0, 120, 60 }, 6);

    auto image = blank();
    juce::Graphics g (image);
    painter.glowPath (g, box(), juce::Colours::green, 10.0f, 1.0f);

    const auto callsAfterFirst = *source.calls;
    const auto key = painter.getLastKey();
    // The address of the pixel storage, kept to show later that the image was neither replaced nor
    // allocated anew. It is only compared, never read through.
    const auto* pixels = painter.getCachedImage().getPixelData();
    EXPECT_GT (callsAfterFirst, 0);
    EXPECT_NE (key, 0u);
    EXPECT_EQ (painter.getShadow().getBlurCount(), 3);

    // The same shapes again, and a path moved by less than an eighth of a pixel.
    painter.glowPath (g, box(), juce::Colours::green, 10.0f, 1.0f);
    // The path moves by 1/32 of a pixel. In eighths, 40.03125 is 320.25, which rounds to the same
    // 320 as 40, so the key does not change.
    painter.glowPath (g, box (40.03125f), juce::Colours::green, 10.0f, 1.0f);
    EXPECT_EQ (*source.calls, callsAfterFirst);
    EXPECT_EQ (painter.getLastKey(), key);
    EXPECT_EQ (painter.getCachedImage().getPixelData(), pixels);
    EXPECT_EQ (painter.getShadow().getBlurCount(), 3);

    // Each ingredient of the key renders anew: the shapes, the amount, the intensity, the fade.
    const std::function<void()> changes[] {
        [&] { painter.setShapeSource (source.make(), 43); },
        [&] { appGlowAmount = 1.2f; },
        [&] { painter.setArea ({ 0, 0, 120, 60 }, 7); },
        [&] { painter.setArea ({ 1, 0, 120, 60 }, 7); },
    };

    for (const auto& change : changes)
    {
        const auto before = *source.calls;
        change();
        painter.glowPath (g, box(), juce::Colours::green, 10.0f, 1.0f);
        EXPECT_GT (*source.calls, before);
        EXPECT_NE (painter.getLastKey(), key);
    }

    // Intensity is an argument of the call and not a setting of the painter, so it is tested apart
    // from the list above.
    const auto before = *source.calls;
    painter.glowPath (g, box(), juce::Colours::green, 10.0f, 0.5f);
    EXPECT_GT (*source.calls, before);

    // The image is reused at the same size.
    EXPECT_EQ (painter.getCachedImage().getPixelData(), pixels);

    // Removing the source forgets the key.
    painter.setShapeSource ({}, 0);
    EXPECT_EQ (painter.getLastKey(), 0u);
    EXPECT_FALSE (painter.hasShapeSource());
}

// The kept painter may reuse blurred layers and pictures from earlier turns, so a shape that
// returns after another is where leftovers would show. A painter that has never drawn anything
// gives the reference for each turn.
TEST_F (GlowPainterTest, ShapesInTurnGiveTheGlowOfEachShapeDrawnAlone)
{
    // Back and forth between two shapes in changing colours, with a third now and then.
    const juce::Path shapes[] { box(), box (46.0f), box(), box (46.0f), box (10.0f, 5.0f), box(), box (46.0f) };
    GlowPainter painter (3);
    painter.setArea ({ 0, 0, 120, 60 }, 6);
    auto image = blank();
    juce::Graphics g (image);
    int turn = 0;

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (turn);
        TwoColourSource source;
        // A new number every turn makes every key new, so even a repeated shape has to be coloured
        // again and cannot pass by simply showing the picture kept for it.
        const auto hash = (juce::uint64) (100 + turn++);
        painter.setShapeSource (source.make(), hash);
        painter.glowPath (g, shape, juce::Colours::green, 10.0f, 1.0f);

        GlowPainter alone (3);
        alone.setArea ({ 0, 0, 120, 60 }, 6);
        alone.setShapeSource (source.make(), hash);
        auto other = blank();
        juce::Graphics og (other);
        alone.glowPath (og, shape, juce::Colours::green, 10.0f, 1.0f);

        // The cached images are compared and not the targets, because the kept painter's target
        // gathers the glows of all turns on top of one another.
        const auto& a = painter.getCachedImage();
        const auto& b = alone.getCachedImage();
        ASSERT_EQ (a.getBounds(), b.getBounds());
        EXPECT_EQ (differingPixels (a, b), 0);
    }
}

TEST_F (GlowPainterTest, GlowsInLayerColoursInTurnLeaveNothingOfTheOneBefore)
{
    // A chord changing on a chart: shapes of one or two pieces, moved, in other colours, now
    // and then coloured from a source; at 1x and 2x. Each glow must be the one its shape makes
    // alone, with nothing left of the glow before.
    const auto pair = [] (float y, float gap)
    {
        auto p = box (6.0f, y, 18.0f, 10.0f);
        p.addRectangle (6.0f + gap, y, 18.0f, 10.0f);
        return p;
    };

    struct Turn
    {
        juce::Path shape;
        juce::Colour colour;
        bool fromSource;
    };

    // The order matters: each turn leaves something that the next does not cover, such as two far
    // pieces followed by one small box in the middle, so pixels not cleared would remain visible.
    const Turn turns[] { { pair (6.0f, 70.0f), juce::Colours::green, false },
                         { pair (32.0f, 70.0f), juce::Colours::green, false },     // the same pieces lower
                         { box (50.0f, 24.0f, 12.0f, 8.0f), juce::Colours::orange, false },
                         { pair (20.0f, 40.0f), juce::Colours::red, true },
                         { pair (6.0f, 70.0f), juce::Colours::blue, false },
                         { box(), juce::Colours::blue, false },
                         { pair (32.0f, 70.0f), juce::Colours::yellow, false } };

    for (const auto scale : { 1.0f, 2.0f })
    {
        GlowPainter painter (1);
        painter.setArea ({ 0, 0, 120, 60 }, 6);
        // The target grows with the scale so that the whole area of 120 x 60 logical pixels still
        // lies inside it.
        const auto w = juce::roundToInt (120.0f * scale), h = juce::roundToInt (60.0f * scale);
        auto image = blank (w, h);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        int index = 0;

        for (const auto& turn : turns)
        {
            SCOPED_TRACE (juce::String (scale) + "x, turn " + juce::String (index));
            TwoColourSource source;
            const auto hash = (juce::uint64) (200 + index++);

            // One function feeds both painters, so they get identical input and can differ only by
            // what the kept one remembers. The source is removed explicitly in turns without one,
            // because a painter keeps its source until told otherwise.
            const auto glow = [&] (GlowPainter& p, juce::Graphics& into)
            {
                if (turn.fromSource)
                    p.setShapeSource (source.make(), hash);
                else
                    p.setShapeSource ({}, 0);

                p.glowPathUnit (into, turn.shape, turn.colour, 10.0f);
            };

            glow (painter, g);

            GlowPainter alone (1);
            alone.setArea ({ 0, 0, 120, 60 }, 6);
            auto other = blank (w, h);
            juce::Graphics og (other);
            og.addTransform (juce::AffineTransform::scale (scale));
            glow (alone, og);

            const auto& a = painter.getCachedImage();
            const auto& b = alone.getCachedImage();
            ASSERT_EQ (a.getBounds(), b.getBounds());
            EXPECT_EQ (differingPixels (a, b), 0);
            EXPECT_GT (countVisible (a), 0);
        }
    }
}

// The fade is 0 here, so it is the source alone that sends the glow through an image. The green
// passed in must not appear anywhere: the layers are white, and the colours come from the source
// on either side of x = 60.
TEST_F (GlowPainterTest, WithASourceTheGlowIsRenderedWhiteAndRecoloured)
{
    GlowPainter painter (3);
    TwoColourSource source;
    painter.setShapeSource (source.make(), 1);
    painter.setArea ({ 0, 0, 120, 60 }, 0);

    auto image = blank();

    {
        juce::Graphics g (image);
        painter.glowPath (g, box (20.0f, 20.0f, 80.0f, 20.0f), juce::Colours::green, 10.0f, 1.0f);
    }

    EXPECT_EQ (painter.getShadow().getLayer (2).colour.getARGB() & 0x00FFFFFFu, 0x00FFFFFFu);

    const auto left = image.getPixelAt (30, 30);
    const auto right = image.getPixelAt (90, 30);
    EXPECT_GT (left.getAlpha(), 100);
    EXPECT_GT (left.getRed(), 240);
    EXPECT_EQ (left.getGreen(), 0);
    EXPECT_EQ (left.getBlue(), 0);
    EXPECT_GT (right.getBlue(), 240);
    EXPECT_EQ (right.getRed(), 0);
}

// The fade multiplies a pixel by a smoothstep of its distance d to the nearest edge over the band.
// With band 8 and d = 4 that is 0.5 x 0.5 x (3 - 1) = 0.5, or 128/256, and 255 x 128/256 is cut to
// 127.
TEST_F (GlowPainterTest, EdgeFadeClearsTheEdgeAndLeavesTheInside)
{
    juce::Image image (juce::Image::ARGB, 40, 30, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::white);

    GlowPainter::fadeEdges (image, 8);

    struct Probe
    {
        int x, y;
        int alpha;
    };

    // Distance counts from the outermost pixel: in an image 40 wide, x = 39 has d = 0 and x = 31
    // has d = 8, the first column on that side that is left alone. A corner takes the nearest edge
    // as well.
    const Probe probes[] {
        { 0, 15, 0 }, { 39, 15, 0 }, { 20, 0, 0 }, { 20, 29, 0 }, { 0, 0, 0 },   // d = 0
        { 4, 15, 127 },                                                           // d = 4: smoothstep 0.5 -> 128/256
        { 8, 15, 255 }, { 31, 15, 255 }, { 20, 8, 255 }, { 20, 21, 255 },         // d = 8 and beyond: untouched
        { 20, 15, 255 },
    };

    for (const auto& p : probes)
    {
        SCOPED_TRACE (testing::Message() << p.x << ", " << p.y);
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_EQ (c.getAlpha(), p.alpha);
        EXPECT_EQ (c.getPixelARGB().getRed(), p.alpha); // premultiplied channels fade alike
    }

    // Every inner pixel is exactly as before.
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 32; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xFFFFFFFFu) << x << ", " << y;

    // The band never exceeds half the image, and a band below 1 does nothing.
    juce::Image small (juce::Image::ARGB, 10, 6, false, juce::SoftwareImageType());
    small.clear (small.getBounds(), juce::Colours::white);
    // The band of 100 is cut to half the shorter side, 6 / 2 = 3. Rows 2 and 3 both have d = 2,
    // the one from the top and the other from the bottom, so both are multiplied by about 0.74 and
    // no row stays full.
    GlowPainter::fadeEdges (small, 100);
    EXPECT_EQ (small.getPixelAt (5, 0).getAlpha(), 0);
    EXPECT_LT (small.getPixelAt (5, 2).getAlpha(), 255);
    EXPECT_LT (small.getPixelAt (5, 3).getAlpha(), 255); // the band is 3 rows, so even the middle fades a little

    // A coverage image (one channel) fades the same way.
    juce::Image coverage (juce::Image::SingleChannel, 40, 30, false, juce::SoftwareImageType());
    coverage.clear (coverage.getBounds(), juce::Colours::white);
    GlowPainter::fadeEdges (coverage, 8);

    for (const auto& p : probes)
        EXPECT_EQ (coverage.getPixelAt (p.x, p.y).getAlpha(), p.alpha) << p.x << ", " << p.y;

    juce::Image untouched (juce::Image::ARGB, 10, 10, false, juce::SoftwareImageType());
    untouched.clear (untouched.getBounds(), juce::Colours::white);
    GlowPainter::fadeEdges (untouched, 0);
    EXPECT_EQ (untouched.getPixelAt (0, 0).getAlpha(), 255);
}

// A coverage image is mostly clear, and its fade passes over clear stretches eight pixels at a
// time, along the top and bottom and in the side bands: every pixel still fades exactly as the
// same alphas do in a colour image, wherever the lit pixels lie against the bands and the
// stretches.
TEST_F (GlowPainterTest, ASparseCoverageFadesAsTheSameAlphasInColour)
{
    // The fixed seed gives the same images on every run, so a trial number in a failure message
    // can be reproduced.
    juce::Random random (91);

    for (int trial = 0; trial < 60; ++trial)
    {
        // Sizes from 20 x 20 to 79 x 59 put the side bands and the stretches of eight at varying
        // offsets, including widths that are not a multiple of eight.
        const auto width = 20 + random.nextInt (60), height = 20 + random.nextInt (40);
        juce::Image coverage (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
        juce::Image colour (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        for (int spot = 0; spot < 60; ++spot)
        {
            const auto x = random.nextInt (width), y = random.nextInt (height);
            // Never 0, so each spot really lights a pixel; low values matter because a faint pixel
            // must not be taken for a clear one.
            const auto alpha = (juce::uint8) (1 + random.nextInt (255));
            coverage.setPixelAt (x, y, juce::Colour (alpha, alpha, alpha, alpha));
            colour.setPixelAt (x, y, juce::Colours::white.withAlpha (alpha));
        }

        // Runs of lit pixels too, so that the side bands hold both clear stretches and lit ones.
        for (int run = 0; run < 12; ++run)
        {
            const auto y = random.nextInt (height), length = 1 + random.nextInt (20);
            // A run starts within the first 12 columns or ends near the right edge, where the side
            // bands are. With a width of 20 and a length of 20 the right-hand start can fall below
            // 0, which is why the loop below clamps both ends.
            const auto start = random.nextBool() ? random.nextInt (12) : width - 1 - random.nextInt (12) - length;

            for (int x = juce::jmax (0, start); x < juce::jmin (width, start + length); ++x)
            {
                const auto alpha = (juce::uint8) (1 + random.nextInt (255));
                coverage.setPixelAt (x, y, juce::Colour (alpha, alpha, alpha, alpha));
                colour.setPixelAt (x, y, juce::Colours::white.withAlpha (alpha));
            }
        }

        // From 1 to 12, which can be more than half of the smallest sizes, so the limit on the
        // band is tried here too.
        const auto band = 1 + random.nextInt (12);
        GlowPainter::fadeEdges (coverage, band);
        GlowPainter::fadeEdges (colour, band);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (coverage.getPixelAt (x, y).getAlpha(), colour.getPixelAt (x, y).getAlpha())
                    << "trial " << trial << " at " << x << ", " << y;
    }
}

// The image has three zones: rows 0 to 3 opaque, rows 4 and 5 at half alpha, rows 6 and 7 clear.
// Recolouring must replace the colour and leave the alpha, so the same source colour has to come
// out differently in each zone.
TEST_F (GlowPainterTest, RecolouringBlendsTheSamplesAndKeepsAlpha)
{
    juce::Image image (juce::Image::ARGB, 64, 8, true, juce::SoftwareImageType());
    image.clear ({ 0, 0, 64, 4 }, juce::Colours::white);
    image.clear ({ 0, 4, 64, 2 }, juce::Colours::white.withAlpha ((juce::uint8) 128));

    GlowPainter::recolourFromSource (image, [] (juce::Point<float> p)
    {
        return p.x < 32.0f ? juce::Colour (0xFFFF0000u) : juce::Colour (0xFF0000FFu);
    }, {}, 1.0f);

    struct Probe
    {
        int x, y;
        juce::uint32 premultiplied;
    };

    // Samples stand every 4 pixels and the pixels between are blended. At x = 30, two of the four
    // steps from red at 28 to blue at 32, each channel is half of 255, which rounds to 0x80.
    const Probe probes[] {
        { 4, 1, 0xFFFF0000u },
        { 60, 1, 0xFF0000FFu },
        { 28, 1, 0xFFFF0000u },   // on the red sample at x 28
        { 30, 1, 0xFF800080u },   // half-way between the samples at 28 (red) and 32 (blue)
        { 32, 1, 0xFF0000FFu },
        { 4, 4, 0x80800000u },    // half alpha: the colour is premultiplied by it
        { 4, 7, 0x00000000u },    // transparent pixels stay so
    };

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (const auto& p : probes)
    {
        SCOPED_TRACE (testing::Message() << p.x << ", " << p.y);
        // Reads the stored premultiplied value directly. getPixelAt would convert it back to a
        // plain colour, and the rounding of that could hide a small error at half alpha.
        const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (p.x, p.y));
        EXPECT_EQ (pixel->getNativeARGB(), p.premultiplied);
    }
}

// Four image pixels at scale 2 are 2 logical units, so the samples start at the origin (100, 50)
// and run 100, 102, 104, 106. They are asked for row by row, which is why index 4 is the start of
// the second row.
TEST_F (GlowPainterTest, TheSourceIsSampledEveryFourImagePixelsInLogicalCoordinates)
{
    juce::Image image (juce::Image::ARGB, 10, 6, true, juce::SoftwareImageType());
    std::vector<juce::Point<float>> asked;

    GlowPainter::recolourFromSource (image, [&] (juce::Point<float> p)
    {
        asked.push_back (p);
        return juce::Colours::red;
    }, { 100, 50 }, 2.0f);

    // Columns 0..10/4+1 and rows 0..6/4+1.
    ASSERT_EQ (asked.size(), 4u * 3u);
    EXPECT_EQ (asked[0], juce::Point<float> (100.0f, 50.0f));
    EXPECT_EQ (asked[1], juce::Point<float> (102.0f, 50.0f));
    EXPECT_EQ (asked[3], juce::Point<float> (106.0f, 50.0f));
    EXPECT_EQ (asked[4], juce::Point<float> (100.0f, 52.0f));
}

// The calls must return before they touch the painter: no pixel, no blur, no cached image, and the
// layers still transparent as they were at construction.
TEST_F (GlowPainterTest, GlowPathCallsDoNothingWithoutSomethingToGlow)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        bool glowOn;
        bool emptyPath;
        float radius, intensity;
    };

    const Case cases[] {
        { "glow off", false, false, 10.0f, 1.0f },
        { "empty path", true, true, 10.0f, 1.0f },
        { "radius 0", true, false, 0.0f, 1.0f },
        { "negative radius", true, false, -4.0f, 1.0f },
        { "radius not a number", true, false, nan, 1.0f },
        { "intensity 0", true, false, 10.0f, 0.0f },
        { "intensity not a number", true, false, 10.0f, nan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        appGlowEnabled = c.glowOn;
        const auto path = c.emptyPath ? juce::Path() : box();

        for (const auto unit : { false, true })
        {
            // Undefined intensity compares unequal to 1 as well, so that row is skipped here along
            // with intensity 0.
            if (unit && c.intensity != 1.0f)
                continue; // the unit form has no intensity

            GlowPainter painter (3);
            painter.setArea ({ 0, 0, 120, 60 }, 4);
            auto image = blank();

            {
                juce::Graphics g (image);

                if (unit)
                    painter.glowPathUnit (g, path, juce::Colours::red, c.radius, juce::PathStrokeType (2.0f));
                else
                    painter.glowPath (g, path, juce::Colours::red, c.radius, c.intensity);
            }

            EXPECT_EQ (countVisible (image), 0);
            EXPECT_EQ (painter.getShadow().getBlurCount(), 0);
            EXPECT_EQ (alphas (painter), (std::array<int, 3> { 0, 0, 0 }));
            EXPECT_FALSE (painter.getCachedImage().isValid());
        }
    }

    // The published switch counts while a widget paints.
    appGlowEnabled = true;
    GlowPainter painter (3);
    auto image = blank();
    juce::Graphics g (image);
    // Publishes glow off while the global says on; the published value has to win. The scope stays
    // alive past the call below because it is declared in the body of the test.
    const WidgetPaintStyle::Scope off (false, 1.0f, AccentPaint());
    painter.glowPath (g, box(), juce::Colours::red, 10.0f, 1.0f);
    EXPECT_EQ (countVisible (image), 0);
}

// The first call leaves intensity 0.25 in the painter, and the unit form must set it back to 1 and
// not reuse it. The expected alphas are then style 5's own shares, 0.22, 0.42 and 0.8 of 255.
TEST_F (GlowPainterTest, GlowPathUnitUsesIntensityOneAndTheStroke)
{
    GlowPainter painter (5);
    painter.setArea ({ 0, 0, 120, 60 }, 0);
    auto image = blank();
    juce::Graphics g (image);

    painter.glowPath (g, box(), juce::Colours::red, 10.0f, 0.25f);
    EXPECT_FLOAT_EQ (painter.getIntensity(), 0.25f);

    juce::Path line;
    line.startNewSubPath (10.0f, 30.0f);
    line.lineTo (110.0f, 30.0f);
    painter.glowPathUnit (g, line, juce::Colours::red, 10.0f, juce::PathStrokeType (3.0f));
    EXPECT_FLOAT_EQ (painter.getIntensity(), 1.0f);
    EXPECT_EQ (alphas (painter), (std::array<int, 3> { 56, 107, 204 }));
    EXPECT_GT (image.getPixelAt (60, 30).getAlpha(), 0);
}

// A new painter must be harmless before anything is set: empty area, no fade, no source, and
// transparent layers with the smallest radius of 1.
TEST_F (GlowPainterTest, AreaAndSourceBookkeeping)
{
    GlowPainter painter (2);
    EXPECT_EQ (painter.getStyle(), 2);
    EXPECT_EQ (painter.getArea(), juce::Rectangle<int>());
    EXPECT_EQ (painter.getFadeRadius(), 0);
    EXPECT_FLOAT_EQ (painter.getIntensity(), 1.0f);
    EXPECT_FALSE (painter.hasShapeSource());
    EXPECT_EQ (painter.getShapeHash(), 0u);

    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (painter.getShadow().getLayer (k).colour.getARGB(), 0u);
        EXPECT_EQ (painter.getShadow().getLayer (k).radius, 1);
    }

    // A negative fade is stored as 0, while the rectangle is taken as it is.
    painter.setArea ({ 5, 6, 70, 80 }, -3);
    EXPECT_EQ (painter.getArea(), juce::Rectangle<int> (5, 6, 70, 80));
    EXPECT_EQ (painter.getFadeRadius(), 0);

    painter.setShapeSource ([] (juce::Point<float>) { return juce::Colours::red; }, 99);
    EXPECT_TRUE (painter.hasShapeSource());
    EXPECT_EQ (painter.getShapeHash(), 99u);
}

// There are two ways to a coloured glow: make it white and recolour the image in place, or make
// only its coverage and write the colours from that. Both must give the same picture up to
// rounding, which happens at different steps in the two.
TEST_F (GlowPainterTest, ColouringTheCoverageMatchesRecolouringAWhiteGlow)
{
    TwoColourSource source;
    const juce::Rectangle<int> area (0, 0, 120, 60);

    // A white glow made as an image of its own (fade, no source), recoloured afterwards...
    GlowPainter white (3);
    white.setArea (area, 6);
    juce::Image first (juce::Image::ARGB, 240, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g (first);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        white.glowPath (g, box (20.0f, 15.0f, 80.0f, 30.0f), juce::Colours::white, 10.0f, 1.0f);
    }
    // Recolouring works in place and the cached image shares its pixels with the painter, so a
    // true copy is taken first.
    auto expected = white.getCachedImage().createCopy();
    // The origin is the area's corner in logical coordinates and 2 is the image's pixels per
    // logical unit, matching what the painter uses for its own image below.
    GlowPainter::recolourFromSource (expected, source.make(), area.getPosition().toFloat(), 2.0f);

    // ... and the same glow with the source installed, coloured from its coverage.
    GlowPainter coloured (3);
    coloured.setArea (area, 6);
    coloured.setShapeSource (source.make(), 7);
    juce::Image second (juce::Image::ARGB, 240, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g (second);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        coloured.glowPath (g, box (20.0f, 15.0f, 80.0f, 30.0f), juce::Colours::green, 10.0f, 1.0f);
    }

    const auto& actual = coloured.getCachedImage();
    ASSERT_EQ (actual.getBounds(), expected.getBounds());
    int worst = 0;

    for (int y = 0; y < actual.getHeight(); ++y)
    {
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y).getPixelARGB();
            const auto b = expected.getPixelAt (x, y).getPixelARGB();
            // Green is left out because the source has none on either side of its border. The
            // channels are compared premultiplied, where a difference at low alpha keeps its true
            // small size.
            worst = juce::jmax (worst, std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                                std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getBlue() - (int) b.getBlue()));
        }
    }

    EXPECT_LE (worst, 3);

    // What the glow does not reach stays transparent in the image and in the picture.
    EXPECT_EQ (actual.getPixelAt (0, 0).getARGB(), 0u);
    // This physical pixel is the logical point (1, 1), inside the faded border and far from the
    // shape; (60, 60) below is (30, 30), well inside it.
    EXPECT_EQ (second.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_GT (second.getPixelAt (60, 60).getAlpha(), 100);
}

// A target whose size differs from the coverage is left untouched, here still transparent. With
// matching sizes every target pixel is written, so the green put in beforehand disappears even
// where the coverage is 0.
TEST_F (GlowPainterTest, ColouringNeedsMatchingImages)
{
    juce::Image coverage (juce::Image::SingleChannel, 8, 8, true, juce::SoftwareImageType());
    coverage.clear ({ 0, 0, 4, 8 }, juce::Colours::white);
    juce::Image target (juce::Image::ARGB, 8, 8, false, juce::SoftwareImageType());
    target.clear (target.getBounds(), juce::Colours::green);

    const GlowPainter::ShapeSource red = [] (juce::Point<float>) { return juce::Colours::red; };
    juce::Image wrongSize (juce::Image::ARGB, 9, 8, true, juce::SoftwareImageType());
    GlowPainter::colourFromSource (coverage, wrongSize, red, {}, 1.0f);
    EXPECT_EQ (wrongSize.getPixelAt (0, 0).getAlpha(), 0);

    GlowPainter::colourFromSource (coverage, target, red, {}, 1.0f);
    EXPECT_EQ (target.getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (target.getPixelAt (6, 1).getARGB(), 0u); // uncovered: written transparent
}

// The painter's way of putting its image on the target must give exactly the pixels of the
// framework's own image drawing, for each format, origin and clip listed. The reference draws the
// same cached image, so only the blending and clipping are compared.
TEST_F (GlowPainterTest, DrawingTheCachedGlowMatchesTheFrameworksDrawingOfIt)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        float scale;
        juce::Point<int> origin;
        int clip; // 0 none, 1 a hole (several rectangles), 2 an ellipse (not rectangles)
    };

    const Case cases[] {
        { "argb", juce::Image::ARGB, 1.0f, {}, 0 },
        { "argb at scale 2", juce::Image::ARGB, 2.0f, {}, 0 },
        { "moved origin", juce::Image::ARGB, 1.0f, { 7, -3 }, 0 },
        { "clip with a hole", juce::Image::ARGB, 2.0f, { 3, 2 }, 1 },
        { "ellipse clip", juce::Image::ARGB, 1.0f, {}, 2 },
        { "rgb", juce::Image::RGB, 1.0f, { 5, 5 }, 1 },
    };

    for (const auto& c : cases)
    {
        const auto w = juce::roundToInt (160.0f * c.scale), h = juce::roundToInt (80.0f * c.scale);
        auto paintBackground = [&] (juce::Image& image)
        {
            juce::Graphics g (image);
            // Alpha falls from 0xFF to 0x60 across the picture, so on an ARGB target the glow is
            // blended over translucent pixels as well as opaque ones, where rounding mistakes in
            // the alpha would show.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF204080u), 0.0f, 0.0f, juce::Colour (0x60E0C020u), (float) w, (float) h, false));
            g.fillAll();
        };

        juce::Image viaPainter (c.format, w, h, true, juce::SoftwareImageType());
        auto viaFramework = viaPainter.createCopy();
        paintBackground (viaPainter);
        paintBackground (viaFramework);

        GlowPainter painter (0);
        // Both contexts get the same scale, origin and clip in the same order. The order matters:
        // the origin and the clip shapes are given in logical units and are therefore enlarged by
        // the scale set before them.
        const auto prepare = [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.setOrigin (c.origin);

            if (c.clip == 1)
                g.excludeClipRegion ({ 30, 20, 40, 25 });
            else if (c.clip == 2)
                g.reduceClipRegion ([] { juce::Path p; p.addEllipse (10.0f, 5.0f, 120.0f, 60.0f); return p; }());
        };

        {
            juce::Graphics g (viaPainter);
            prepare (g);
            painter.setArea ({ 0, 0, 150, 70 }, 8);
            painter.setGlow (juce::Colour (0xFFFF8020u), 16.0f, 1.0f);
            painter.render (g, box (20.0f, 15.0f, 90.0f, 30.0f));
        }

        {
            juce::Graphics g (viaFramework);
            prepare (g);
            // The cached image is already in physical pixels, so it is shrunk by the context's
            // scale to land one to one on the target; 2 x 1/2 = 1.
            g.drawImageTransformed (painter.getCachedImage(), juce::AffineTransform::scale (1.0f / c.scale));
        }

        int differing = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += viaPainter.getPixelAt (x, y) != viaFramework.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << c.name;
        // Two pictures without any glow would also be equal, so the glow has to cover a fair
        // number of pixels for the comparison to mean something.
        EXPECT_GT (countVisible (painter.getCachedImage()), 1000) << c.name;
    }
}

// On a display of scale 1.5 a widget at an odd logical position has its corner on half a
// physical pixel: the glow is made where it falls among the pixels and blended on whole ones
// (as the framework blits an image there), kept while nothing changes, and made again when the
// widget moves within its pixel.
TEST_F (GlowPainterTest, AGlowOnHalfAPixelIsMadeThereAndKeptOnWholePixels)
{
    GlowPainter painter (3);
    TwoColourSource source;
    painter.setShapeSource (source.make(), 42);
    painter.setArea ({ 0, 0, 120, 60 }, 6);

    const auto paintAt = [&] (juce::Image& image, juce::Point<float> origin)
    {
        juce::Graphics g (image);
        // The translation is applied first and then scaled, so the origin is in logical units: 7 x
        // 1.5 = 10.5 and 5 x 1.5 = 7.5.
        g.addTransform (juce::AffineTransform::translation (origin.x, origin.y).scaled (1.5f));
        painter.glowPath (g, box(), juce::Colours::green, 10.0f, 1.0f);
    };

    auto image = blank (200, 110);
    paintAt (image, { 7.0f, 5.0f });

    // The corner (7, 5) falls on (10.5, 7.5): the picture starts at pixel (10, 7), and covers
    // the area's 180 x 90 pixels from half a pixel in.
    const auto& picture = painter.getCachedImage();
    ASSERT_TRUE (picture.isValid());
    // 180 pixels that begin half a pixel in end at 180.5 and so touch 181 columns; in the same way
    // 90 rows become 91.
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (181, 91));

    auto blitted = blank (200, 110);
    {
        juce::Graphics g (blitted);
        // Drawn at whole pixels without scaling, so the picture's pixels reach the target
        // unchanged. Equality then shows that the half pixel is in the picture itself and was not
        // added by resampling while drawing.
        g.drawImageAt (picture, 10, 7);
    }

    int differing = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            differing += image.getPixelAt (x, y) != blitted.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    // The glow is centred on the box: (7 + 60, 5 + 30) x 1.5 in physical pixels.
    double sum = 0.0, sumX = 0.0, sumY = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Weights each pixel's centre by its alpha to find the centre of the glow. The box
            // lies in the middle of the area, so the fade takes equally from both sides and does
            // not shift the result.
            const auto a = (double) image.getPixelAt (x, y).getAlpha();
            sum += a;
            sumX += a * ((double) x + 0.5);
            sumY += a * ((double) y + 0.5);
        }
    }

    EXPECT_NEAR (sumX / sum, 67.0 * 1.5, 0.1);
    EXPECT_NEAR (sumY / sum, 35.0 * 1.5, 0.1);

    // Again at the same place: nothing is made anew; half a logical pixel on: a new picture.
    const auto calls = *source.calls;
    const auto blurs = painter.getShadow().getBlurCount();
    paintAt (image, { 7.0f, 5.0f });
    EXPECT_EQ (*source.calls, calls);
    EXPECT_EQ (painter.getShadow().getBlurCount(), blurs);

    // The corner moves from 10.5 to 11.25, so its place within a pixel changes from 0.5 to 0.25
    // and the kept picture no longer fits.
    paintAt (image, { 7.5f, 5.0f });
    EXPECT_GT (*source.calls, calls);
    EXPECT_GT (painter.getShadow().getBlurCount(), blurs);
}

TEST_F (GlowPainterTest, AKeptPainterDrawsWhatAFreshOneDrawsAtEveryScaleAndPlace)
{
    // Chords in turn on a chart: shapes of one or more pieces that grow, shrink, move and come
    // back, coloured from a source or in the layers' colours. The painter keeps its pictures
    // (coverage, coloured image, the sums of its blurred pieces) from one turn to the next and
    // redraws only what changed; each turn must draw what a painter drawing it first draws.
    const auto pieces = [] (std::initializer_list<juce::Rectangle<float>> rects)
    {
        juce::Path p;

        for (const auto& r : rects)
            p.addRectangle (r);

        return p;
    };

    struct Turn
    {
        juce::Path shape;
        bool fromSource;
    };

    // A wide part leaves much to clear for the small shape after it, and coming back to the first
    // shape shows whether pieces kept from then are still right. Turns without a source change the
    // way the colours are made.
    const Turn turns[] { { pieces ({ { 10, 10, 16, 10 }, { 90, 40, 16, 10 } }), true },   // far apart: a wide part
                         { pieces ({ { 50, 24, 12, 8 } }), true },                        // small: the wide part goes
                         { pieces ({ { 10, 10, 16, 10 }, { 90, 40, 16, 10 } }), true },   // back to the first
                         { pieces ({ { 30, 30, 50, 14 } }), false },
                         { pieces ({ { 70, 6, 10, 10 }, { 20, 44, 10, 8 }, { 96, 12, 8, 30 } }), true },
                         { pieces ({ { 60, 20, 10, 10 } }), true },
                         { pieces ({ { 8, 6, 100, 48 } }), true },                        // one piece over all
                         { pieces ({ { 60, 20, 10, 10 } }), false } };

    // At scale 1.5 the second place puts the area's corner on (10.5, 4.5), half a pixel off in
    // both directions; at scales 1 and 2 it falls on whole pixels.
    const juce::Point<int> places[] { { 0, 0 }, { 7, 3 } };

    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        for (const auto place : places)
        {
            const juce::Rectangle<int> area (place.x, place.y, 120, 60);
            const auto w = (int) std::ceil (140.0f * scale), h = (int) std::ceil (80.0f * scale);
            // A new kept painter for each scale and place, so what it carries over comes only from
            // earlier turns in the same setting.
            GlowPainter kept (1);
            int index = 0;

            for (const auto& turn : turns)
            {
                SCOPED_TRACE (juce::String (scale) + "x at " + place.toString() + ", turn " + juce::String (index));
                TwoColourSource source;
                const auto hash = (juce::uint64) (300 + index++);

                // Unlike the cached image, the target is new on every call, so what reaches the
                // screen can be compared here too and not only what the painter keeps.
                const auto glow = [&] (GlowPainter& painter)
                {
                    auto picture = blank (w, h);
                    juce::Graphics g (picture);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    painter.setArea (area, 6);
                    painter.setShapeSource (turn.fromSource ? source.make() : GlowPainter::ShapeSource(), turn.fromSource ? hash : 0);
                    painter.glowPathUnit (g, turn.shape, juce::Colours::orange, 10.0f);
                    return picture;
                };

                const auto drawn = glow (kept);
                GlowPainter fresh (1);
                const auto expected = glow (fresh);

                EXPECT_GT (countVisible (expected), 0);
                EXPECT_EQ (differingPixels (drawn, expected), 0);
                // Stops the test if the sizes differ, since comparing pixel by pixel only makes
                // sense for images of equal bounds.
                ASSERT_EQ (kept.getCachedImage().getBounds(), fresh.getCachedImage().getBounds());
                EXPECT_EQ (differingPixels (kept.getCachedImage(), fresh.getCachedImage()), 0);
            }
        }
    }
}

TEST_F (GlowPainterTest, ColouringAPartWritesWhatColouringTheWholeWritesThereAndNothingElse)
{
    // A coverage with soft blobs; parts at odd places and sizes, within and across the edges.
    juce::Image coverage (juce::Image::SingleChannel, 61, 43, true, juce::SoftwareImageType());
    {
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.fillEllipse (5.5f, 3.0f, 20.0f, 17.0f);
        g.fillEllipse (33.0f, 20.25f, 25.0f, 21.0f);
    }

    // The colour changes along both axes, so samples taken at a wrong column or row would change
    // the result. The limits keep the products within a byte: x = 30 already gives 270.
    const GlowPainter::ShapeSource source = [] (juce::Point<float> p)
    {
        return juce::Colour::fromRGB ((juce::uint8) juce::jlimit (0, 255, (int) (p.x * 9.0f)), (juce::uint8) juce::jlimit (0, 255, (int) (p.y * 11.0f)), 90);
    };

    const juce::Point<float> origin (3.5f, 1.25f);
    juce::Image whole (juce::Image::ARGB, 61, 43, true, juce::SoftwareImageType());
    GlowPainter::colourFromSource (coverage, whole, source, origin, 1.5f);

    const juce::Rectangle<int> parts[] { { 5, 2, 23, 19 }, { 33, 21, 28, 22 }, { 0, 0, 61, 43 }, { 13, 9, 31, 27 }, { -4, -3, 70, 9 } };
    juce::Image before (juce::Image::ARGB, 61, 43, false, juce::SoftwareImageType());
    // A translucent filler that the source cannot produce and that is not clear either, so any
    // write outside the part shows, whether of colour or of transparency.
    before.clear (before.getBounds(), juce::Colour (0x12345678u));

    for (const auto& part : parts)
    {
        SCOPED_TRACE (part.toString());
        auto target = before.createCopy();
        GlowPainter::colourFromSource (coverage, target, source, origin, 1.5f, part);

        const auto clipped = part.getIntersection (target.getBounds());
        // Colouring works in blocks of 4 pixels, so it starts at the block that holds the part's
        // left and top edge, but stops exactly at the right and bottom. The part at (5, 2) of 23 x
        // 19 is written from (4, 0) up to, not including, (28, 21). Clipping comes first so that
        // the bit mask never meets a negative number.
        const auto written = clipped.withLeft (clipped.getX() & ~3).withTop (clipped.getY() & ~3);
        int differing = 0, touched = 0;

        for (int y = 0; y < 43; ++y)
        {
            for (int x = 0; x < 61; ++x)
            {
                const auto pixel = target.getPixelAt (x, y);

                if (written.contains (x, y))
                    differing += pixel != whole.getPixelAt (x, y) ? 1 : 0;
                else
                    touched += pixel != before.getPixelAt (x, y) ? 1 : 0;
            }
        }

        EXPECT_EQ (differing, 0);
        EXPECT_EQ (touched, 0);
    }
}

// A pixel is blended from the four samples at the corners of its block, so a block without lit
// pixels needs none. Too many requests waste calls to a costly source, and too few would give
// wrong colours; the set of requested points is therefore compared exactly.
TEST_F (GlowPainterTest, ColouringAsksOnlyForTheSamplesAtTheCornersOfCoveredBlocksAndWritesWhatEverySampleGives)
{
    // Lit pixels at the corners and edges of 4 x 4 blocks, in the last (partial) block column
    // and row, and in neighbouring blocks; widths of every remainder by 4.
    struct Case
    {
        int width, height;
        std::vector<juce::Point<int>> lit;
    };

    const Case cases[] { { 16, 16, { { 0, 0 } } },
                         { 16, 16, { { 3, 3 }, { 4, 4 } } },
                         { 17, 9, { { 16, 8 } } },
                         { 18, 13, { { 15, 0 }, { 17, 12 } } },
                         { 19, 6, { { 7, 5 }, { 8, 1 }, { 12, 2 } } },
                         { 61, 43, { { 0, 42 }, { 60, 0 }, { 30, 21 }, { 31, 22 }, { 44, 40 } } },
                         { 5, 5, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::Image coverage (juce::Image::SingleChannel, c.width, c.height, true, juce::SoftwareImageType());
        juce::Image alphasOnly (juce::Image::ARGB, c.width, c.height, true, juce::SoftwareImageType());
        int level = 40;

        for (const auto& p : c.lit)
        {
            // Each lit pixel gets its own alpha, 40, 77, 114 and so on, so that pixels exchanged
            // for one another would be noticed. Five pixels reach 188, still within a byte.
            coverage.setPixelAt (p.x, p.y, juce::Colour::fromRGBA (255, 255, 255, (juce::uint8) level));
            alphasOnly.setPixelAt (p.x, p.y, juce::Colour::fromRGBA (255, 255, 255, (juce::uint8) level));
            level += 37;
        }

        // The source notes the grid point it is asked for (every 4 image pixels from the origin).
        const juce::Point<float> origin (2.5f, 1.0f);
        const auto scale = 2.0f;
        auto asked = std::make_shared<std::set<std::pair<int, int>>>();
        const GlowPainter::ShapeSource source = [asked, origin, scale] (juce::Point<float> p)
        {
            // Turns the logical point back into a grid index: with origin 2.5 and scale 2, x = 4.5
            // gives (4.5 - 2.5) x 2 / 4 = 1. Rounding takes up any floating-point error.
            const auto column = juce::roundToInt ((p.x - origin.x) * scale / 4.0f);
            const auto row = juce::roundToInt ((p.y - origin.y) * scale / 4.0f);
            asked->insert ({ column, row });
            // The casts let large indices wrap around, which does no harm, because both ways of
            // colouring ask this same function.
            return juce::Colour::fromRGB ((juce::uint8) (column * 23 + 40), (juce::uint8) (row * 31 + 20), (juce::uint8) (column * row * 7));
        };

        std::set<std::pair<int, int>> expected;

        for (const auto& p : c.lit)
            for (const auto dy : { 0, 1 })
                for (const auto dx : { 0, 1 })
                    expected.insert ({ p.x / 4 + dx, p.y / 4 + dy });

        juce::Image coloured (juce::Image::ARGB, c.width, c.height, false, juce::SoftwareImageType());
        coloured.clear (coloured.getBounds(), juce::Colour (0x12345678u));
        GlowPainter::colourFromSource (coverage, coloured, source, origin, scale);
        // Has to come before the recolouring below, which uses the same source and adds every
        // point of the grid to the set.
        EXPECT_EQ (*asked, expected);

        // Colouring the same alphas from every sample of the grid gives the same pixels.
        GlowPainter::recolourFromSource (alphasOnly, source, origin, scale);
        EXPECT_EQ (differingPixels (coloured, alphasOnly), 0);
    }
}

// A grid keeps the samples already taken, so that a second coverage at the same origin and scale
// only pays for points the first did not need. The pixels must be exactly those of colouring
// without a grid.
TEST_F (GlowPainterTest, ColouringFromASourceWithAGridWritesWhatColouringAloneWritesAndAsksOnlyForPointsNotKept)
{
    // Two coverages that overlap in part, coloured in turn through one grid, at whole and
    // fractional scales and origins; parts at odd places.
    const auto blobs = [] (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        juce::Image coverage (juce::Image::SingleChannel, 83, 61, true, juce::SoftwareImageType());
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.fillEllipse (a);
        g.fillEllipse (b);
        return coverage;
    };

    const auto first = blobs ({ 5.5f, 3.0f, 20.0f, 17.0f }, { 33.0f, 20.25f, 25.0f, 21.0f });
    const auto second = blobs ({ 9.25f, 6.0f, 30.0f, 12.0f }, { 50.0f, 35.5f, 31.0f, 24.0f });
    auto calls = std::make_shared<int> (0);
    const GlowPainter::ShapeSource source = [calls] (juce::Point<float> p)
    {
        ++*calls;
        return juce::Colour::fromRGB ((juce::uint8) juce::jlimit (0, 255, (int) (p.x * 9.0f)),
                                      (juce::uint8) juce::jlimit (0, 255, (int) (p.y * 11.0f)), 90);
    };

    struct Case
    {
        juce::Point<float> origin;
        float scale;
        juce::Rectangle<int> firstPart, secondPart;
    };

    // Each case differs from the one before in origin or scale, which moves the sample points, so
    // samples kept from it may not be used again. The second and fourth share an origin but not a
    // scale, the third and fourth a scale but not an origin.
    const Case cases[] { { { 0.0f, 0.0f }, 1.0f, { 0, 0, 83, 61 }, { 0, 0, 83, 61 } },
                         { { 7.0f, 5.0f }, 2.0f, { 5, 2, 57, 41 }, { 9, 5, 74, 56 } },
                         { { 3.5f, 2.25f }, 1.5f, { 6, 3, 51, 39 }, { 10, 7, 70, 52 } },
                         { { 7.0f, 5.0f }, 1.5f, { -4, -3, 90, 70 }, { 13, 9, 31, 27 } } };

    juce::Image before (juce::Image::ARGB, 83, 61, false, juce::SoftwareImageType());
    before.clear (before.getBounds(), juce::Colour (0x12345678u));
    // One grid serves all the cases, so samples wrongly kept from one would show in the next. It
    // wraps a copy of the source that counts into the same integer, which is why the counter is
    // set back to 0 before each colouring.
    const GlowPainter::ShapeSource sharing = SourceSampleGrid::Source { source, std::make_shared<SourceSampleGrid>() };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.origin.toString() + " at " + juce::String (c.scale));
        int askedAlone[2] {}, askedKept[2] {};
        int part = 0;

        for (const auto* coverage : { &first, &second })
        {
            const auto within = part == 0 ? c.firstPart : c.secondPart;
            auto alone = before.createCopy();
            *calls = 0;
            GlowPainter::colourFromSource (*coverage, alone, source, c.origin, c.scale, within);
            askedAlone[part] = *calls;

            auto kept = before.createCopy();
            *calls = 0;
            GlowPainter::colourFromSource (*coverage, kept, sharing, c.origin, c.scale, within);
            askedKept[part] = *calls;

            // The whole images are compared, filler included, so this also shows that the grid
            // does not widen the part that gets written.
            EXPECT_EQ (differingPixels (kept, alone), 0);
            ++part;
        }

        // The grid was made for the case before, so the first coverage asks as often as alone;
        // the second asks only where the first did not need to.
        EXPECT_GT (askedAlone[0], 0);
        EXPECT_EQ (askedKept[0], askedAlone[0]);
        EXPECT_LT (askedKept[1], askedAlone[1]);

        // Everything asked for is kept: the same again asks nothing.
        auto again = before.createCopy();
        *calls = 0;
        // The coverage and part are those of the last round above, so every sample it needs is
        // already in the grid.
        GlowPainter::colourFromSource (second, again, sharing, c.origin, c.scale, c.secondPart);
        EXPECT_EQ (*calls, 0);
    }
}
