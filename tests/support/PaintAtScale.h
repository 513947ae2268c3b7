#pragma once

#include <JuceHeader.h>

#include <array>
#include <cstdlib>
#include <utility>

// Where a component is painted on a display of some scale: a logical position that may fall
// between physical pixels.
struct ScaledPlacement
{
    float scale;
    juce::Point<float> at;
};

// The places the drawing tests compare pictures at: whole scales, a fractional one, and a place
// that lands on half a physical pixel.
inline constexpr std::array<ScaledPlacement, 4> everyScaleAndAnOddPlace {
    ScaledPlacement { 1.0f, { 7.0f, 5.0f } }, ScaledPlacement { 2.0f, { 7.0f, 5.0f } },
    ScaledPlacement { 1.5f, { 7.0f, 5.0f } }, ScaledPlacement { 1.5f, { 3.5f, 2.25f } }
};

// Paints the component as a display of that scale would, at that place, into a software image
// with room round it, over a backdrop when one is given.
inline juce::Image paintAtScale (juce::Component& component, const ScaledPlacement& where,
                                 juce::Colour backdrop = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (component.getWidth() + 14) * where.scale),
                       juce::roundToInt ((float) (component.getHeight() + 10) * where.scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);

    if (! backdrop.isTransparent())
        g.fillAll (backdrop);

    g.addTransform (juce::AffineTransform::translation (where.at).scaled (where.scale));
    component.paintEntireComponent (g, false);
    return image;
}

// The largest difference of any channel between two images of one size.
inline int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto& [u, v] : { std::pair { p.getRed(), q.getRed() }, { p.getGreen(), q.getGreen() },
                                       { p.getBlue(), q.getBlue() }, { p.getAlpha(), q.getAlpha() } })
                largest = juce::jmax (largest, std::abs ((int) u - (int) v));
        }
    }

    return largest;
}

// How many pixels of two images of one size differ in any channel.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    auto differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return differing;
}
