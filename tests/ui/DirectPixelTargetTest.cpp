/*
 * Compares direct writes into the image behind a graphics context with the framework's own
 * drawing, and checks which contexts allow such writes. Each test draws on the same gradient
 * image, sets the origin, transform or clip of a context, and only then builds the target from it,
 * so the target sees that finished state. Validity has to be known before scale, clip or blending
 * are used.
 */
#include "ui/render/DirectPixelTarget.h"

#include "support/PaintAtScale.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // The gradient runs from a half-transparent to an opaque colour, so blending meets many
    // different destination values. The zeroed software image makes two calls with the same format
    // give equal pixels.
    juce::Image blankImage (juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        juce::Image image (format, 40, 30, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x80204060u), 0.0f, 0.0f, juce::Colour (0xFFE0C0A0u), 40.0f, 30.0f, false));
        g.fillAll();
        return image;
    }
}

TEST (DirectPixelTargetTest, OnlyForSoftwareImagesClippedToRectanglesWithoutRotation)
{
    auto image = blankImage();

    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> setUp;
        bool valid;
        float scale;
    };

    const Case cases[] {
        { "plain", [] (juce::Graphics&) {}, true, 1.0f },
        { "moved and clipped to rectangles", [] (juce::Graphics& g) { g.setOrigin (3, 4); g.excludeClipRegion ({ 2, 2, 5, 5 }); }, true, 1.0f },
        { "scaled", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); }, true, 1.5f },
        { "rotated", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f)); }, false, 0.0f },
        { "stretched", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (2.0f, 1.0f)); }, false, 0.0f },
        { "clipped to a path", [] (juce::Graphics& g) { juce::Path p; p.addEllipse (0, 0, 20, 20); g.reduceClipRegion (p); }, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh context per case keeps one case's transform or clip out of the next.
        juce::Graphics g (image);
        c.setUp (g);
        const DirectPixelTarget target (g);
        EXPECT_EQ (target.isValid(), c.valid) << c.name;

        if (c.valid)
        {
            EXPECT_FLOAT_EQ (target.getScale(), c.scale) << c.name;
        }
    }
}

TEST (DirectPixelTargetTest, PicturesBlendAsTheFrameworkDrawsThemInArgbAndRgbTargets)
{
    juce::Path shape;
    shape.addRoundedRectangle (3.3f, 2.6f, 27.4f, 19.7f, 6.2f);
    const juce::Rectangle<int> area (1, 1, 36, 26);

    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colour (0x80402010u));
        // Shifting by (-1, -1) cancels the later draw at (1, 1), so the shape keeps its fractional
        // edges and the partly covered pixels they give.
        g.fillPath (shape, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        auto expected = blankImage (format);
        {
            juce::Graphics g (expected);
            g.excludeClipRegion ({ 10, 10, 4, 4 });
            g.drawImageAt (picture, area.getX(), area.getY());
        }

        auto actual = blankImage (format);
        auto visited = 0;
        {
            juce::Graphics g (actual);
            g.excludeClipRegion ({ 10, 10, 4, 4 });
            const DirectPixelTarget target (g);
            ASSERT_TRUE (target.isValid());
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
            // Row 0 and the line stride are enough to walk the picture, whose size equals the
            // area's.
            target.blendPremultiplied (pixels.getLinePointer (0), pixels.lineStride, area, target.getClip());
            target.visitRows (area, target.getClip(), [&visited] (juce::uint8*, int, int, int count, int) { visited += count; });
        }

        EXPECT_EQ (largestDifference (expected, actual), 0) << (format == juce::Image::RGB ? "RGB" : "ARGB");

        // Every pixel of the area once, but those of the hole.
        EXPECT_EQ (visited, area.getWidth() * area.getHeight() - 16);
    }
}
