#include "ui/SoftwareBlend.h"
#include "ui/SoftwareImageBlend.h"

#include <gtest/gtest.h>

#include <functional>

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
