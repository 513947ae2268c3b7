/*
 * Draws bar glows into in-memory images and checks them in two ways: by pixels, against a
 * reference picture from GlowPainter or from a BarGlow that has not drawn before, and by the
 * counters BarGlow keeps of its renders and rewritten rows. The pixel checks show that the picture
 * is right, the counters that kept work was reused or redone when expected. Both painters are run
 * under the same global glow switch and amount, which the fixture resets around each test.
 */
#include "ui/glow/BarGlow.h"
#include "ui/glow/GlowPainter.h"
#include "ui/WidgetPaintStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
    /** Each test starts and ends with the application's glow on at full amount. */
    class BarGlowTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { resetGlow(); }
        void TearDown() override   { resetGlow(); }

        // The switch and the amount are globals that outlive a test. Without the reset, a test
        // that ends with the glow off or at half amount would change what the next one draws.
        static void resetGlow()
        {
            WidgetPaintStyle::clear();
            appGlowEnabled = true;
            appGlowAmount = 1.0f;
        }
    };

    juce::Image blank (int w, int h)
    {
        // The image starts out cleared, so whatever is found in it was drawn by the test. The
        // software type keeps the pixels in ordinary memory, where largestDifference reads them.
        return { juce::Image::ARGB, w, h, true, juce::SoftwareImageType() };
    }

    /** The largest difference of any channel of any pixel, premultiplied as stored (a faint
        pixel's own colour is not meaningful). */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        // Both images must be ARGB, because the pixels are read as PixelARGB, and the second must
        // be at least as large as the first, whose size bounds the loops.
        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto& p = *reinterpret_cast<const juce::PixelARGB*> (first.getPixelPointer (x, y));
                const auto& q = *reinterpret_cast<const juce::PixelARGB*> (second.getPixelPointer (x, y));
                largest = std::max ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            }
        }

        return largest;
    }

    // Red rises and blue falls with y, so a row coloured for the wrong height shows up as a
    // difference: y = 50 gives red 0.25 and blue 0.75. Beyond 0 to 200 the colour stays at its end
    // value.
    juce::Colour heightColour (float y)
    {
        return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, y / 200.0f), 0.3f, 1.0f - juce::jlimit (0.0f, 1.0f, y / 200.0f), 1.0f);
    }
}

TEST_F (BarGlowTest, DrawsWhatTheGlowPainterDrawsUpToRounding)
{
    struct Case
    {
        juce::Rectangle<float> bar;
        int width, height, fade;
        float radius, amount;
        bool byHeight;
        float corner = 0.0f;
    };

    const Case cases[] {
        { { 3.0f, 40.5f, 191.0f, 242.0f }, 400, 300, 67, 191.0f, 1.0f, true },    // a tall meter bar, coloured by height
        { { 205.0f, 80.25f, 191.0f, 202.0f }, 400, 300, 67, 191.0f, 1.0f, false }, // the second bar, one colour
        { { 10.0f, 60.0f, 120.7f, 28.0f }, 200, 130, 10, 28.0f, 1.0f, false },     // a short loudness bar
        { { 20.0f, 30.0f, 50.0f, 60.0f }, 120, 140, 0, 20.0f, 0.6f, true },        // no fade, weaker glow
        { { 10.0f, 92.0f, 126.3f, 28.0f }, 200, 130, 10, 28.0f, 1.0f, false, 2.0f }, // rounded corners, a tight blur
        { { 3.0f, 60.5f, 50.0f, 120.0f }, 60, 200, 18, 50.0f, 1.0f, true, 1.0f },    // a narrow meter bar
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bar.toString());
        // Set before either painter draws, so that the reference and the bar glow are made with
        // the same amount.
        appGlowAmount = c.amount;
        const juce::Rectangle<int> area (0, 0, c.width, c.height);
        const auto colour = juce::Colour (0xFFFF5B5Bu);

        auto expected = blank (c.width, c.height);
        {
            GlowPainter painter (5);
            painter.setArea (area, c.fade);

            if (c.byHeight)
                painter.setShapeSource ([] (juce::Point<float> p) { return heightColour (p.y); }, 7);

            juce::Path shape;
            shape.addRoundedRectangle (c.bar, c.corner);
            juce::Graphics g (expected);
            painter.glowPathUnit (g, shape, colour, c.radius);
        }

        auto drawn = blank (c.width, c.height);
        {
            BarGlow glow (5, c.corner);
            juce::Graphics g (drawn);
            // Without a height function the glow takes the flat colour, matching the reference,
            // which then gets no shape source.
            glow.draw (g, c.bar, {}, area, c.fade, colour, c.radius, c.byHeight ? BarGlow::HeightColour (heightColour) : nullptr, 7);
        }

        // Allows three steps out of 255 in any premultiplied channel, since the two painters may
        // round differently.
        EXPECT_LE (largestDifference (expected, drawn), 3);
    }
}

TEST_F (BarGlowTest, ReusesItsImageUntilSomethingThatGoesIntoItChanges)
{
    BarGlow glow (5);
    auto image = blank (100, 120);
    juce::Rectangle<float> bar (30.0f, 40.0f, 40.0f, 70.0f);
    juce::Rectangle<int> area (0, 0, 100, 120);
    auto colour = juce::Colour (0xFFFF0000u);
    juce::uint64 hash = 1;
    auto byHeight = false;
    auto paintedOver = juce::Rectangle<int>();

    // Captures by reference, so a step that changes one of the variables above takes effect at the
    // next call. The image is cleared first, as glows from earlier calls would otherwise add up
    // and hide a drop in alpha.
    const auto paint = [&]
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        glow.draw (g, bar, paintedOver, area, 12, colour, 40.0f,
                   byHeight ? BarGlow::HeightColour ([] (float) { return juce::Colour (0xFF00FF00u); }) : nullptr, hash);
    };

    // A point just left of the bar that the glow reaches.
    const auto glowAt = [&] { return image.getPixelAt (27, 70); };

    paint();
    // Nothing changed since the first call, so this one has to come from the kept image and leave
    // the count at 1.
    paint();
    EXPECT_EQ (glow.getRenderCount(), 1);
    EXPECT_GT (glowAt().getRed(), 0);
    EXPECT_EQ (glowAt().getBlue(), 0);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shows;
    };

    const auto before = [&] { return glowAt().getAlpha(); };
    auto alphaBefore = 0;

    // The changes accumulate, so the order matters: the colour is already blue when the height
    // colour turns the glow green. Steps that expect a weaker glow store the old alpha in their
    // change, before paint clears the image. Moving the bar's left edge from 30 to 33 takes it
    // from 3 to 6 pixels away from the probed point at x = 27. A new hash leaves the picture green
    // as before, so there the render count is the real check.
    const Step steps[] {
        { "colour", [&] { colour = juce::Colour (0xFF0000FFu); }, [&] { return glowAt().getBlue() > 0 && glowAt().getRed() == 0; } },
        { "bar", [&] { alphaBefore = before(); bar = bar.withX (33.0f); }, [&] { return glowAt().getAlpha() < alphaBefore; } },
        { "area", [&] { alphaBefore = before(); area = area.withWidth (60); }, [&] { return image.getPixelAt (80, 70).getAlpha() == 0; } },
        { "amount", [&] { alphaBefore = before(); appGlowAmount = 0.5f; }, [&] { return glowAt().getAlpha() < alphaBefore; } },
        { "height colour", [&] { byHeight = true; }, [&] { return glowAt().getGreen() > 0 && glowAt().getBlue() == 0; } },
        { "its hash", [&] { hash = 2; }, [&] { return glowAt().getGreen() > 0; } },
        { "painted-over part", [&] { paintedOver = { 0, 0, 30, 120 }; }, [&] { return glowAt().getAlpha() == 0; } },
    };

    auto renders = 1;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        paint();
        // The count starts at 1 from the two calls above, and each step must add exactly one
        // render, ending at 8 after the seven steps.
        EXPECT_EQ (glow.getRenderCount(), ++renders);
        EXPECT_TRUE (step.shows());
    }
}

TEST_F (BarGlowTest, LeavesOutThePaintedOverPartAndDrawsNothingWhenOff)
{
    BarGlow glow (5);
    auto image = blank (100, 120);
    // Opaque black makes the part left out recognisable: it must still be pure black afterwards.
    image.clear (image.getBounds(), juce::Colour (0xFF000000u));
    const juce::Rectangle<float> bar (30.0f, 40.0f, 40.0f, 70.0f);

    {
        juce::Graphics g (image);
        // Reducing the bar by half a pixel gives 30.5 to 69.5 across, whose whole pixels are 31 to
        // 68. Column 30 therefore still receives glow, while the middle of the bar is left out.
        glow.draw (g, bar, BarGlow::wholePixelsWithin (bar.reduced (0.5f)), { 0, 0, 100, 120 }, 12, juce::Colour (0xFFFF0000u), 40.0f);
    }

    EXPECT_EQ (image.getPixelAt (50, 80), juce::Colour (0xFF000000u));   // inside: left for the bar's own fill
    EXPECT_GT (image.getPixelAt (30, 80).getRed(), 0);                   // its edge pixel is only partly covered
    EXPECT_GT (image.getPixelAt (25, 80).getRed(), 0);

    // The same object has already drawn once with the glow on, so switching it off must also stop
    // anything it keeps from being shown.
    appGlowEnabled = false;
    auto unlit = blank (100, 120);
    {
        juce::Graphics g (unlit);
        glow.draw (g, bar, {}, { 0, 0, 100, 120 }, 12, juce::Colour (0xFFFF0000u), 40.0f);
    }

    EXPECT_EQ (unlit.getPixelAt (25, 80).getAlpha(), 0);
    // From 0.5 to 3.5 across, the edges round inwards to 1 and 3, hence a width of 2. In the next
    // check 0.5 to 1.3 rounds to 1 and 1, which leaves no whole pixel.
    EXPECT_EQ (BarGlow::wholePixelsWithin ({ 0.5f, 1.0f, 3.0f, 2.5f }), juce::Rectangle<int> (1, 1, 2, 2));
    EXPECT_TRUE (BarGlow::wholePixelsWithin ({ 0.5f, 1.0f, 0.8f, 2.5f }).isEmpty());
}

// At 200 % and at 150 % with the meter at an odd place (its corner on half a pixel) the bar's
// glow is the glow painter's, made where the area falls among the pixels; repainted unchanged
// it is kept, moved within its pixel it is made again.
TEST_F (BarGlowTest, AtEveryScaleAndPlaceItDrawsWhatTheGlowPainterDrawsAndKeepsIt)
{
    const juce::Rectangle<float> bar (10.0f, 40.5f, 60.0f, 80.0f);
    const juce::Rectangle<int> area (0, 0, 90, 140);
    const auto colour = juce::Colour (0xFFFF5B5Bu);

    for (const auto& [scale, place] : { std::pair { 2.0f, juce::Point<float> (7.0f, 5.0f) }, std::pair { 1.5f, juce::Point<float> (7.0f, 5.0f) },
                                        std::pair { 1.5f, juce::Point<float> (4.0f, 2.0f) } })
    {
        SCOPED_TRACE (juce::String (scale) + " at " + place.toString());
        const auto width = juce::roundToInt (110.0f * scale), height = juce::roundToInt (160.0f * scale);
        const auto inWindow = [&] (juce::Image& image, juce::Point<float> at)
        {
            auto g = std::make_unique<juce::Graphics> (image);
            // The translation applies before the scale, so the origin lands at place times scale:
            // (7, 5) at 1.5 falls on (10.5, 7.5), half a pixel off, and (4, 2) on (6, 3), whole
            // pixels.
            g->addTransform (juce::AffineTransform::translation (at.x, at.y).scaled (scale));
            return g;
        };

        auto expected = blank (width, height);
        {
            GlowPainter painter (5);
            painter.setArea (area, 12);
            painter.setShapeSource ([] (juce::Point<float> p) { return heightColour (p.y); }, 7);
            juce::Path shape;
            shape.addRectangle (bar);
            painter.glowPathUnit (*inWindow (expected, place), shape, colour, 30.0f);
        }

        BarGlow glow (5);
        auto drawn = blank (width, height);
        glow.draw (*inWindow (drawn, place), bar, {}, area, 12, colour, 30.0f, heightColour, 7);
        EXPECT_LE (largestDifference (expected, drawn), 3);

        // This blends a second glow over the first, so only the render count is checked from here
        // on.
        glow.draw (*inWindow (drawn, place), bar, {}, area, 12, colour, 30.0f, heightColour, 7);
        EXPECT_EQ (glow.getRenderCount(), 1);

        glow.draw (*inWindow (drawn, place + juce::Point<float> (0.5f, 0.0f)), bar, {}, area, 12, colour, 30.0f, heightColour, 7);
        // Half a logical pixel is one whole physical pixel at scale 2, where the render still
        // fits, but 0.75 of one at 1.5, where it has to be made again.
        EXPECT_EQ (glow.getRenderCount(), scale == 2.0f ? 1 : 2);
    }
}

// A meter's bar moves only up and down: the glow then rewrites just the rows whose glow changed
// and keeps the rest. Driven through rises, falls, a bar down to a sliver and back, at every
// display scale, at an odd place, flat and coloured by height, with the bar's inside left to the
// caller and corners big enough to be corrected, every frame is the one a fresh glow draws.
TEST_F (BarGlowTest, MovedUpOrDownItRewritesOnlyTheChangedRowsAndDrawsWhatAFreshGlowDraws)
{
    const juce::Rectangle<int> area (0, 0, 60, 150);
    const auto colour = juce::Colour (0xFF30C0FFu);
    // The bottom stays at 140.5, so these tops give heights from 120.5 down to 0.5. No two
    // neighbouring values are equal, which lets every frame expect one more render.
    const float tops[] { 60.0f, 58.5f, 57.25f, 57.0f, 90.0f, 139.5f, 140.0f, 20.0f, 21.0f, 60.0f };
    const auto bottom = 140.5f;

    struct Case { float scale; juce::Point<float> at; float corner; bool byHeight; };
    const Case cases[] { { 1.0f, { 7.0f, 5.0f }, 1.0f, true }, { 2.0f, { 7.0f, 5.0f }, 1.0f, true },
                         { 1.5f, { 3.5f, 2.25f }, 1.0f, true }, { 1.5f, { 7.0f, 5.0f }, 1.0f, false },
                         { 1.0f, { 7.0f, 5.0f }, 8.0f, false }, { 2.0f, { 3.5f, 2.25f }, 8.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.at.toString() + ", corner " + juce::String (c.corner)
                      + (c.byHeight ? ", by height" : ", flat"));
        const auto width = juce::roundToInt (80.0f * c.scale), height = juce::roundToInt (170.0f * c.scale);
        const BarGlow::HeightColour byHeight = c.byHeight ? BarGlow::HeightColour (heightColour) : nullptr;

        const auto paint = [&] (BarGlow& glow, juce::Rectangle<float> bar)
        {
            auto image = blank (width, height);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (c.at).scaled (c.scale));
            // For the slivers, such as 139.5 to 140.5, no whole pixel lies within the bar, so
            // nothing is left out and the whole glow is drawn.
            glow.draw (g, bar, BarGlow::wholePixelsWithin (bar), area, 14, colour, 20.0f, byHeight, 11);
            return image;
        };

        // Lives through all the tops, so rows wrongly kept from an earlier frame would show up
        // against the fresh glow. The images are new on each call and carry nothing over.
        BarGlow kept (5, c.corner);
        auto renders = 0;

        for (const auto top : tops)
        {
            SCOPED_TRACE ("top " + juce::String (top));
            const juce::Rectangle<float> bar (8.0f, top, 40.0f, bottom - top);
            const auto drawn = paint (kept, bar);
            BarGlow fresh (5, c.corner);
            // No tolerance here: both pictures come from the same class, so reusing rows must not
            // change a single channel.
            EXPECT_EQ (largestDifference (paint (fresh, bar), drawn), 0);
            EXPECT_EQ (kept.getRenderCount(), ++renders);
        }

        // A small step leaves most rows as they were.
        paint (kept, { 8.0f, 59.0f, 40.0f, bottom - 59.0f });
        EXPECT_GT (kept.getRowsWrittenLastTime(), 0);
        // The top moved only from 60 to 59. At scale 1 the image has 170 rows, so fewer than 85
        // may be rewritten.
        EXPECT_LT (kept.getRowsWrittenLastTime(), height / 2);

        // A bar moved sideways is made whole again, and still matches.
        const juce::Rectangle<float> moved (9.5f, 59.0f, 40.0f, bottom - 59.0f);
        const auto drawn = paint (kept, moved);
        BarGlow fresh (5, c.corner);
        EXPECT_EQ (largestDifference (paint (fresh, moved), drawn), 0);
        // A fresh glow has no rows to keep, so equal counts show that the kept one rewrote
        // everything, even at scale 2, where the sideways step of 1.5 is three whole pixels.
        EXPECT_EQ (kept.getRowsWrittenLastTime(), fresh.getRowsWrittenLastTime());
    }
}
