/*
 * Tests how PixelAnchor turns a logical point under a Graphics transform into a whole device pixel
 * plus a remainder in 256ths of a pixel. One test checks that split and the mapping between
 * logical and picture coordinates. The other draws a picture through the anchor with the direct
 * blend on and off, and requires both results to equal a plain unscaled blit pixel for pixel.
 */
#include "ui/render/PixelAnchor.h"
#include "ui/render/SoftwareImageBlend.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image blank (int w, int h)
    {
        // The pixels start cleared, so whatever a test leaves unpainted compares equal between
        // images.
        return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }

    /** A picture with soft and hard edges and translucent pixels. */
    juce::Image picture()
    {
        auto image = blank (21, 13);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xC0FF8020u));
        g.fillEllipse (1.5f, 1.5f, 18.0f, 10.0f);
        g.setColour (juce::Colour (0xFF2040FFu));
        g.fillRect (8, 4, 5, 5);
        return image;
    }
}

TEST (PixelAnchorTest, FindsThePixelAndTheFractionAPointFallsOn)
{
    struct Case
    {
        float scale;
        juce::Point<float> origin, point;
        juce::Point<int> pixel, steps;
    };

    // The device position is (point + origin) * scale. In the fourth case x is 7.25 * 1.5 =
    // 10.875, so pixel 10 and 0.875 * 256 = 224 steps; y is 4 * 1.5 = 6 exactly, so 0 steps.
    const Case cases[] {
        { 1.0f, {}, { 3.0f, 4.0f }, { 3, 4 }, { 0, 0 } },
        { 2.0f, { 7.0f, 5.0f }, { 3.0f, 4.0f }, { 20, 18 }, { 0, 0 } },
        { 1.5f, { 7.0f, 5.0f }, {}, { 10, 7 }, { 128, 128 } },
        { 1.5f, { 7.0f, 5.0f }, { 0.25f, -1.0f }, { 10, 6 }, { 224, 0 } },
        { 1.25f, { 1.0f, 1.0f }, { 0.1f, 0.0f }, { 1, 1 }, { 96, 64 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + c.origin.toString() + " " + c.point.toString());
        auto image = blank (64, 64);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (c.origin.x, c.origin.y).scaled (c.scale));
        const PixelAnchor anchor (g, c.point);

        EXPECT_FLOAT_EQ (anchor.getScale(), c.scale);
        EXPECT_EQ (anchor.getPixel(), c.pixel);
        EXPECT_EQ (anchor.getPhaseSteps(), c.steps);

        // Picture positions and logical points map back and forth.
        const auto p = anchor.toPicture (c.point + juce::Point<float> (2.0f, 3.0f));
        // Picture positions count from the anchor's whole pixel, so the remainder is added: at
        // scale 1.5 with 128 steps, x is 3 + 0.5 = 3.5.
        EXPECT_NEAR (p.x, 2.0f * c.scale + (float) c.steps.x / 256.0f, 1.0e-4f);
        EXPECT_NEAR (p.y, 3.0f * c.scale + (float) c.steps.y / 256.0f, 1.0e-4f);
        EXPECT_NEAR (anchor.toLogical (p).x, c.point.x + 2.0f, 1.0e-4f);
    }
}

// Drawn for an anchor, a picture lands on whole pixels however the point falls: blended
// directly, and through the framework when the direct drawing is off, to the same pixels.
TEST (PixelAnchorTest, DrawsPicturesOnWholePixelsDirectlyOrThroughTheFramework)
{
    const auto source = picture();

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        juce::Image viaAnchor[2];

        for (const auto off : { false, true })
        {
            // This switch is static and outlives the loop, so it is turned back off below before
            // the reference is drawn and before other tests run.
            SoftwareImageBlend::setDirectPathsForcedOff (off);
            auto image = blank (80, 60);
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xFF102030u));
                // Excluded before the transform is added, so the hole is in device pixels and has
                // the same place at every scale.
                g.excludeClipRegion ({ 20, 16, 5, 4 });
                g.addTransform (juce::AffineTransform::translation (7.0f, 5.0f).scaled (scale));
                const PixelAnchor anchor (g, { 1.0f, 2.0f });
                anchor.draw (g, source, source.getBounds(), { 2, -1 });
            }

            viaAnchor[off ? 1 : 0] = image;
        }

        SoftwareImageBlend::setDirectPathsForcedOff (false);

        // The framework's blit of the picture at the anchor's pixel, moved by (2, -1), under the
        // same clip.
        auto blitted = blank (80, 60);
        {
            juce::Graphics g (blitted);
            g.fillAll (juce::Colour (0xFF102030u));
            // A second context on the same image carries the transform just to build the anchor; g
            // stays unscaled, so its blit lands on device pixels. At scale 1.5 the anchor's pixel
            // is (12, 10) and the picture goes to (14, 9).
            juce::Graphics scaled (blitted);
            scaled.addTransform (juce::AffineTransform::translation (7.0f, 5.0f).scaled (scale));
            const PixelAnchor anchor (scaled, { 1.0f, 2.0f });
            g.excludeClipRegion ({ 20, 16, 5, 4 });
            g.drawImageAt (source, anchor.getPixel().x + 2, anchor.getPixel().y - 1);
        }

        for (const auto& image : viaAnchor)
        {
            int differing = 0;

            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x)
                    differing += image.getPixelAt (x, y) != blitted.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0);
        }
    }
}
