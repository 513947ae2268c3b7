#include "ui/glow/GlowHalo.h"
#include "ui/WidgetPaintStyle.h"

#include "support/PaintAtScale.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    class GlowHaloTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            savedOn = appGlowEnabled;
            savedAmount = appGlowAmount;
            appGlowEnabled = true;
            appGlowAmount = 1.0f;
        }

        void TearDown() override
        {
            appGlowEnabled = savedOn;
            appGlowAmount = savedAmount;
        }

        /** A halo of the path in the gradient, 60 x 40 logical pixels moved by a fraction of a
            pixel, at the scale. */
        static juce::Image gradientHalo (const juce::Path& path, const juce::ColourGradient& gradient, float scale)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (60.0f * scale), juce::roundToInt (40.0f * scale), true,
                               juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (halfwayOffset).scaled (scale));
            strokeGlowHaloGradient (g, path, gradient, 1.5f, 1.0f);
            return image;
        }

        /** Where a red-to-blue pixel's colour lies between the two. */
        static float blueShare (juce::Colour pixel)
        {
            return (float) pixel.getBlue() / (float) (pixel.getRed() + pixel.getBlue());
        }

        static constexpr juce::Point<float> halfwayOffset { 0.37f, 0.61f };

        static juce::Path line()
        {
            juce::Path p;
            p.startNewSubPath (10.0f, 20.0f);
            p.lineTo (90.0f, 20.0f);
            return p;
        }

        static juce::Image draw (const std::function<void (juce::Graphics&)>& paint)
        {
            juce::Image image (juce::Image::ARGB, 100, 40, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            paint (g);
            return image;
        }

        static bool isBlank (const juce::Image& image)
        {
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() != 0)
                        return false;

            return true;
        }

        bool savedOn = true;
        float savedAmount = 1.0f;
    };
}

TEST_F (GlowHaloTest, NothingIsDrawnWithoutGlowPathOrAlpha)
{
    const juce::ColourGradient gradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 100.0f, 0.0f, false);

    struct Case
    {
        const char* what;
        bool glowOn;
        bool emptyPath;
        float alpha;
    };

    const Case cases[] {
        { "glow off", false, false, 1.0f },
        { "empty path", true, true, 1.0f },
        { "alpha 0", true, false, 0.0f },
        { "negative alpha", true, false, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        appGlowEnabled = c.glowOn;
        const auto path = c.emptyPath ? juce::Path() : line();

        EXPECT_TRUE (isBlank (draw ([&] (juce::Graphics& g) { strokeGlowHalo (g, path, juce::Colours::red, 2.0f, c.alpha); })));
        EXPECT_TRUE (isBlank (draw ([&] (juce::Graphics& g) { strokeGlowHaloGradient (g, path, gradient, 2.0f, c.alpha); })));
    }
}

TEST_F (GlowHaloTest, FiveFaintStrokesReachSixTimesTheWidth)
{
    const auto image = draw ([] (juce::Graphics& g) { strokeGlowHalo (g, line(), juce::Colours::red, 2.0f, 1.0f); });

    // Alphas add up as the passes overlap: all five on the line, the widest alone near its edge.
    const auto onLine = image.getPixelAt (50, 20);
    const auto outer = image.getPixelAt (50, 14); // 6 px off: only the 12 px wide pass
    EXPECT_GT (onLine.getAlpha(), outer.getAlpha());
    EXPECT_NEAR (outer.getAlpha(), 10, 1);        // 0.04 of 255
    EXPECT_EQ (outer.getRed(), 255);
    EXPECT_EQ (image.getPixelAt (50, 12).getAlpha(), 0);

    // The amount scales every pass.
    appGlowAmount = 2.0f;
    const auto brighter = draw ([] (juce::Graphics& g) { strokeGlowHalo (g, line(), juce::Colours::red, 2.0f, 1.0f); });
    EXPECT_NEAR (brighter.getPixelAt (50, 14).getAlpha(), 20, 1);
}

TEST_F (GlowHaloTest, GradientHaloKeepsTheStopColours)
{
    const juce::ColourGradient gradient (juce::Colours::red, 10.0f, 0.0f, juce::Colours::blue, 90.0f, 0.0f, false);
    const auto image = draw ([&] (juce::Graphics& g) { strokeGlowHaloGradient (g, line(), gradient, 2.0f, 1.0f); });

    const auto left = image.getPixelAt (12, 20);
    const auto right = image.getPixelAt (88, 20);
    EXPECT_GT (left.getAlpha(), 0);
    EXPECT_GT (left.getRed(), 200);
    EXPECT_LT (left.getBlue(), 40);
    EXPECT_GT (right.getBlue(), 200);
    EXPECT_LT (right.getRed(), 40);
}

TEST (BrightenColourTest, LiftsTowardsFullBrightnessWithoutPassingIt)
{
    struct Case
    {
        juce::uint32 colour;
        float gain, alpha;
        juce::uint32 expected;
    };

    const Case cases[] {
        { 0xFF402010u, 10.0f, 1.0f, 0xFFFF8040u },  // k = 255/64: the brightest channel becomes full
        { 0xFF402010u, 1.5f, 1.0f, 0xFF603018u },   // every channel times 1.5
        { 0xFF000000u, 10.0f, 1.0f, 0xFF000000u },  // black stays black
        { 0xFFFFFFFFu, 0.5f, 1.0f, 0xFF808080u },   // a gain below 1 darkens
        { 0xFF402010u, 1.0f, 0.5f, 0x80402010u },
        { 0x00402010u, 1.0f, 2.0f, 0xFF402010u },   // alpha clamped into 0..1; the colour's own alpha is ignored
        { 0xFF402010u, 1.0f, -1.0f, 0x00402010u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.colour) + " gain " + juce::String (c.gain));
        EXPECT_EQ (brightenColour (juce::Colour (c.colour), c.gain, c.alpha).getARGB(), c.expected);
    }
}

TEST_F (GlowHaloTest, GradientAcrossGivesEveryColumnItsOwnColourAtEveryScale)
{
    // A gradient running straight across colours a column in one colour, taken where the column
    // lies along the gradient: a steep zigzag puts many rows in each column, and a short
    // gradient makes one column's colour plainly differ from its neighbour's.
    const auto gradientStart = 20.0f, gradientLength = 16.0f;
    const juce::ColourGradient gradient (juce::Colours::red, gradientStart, 0.0f,
                                         juce::Colours::blue, gradientStart + gradientLength, 0.0f, false);
    juce::Path zigzag;
    zigzag.startNewSubPath (12.0f, 6.0f);

    for (int i = 1; i <= 16; ++i)
        zigzag.lineTo (12.0f + 2.0f * (float) i, i % 2 == 1 ? 34.0f : 6.0f);

    const auto offset = halfwayOffset;

    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto image = gradientHalo (zigzag, gradient, scale);

        // The ramp holds about one entry per device pixel of the gradient; premultiplying rounds.
        const auto tolerance = 0.5f / (gradientLength * scale) + 0.02f;
        auto columnsChecked = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alongGradient = juce::jlimit (0.0f, 1.0f, (((float) x + 0.5f) / scale - offset.x - gradientStart) / gradientLength);

            for (int y = 0; y < image.getHeight(); ++y)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (pixel.getAlpha() < 48)
                    continue;

                ASSERT_NEAR (blueShare (pixel), alongGradient, tolerance) << "at " << x << ", " << y;

                if (y == image.getHeight() - 1 || image.getPixelAt (x, y + 1).getAlpha() < 48)
                    ++columnsChecked;
            }
        }

        EXPECT_GT (columnsChecked, (int) (30.0f * scale));
    }
}

TEST_F (GlowHaloTest, GradientDownGivesEveryRowItsOwnColourAtEveryScale)
{
    // A gradient running down colours each pixel by its row: a zigzag running across from edge
    // to edge puts many columns in each row, and a short gradient makes one row's colour plainly
    // differ from the next's.
    const auto gradientStart = 10.0f, gradientLength = 16.0f;
    const juce::ColourGradient gradient (juce::Colours::red, 0.0f, gradientStart, juce::Colours::blue, 0.0f,
                                         gradientStart + gradientLength, false);
    juce::Path zigzag;
    zigzag.startNewSubPath (6.0f, 6.0f);

    for (int i = 1; i <= 14; ++i)
        zigzag.lineTo (i % 2 == 1 ? 54.0f : 6.0f, 6.0f + 2.0f * (float) i);

    const auto offset = halfwayOffset;

    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto image = gradientHalo (zigzag, gradient, scale);

        const auto tolerance = 0.5f / (gradientLength * scale) + 0.02f;
        auto rowsChecked = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto alongGradient = juce::jlimit (0.0f, 1.0f, (((float) y + 0.5f) / scale - offset.y - gradientStart) / gradientLength);
            auto checked = false;

            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (pixel.getAlpha() < 48)
                    continue;

                ASSERT_NEAR (blueShare (pixel), alongGradient, tolerance) << "at " << x << ", " << y;
                checked = true;
            }

            rowsChecked += checked ? 1 : 0;
        }

        EXPECT_GT (rowsChecked, (int) (20.0f * scale));
    }
}

TEST_F (GlowHaloTest, AKeptHaloDrawsEachFrameAsAFreshOneAtEveryScale)
{
    // A kept halo measures frame after frame into the same storage and must leave none of a
    // frame's distances behind for the next: random steep curves of every height, one colour
    // and a gradient in turn, drawn by one kept halo and by a fresh one.
    juce::Random random (41);
    GlowHalo kept;
    const juce::ColourGradient gradient (juce::Colours::orange, 5.0f, 0.0f, juce::Colours::cyan, 95.0f, 0.0f, false);

    for (const auto& where : everyScaleAndAnOddPlace)
    {
        SCOPED_TRACE ("scale " + juce::String (where.scale) + " at " + where.at.toString());

        for (int frame = 0; frame < 24; ++frame)
        {
            juce::Path curve;
            const auto span = 2.0f + random.nextFloat() * 30.0f;
            curve.startNewSubPath (4.0f, 20.0f);

            for (auto x = 4.0f; x < 96.0f;)
            {
                x += 0.5f + random.nextFloat() * 3.0f;
                curve.lineTo (x, 20.0f + (random.nextFloat() - 0.5f) * span);
            }

            const auto useGradient = frame % 2 == 1;
            const auto paint = [&] (GlowHalo& halo)
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt (110.0f * where.scale), juce::roundToInt (50.0f * where.scale), true,
                                   juce::SoftwareImageType());
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::translation (where.at).scaled (where.scale));

                if (useGradient)
                    halo.drawGradient (g, curve, gradient, 1.5f, 1.0f);
                else
                    halo.draw (g, curve, juce::Colours::orange, 1.5f, 1.0f);

                return image;
            };

            GlowHalo fresh;
            const auto expected = paint (fresh);
            const auto actual = paint (kept);
            const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly), e (expected, juce::Image::BitmapData::readOnly);
            auto same = true;

            for (int y = 0; y < expected.getHeight(); ++y)
                same = same && std::memcmp (a.getLinePointer (y), e.getLinePointer (y), (size_t) (expected.getWidth() * a.pixelStride)) == 0;

            ASSERT_TRUE (same) << "frame " << frame;
        }
    }
}
