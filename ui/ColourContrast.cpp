/*
 * Measures the contrast of two colours and shifts a text colour towards black or white until it
 * can be read. readableOn rests each decision on contrastRatio, which compares two relative
 * luminances; nothing is kept between calls.
 */
#include "ui/ColourContrast.h"

#include <cmath>

namespace
{
float relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto c = (float) channel / 255.0f;
        return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
    };

    return 0.2126f * linear (colour.getRed()) + 0.7152f * linear (colour.getGreen()) + 0.0722f * linear (colour.getBlue());
}
} // namespace

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour readableOn (juce::Colour background, juce::Colour preferred, float minimumRatio)
{
    // The search runs on an opaque colour, so that interpolating changes the colour alone; the
    // returned colour gets the preferred alpha back.
    const auto opaque = preferred.withAlpha ((juce::uint8) 255);

    if (contrastRatio (background, opaque) >= minimumRatio)
        return preferred;

    // Towards whichever end reads better on this background.
    const auto pole = contrastRatio (background, juce::Colours::black) >= contrastRatio (background, juce::Colours::white)
                        ? juce::Colours::black
                        : juce::Colours::white;

    // Along the way the ratio passes the minimum once from below: halving finds the least change.
    auto low = 0.0f, high = 1.0f;

    // Past this check high = 1 is known to reach the ratio, and the halving keeps that true of
    // high.
    if (contrastRatio (background, opaque.interpolatedWith (pole, high)) < minimumRatio)
        return pole.withAlpha (preferred.getAlpha());

    // Sixteen halvings narrow the amount to 1/65536, finer than one step of an 8-bit channel.
    for (int i = 0; i < 16; ++i)
    {
        const auto mid = 0.5f * (low + high);

        if (contrastRatio (background, opaque.interpolatedWith (pole, mid)) >= minimumRatio)
            high = mid;
        else
            low = mid;
    }

    return opaque.interpolatedWith (pole, high).withAlpha (preferred.getAlpha());
}
