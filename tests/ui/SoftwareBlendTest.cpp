#include "ui/render/FrameworkRules.h"
#include "ui/render/SoftwareBlend.h"
#include "ui/render/SoftwareImageBlend.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

namespace
{
    /** A target with a different colour in every pixel, so that every blend shows. */
    juce::Image patternedTarget (juce::Image::PixelFormat format)
    {
        juce::Image image (format, 64, 48, true, juce::SoftwareImageType());

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 5), (juce::uint8) ((x + y) * 3), (juce::uint8) (60 + x + y)));

        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** A colour that is not fully transparent. */
    juce::Colour randomColour (juce::Random& random)
    {
        return juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                             (juce::uint8) random.nextInt (256), (juce::uint8) (1 + random.nextInt (255)));
    }

    /** Horizontal bands of differing widths, as a clip made of a widget's visible parts is. */
    juce::RectangleList<int> bandedClip (juce::Random& random)
    {
        juce::RectangleList<int> clip;

        for (int band = 0, y = random.nextInt (6); band < 1 + random.nextInt (4) && y < 48; ++band)
        {
            const auto height = 1 + random.nextInt (16);
            const auto left = random.nextInt (20);
            clip.add ({ left, y, 8 + random.nextInt (60 - left), height });
            y += height + random.nextInt (3);
        }

        return clip;
    }

    /** Whether drawing through the framework and the direct way, each into the same patterned
        target under the clip and at the scale, gives every pixel alike. */
    bool drawsAlike (juce::Image::PixelFormat format, const juce::RectangleList<int>& clip, float scale,
                     const std::function<void (juce::Graphics&, bool throughFramework)>& draw)
    {
        auto expected = patternedTarget (format);
        auto actual = expected.createCopy();

        for (auto* target : { &expected, &actual })
        {
            juce::Graphics g (*target);
            g.reduceClipRegion (clip);
            g.addTransform (juce::AffineTransform::scale (scale));
            draw (g, target == &expected);
        }

        return samePixels (expected, actual);
    }

    /** How a graphics context is set up before drawing: moved, clipped, or both. */
    struct Setup
    {
        const char* name;
        std::function<void (juce::Graphics&)> apply;
    };

    const Setup setups[] {
        { "plain", [] (juce::Graphics&) {} },
        { "moved", [] (juce::Graphics& g) { g.setOrigin ({ 7, 5 }); } },
        { "clipped", [] (juce::Graphics& g) { g.excludeClipRegion ({ 10, 10, 12, 30 }); g.reduceClipRegion ({ 3, 2, 50, 40 }); } },
    };
}

TEST (SoftwareBlendTest, RoundedPanelMatchesTheFrameworkToTheBit)
{
    // Inside the target, up to its right side, and beyond it.
    const juce::Rectangle<int> panels[] { { 2, 3, 40, 30 }, { 4, 3, 60, 30 }, { 10, 5, 70, 20 } };

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        for (const auto& setup : setups)
        {
            for (const auto& panel : panels)
            {
                SCOPED_TRACE (setup.name);
                SCOPED_TRACE (panel.toString());
                auto expected = patternedTarget (format);
                auto actual = expected.createCopy();

                for (const auto colour : { juce::Colour (0x59202428u), juce::Colour (0xFF3080FFu), juce::Colour (0x01FFFFFFu) })
                {
                    {
                        juce::Graphics g (expected);
                        setup.apply (g);
                        g.setColour (colour);
                        g.fillRoundedRectangle (panel.toFloat(), 4.0f);
                    }

                    juce::Graphics g (actual);
                    setup.apply (g);
                    g.setColour (colour);
                    SoftwareBlend::fillRoundedRectangle (g, panel, 4);
                }

                EXPECT_TRUE (samePixels (expected, actual));
            }
        }
    }
}

TEST (SoftwareBlendTest, ImageMatchesTheFrameworkToTheBit)
{
    juce::Image glow (juce::Image::ARGB, 30, 20, true, juce::SoftwareImageType());

    for (int y = 0; y < glow.getHeight(); ++y)
        for (int x = 0; x < glow.getWidth(); ++x)
            glow.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 8), 200, (juce::uint8) (y * 12), (juce::uint8) ((x * y) % 256)));

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);
        auto expected = patternedTarget (juce::Image::ARGB);
        auto actual = expected.createCopy();
        const auto placement = juce::AffineTransform::translation (6.0f, 9.0f);

        {
            juce::Graphics g (expected);
            setup.apply (g);
            g.drawImageTransformed (glow, placement);
        }

        juce::Graphics g (actual);
        setup.apply (g);
        ASSERT_TRUE (SoftwareImageBlend::blend (g, glow, glow.getBounds(), placement));
        EXPECT_TRUE (samePixels (expected, actual));
    }
}

// Random panels under clips of several rectangles of different widths, some cutting through the
// corners' rows, at whole display scales: the corners' bands are filled through the framework,
// whose edge tables are made over the clip's bounds, so a band whose part of the clip is
// narrower than the whole clip must not change their levels.
TEST (SoftwareBlendTest, RoundedPanelsUnderBandedClipsMatchTheFrameworkToTheBit)
{
    juce::Random random (2024);
    auto mismatches = 0;

    for (int i = 0; i < 3000; ++i)
    {
        const auto format = random.nextBool() ? juce::Image::ARGB : juce::Image::RGB;
        // Whole scales, and fractional ones that put sides and corners' rows between pixels.
        const auto scale = std::array { 1.0f, 1.0f, 2.0f, 1.5f, 1.25f, 1.75f }[(size_t) random.nextInt (6)];
        const juce::Rectangle<int> panel (random.nextInt (20) - 4, random.nextInt (14) - 4, 4 + random.nextInt (50), 4 + random.nextInt (36));
        const auto corner = random.nextInt (9);
        const auto colour = randomColour (random);
        const auto clip = bandedClip (random);
        const juce::Rectangle<float> after ((float) random.nextInt (40), (float) random.nextInt (30), 20.0f, 15.0f);

        const auto alike = drawsAlike (format, clip, scale, [&] (juce::Graphics& g, bool throughFramework)
        {
            g.setColour (colour);

            if (throughFramework)
                g.fillRoundedRectangle (panel.toFloat(), (float) corner);
            else
                SoftwareBlend::fillRoundedRectangle (g, panel, corner);

            // What is drawn next reaches the whole clip again.
            g.setColour (colour.withRotatedHue (0.5f));
            g.fillRect (after);
        });

        if (! alike)
        {
            ++mismatches;
            ADD_FAILURE() << "panel " << panel.toString() << ", corner " << corner << ", scale " << scale << ", clip "
                          << clip.getBounds().toString() << " in " << clip.getNumRectangles() << " parts";

            if (mismatches > 5)
                return;
        }
    }
}

// A small shape filled under a clip cut down to its surroundings comes out as the framework's
// fill under the whole clip: lines and rounded boxes, inside the clip, across its edges and
// beside the ends of its rectangles, at whole and fractional scales.
//
// Every rectangle of the clip runs down to the target's foot, and the shapes stay clear of its
// last rows: when the framework clips the last row of an edge table that row has no room to
// spare in, it copies one value past the row (the address sanitizer reports the overlap), with
// either fill. Rows differ in width all the same, so a cut clip's bounds still meet a shape
// otherwise than the whole clip's do.
TEST (SoftwareBlendTest, SmallShapesUnderACutClipMatchTheFrameworkToTheBit)
{
    juce::Random random (77);
    auto mismatches = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto format = random.nextBool() ? juce::Image::ARGB : juce::Image::RGB;
        const float scales[] { 1.0f, 2.0f, 1.5f, 1.25f };
        const auto scale = scales[random.nextInt (4)];
        const juce::Point<int> origin (random.nextInt (5) - 2, random.nextInt (5) - 2);
        const auto colour = randomColour (random);
        const auto at = [&random] (float range) { return (float) random.nextInt (juce::jmax (1, (int) (range * 4.0f))) / 4.0f - 2.0f; };

        // The logical rows a shape may reach, moved by the origin, and stay above the last four
        // physical rows.
        const auto room = 44.0f / scale - 4.0f;
        juce::Path shape;

        if (random.nextBool())
            shape.addLineSegment ({ at (44), at (room), at (44), at (room) }, 0.5f + (float) random.nextInt (6) / 2.0f);
        else
            shape.addRoundedRectangle (at (40), at (room / 2.0f), 1.0f + at (20), 1.0f + at (room / 2.0f), (float) random.nextInt (5));

        juce::RectangleList<int> clip;

        for (int band = 0, y = random.nextInt (6); band < 1 + random.nextInt (4) && y < 48; ++band)
        {
            const auto left = random.nextInt (20);
            clip.add ({ left, y, 8 + random.nextInt (60 - left), 48 - y });
            y += 1 + random.nextInt (18);
        }

        const auto alike = drawsAlike (format, clip, scale, [&] (juce::Graphics& g, bool throughFramework)
        {
            g.setOrigin (origin);
            g.setColour (colour);

            if (throughFramework)
                g.fillPath (shape);
            else
                SoftwareBlend::fillSmallPath (g, shape);
        });

        if (! alike)
        {
            ++mismatches;
            ADD_FAILURE() << "shape " << shape.getBounds().toString() << ", scale " << scale << ", origin " << origin.toString()
                          << ", clip " << clip.getBounds().toString() << " in " << clip.getNumRectangles() << " parts";

            if (mismatches > 5)
                return;
        }
    }
}

// A vertical gradient's rows written straight into the target come out as the framework's
// gradient fill of the same area, at whole and fractional display scales, with the area's sides
// on whole pixels and on fractions of one (a key of a keyboard whose keys do not fall on whole
// pixels), narrower than a pixel, and its top and bottom on fractions of a pixel.
TEST (SoftwareBlendTest, GradientRowsMatchTheFrameworkToTheBit)
{
    juce::ColourGradient gradient (juce::Colour (0xFF102040u), 0.0f, 40.0f, juce::Colour (0xFFF0E020u), 0.0f, 4.0f, false);
    gradient.addColour (0.4, juce::Colour (0xFF20C080u));
    FrameworkRules::VerticalGradient rows;

    for (const auto scale : { 1.0f, 2.0f, 3.0f, 1.5f, 1.25f })
    {
        for (const auto& area : { juce::Rectangle<float> (5.0f, 4.0f, 12.0f, 36.0f), juce::Rectangle<float> (3.0f, 9.3f, 20.0f, 20.45f),
                                  juce::Rectangle<float> (0.0f, 20.6f, 7.0f, 0.3f), juce::Rectangle<float> (5.25f, 4.0f, 12.5f, 36.0f),
                                  juce::Rectangle<float> (2.7f, 9.3f, 14.35f, 20.45f), juce::Rectangle<float> (6.4f, 3.0f, 0.45f, 30.0f),
                                  juce::Rectangle<float> (0.6f, 2.5f, 1.3f, 33.7f), juce::Rectangle<float> (7.003f, 5.0f, 4.999f, 25.0f) })
        {
            SCOPED_TRACE (area.toString() + " at " + juce::String (scale));
            auto expected = patternedTarget (juce::Image::ARGB);
            auto actual = expected.createCopy();

            for (auto* target : { &expected, &actual })
            {
                juce::Graphics g (*target);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.excludeClipRegion ({ 8, 12, 3, 3 });

                if (target == &expected)
                {
                    g.setGradientFill (gradient);
                    g.fillRect (area);
                }
                else
                {
                    SoftwareBlend::fillVerticalGradient (g, area, gradient, rows);
                }
            }

            EXPECT_TRUE (samePixels (expected, actual));
        }
    }
}

// Every channel value at every alpha, premultiplied as the framework premultiplies a pixel.
TEST (SoftwareBlendTest, PremultiplyingMatchesTheFrameworksPixelsForEveryChannelAndAlpha)
{
    int wrong = 0;

    for (juce::uint32 alpha = 0; alpha < 256; ++alpha)
    {
        for (juce::uint32 channel = 0; channel < 256; ++channel)
        {
            // A stray alpha byte in the colour must not matter.
            const auto colour = 0x5A000000u | (channel << 16) | ((255 - channel) << 8) | ((channel * 7) & 0xFFu);
            juce::PixelARGB expected;
            expected.setARGB ((juce::uint8) alpha, (juce::uint8) channel, (juce::uint8) (255 - channel), (juce::uint8) ((channel * 7) & 0xFFu));
            expected.premultiply();
            wrong += FrameworkRules::premultiplied (colour, alpha) != expected.getNativeARGB() ? 1 : 0;
        }
    }

    EXPECT_EQ (wrong, 0);
}

// Fractions all over 0..1 (every step of 1/255 and its halves), beyond both ends and not a
// number: each makes the byte the framework's float colour makes of it.
TEST (SoftwareBlendTest, ColourBytesFromFractionsAreTheFrameworksForEveryStep)
{
    std::vector<float> fractions { -1.0f, -0.0f, 0.0f, 1.0f, 1.5f, std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(), 1.0e-30f, 0.99999994f };

    for (int step = 0; step <= 2 * 255; ++step)
        for (const auto nudge : { -1.0e-6f, 0.0f, 1.0e-6f })
            fractions.push_back ((float) step / 510.0f + nudge);

    juce::Random random (79);

    for (int i = 0; i < 20000; ++i)
        fractions.push_back (random.nextFloat());

    int wrong = 0;

    for (const auto f : fractions)
        wrong += FrameworkRules::colourByte (f) != juce::Colour::fromFloatRGBA (f, 0.0f, 0.0f, 1.0f).getRed() ? 1 : 0;

    EXPECT_EQ (wrong, 0);
}

// The direct drawing is on where its probes match the framework (as they do with the framework
// it was written against); off, every direct path declines and the framework draws instead.
TEST (SoftwareBlendTest, DirectDrawingIsOnWhereItsProbesMatchAndCanBeTurnedOff)
{
    EXPECT_TRUE (SoftwareImageBlend::directPathsEnabled());

    juce::Image target (juce::Image::ARGB, 32, 32, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    EXPECT_NE (SoftwareImageBlend::rendererStateOf (g), nullptr);

    SoftwareImageBlend::setDirectPathsForcedOff (true);
    EXPECT_FALSE (SoftwareImageBlend::directPathsEnabled());
    EXPECT_EQ (SoftwareImageBlend::rendererStateOf (g), nullptr);
    EXPECT_FALSE (SoftwareBlend::fillRectangle (g, { 1, 1, 4, 4 }));
    EXPECT_FALSE (SoftwareImageBlend::blend (g, target, { 0, 0, 2, 2 }, {}));
    SoftwareImageBlend::setDirectPathsForcedOff (false);
    EXPECT_TRUE (SoftwareImageBlend::directPathsEnabled());
}
