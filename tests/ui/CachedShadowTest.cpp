#include "ui/CachedShadow.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ (shadow.getBlurCount(), 6);   // a new path blurs every layer

    juce::Image image (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (image);
    shadow.render (g, square (22.0f), juce::PathStrokeType (2.0f));
    EXPECT_EQ (shadow.getBlurCount(), 8);   // stroked is a different shape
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
