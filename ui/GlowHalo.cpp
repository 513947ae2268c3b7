/*
 * Fakes a glow by stroking one path several times, from wide and faint to narrow and stronger, so
 * the overlapping strokes add up near the line. Both stroke functions share the pass table, the
 * early exit and the alpha calculation, and differ only in filling with a colour or a gradient.
 */
#include "ui/GlowHalo.h"

#include "ui/WidgetPaintStyle.h"

#include <array>

namespace
{
    struct HaloPass
    {
        float widthFactor;
        float alphaFactor;
    };

    // Widest and faintest first, so the tighter passes build up towards the line.
    constexpr std::array<HaloPass, 5> haloPasses { { { 6.0f, 0.04f }, { 4.6f, 0.06f }, { 3.4f, 0.085f },
                                                     { 2.4f, 0.115f }, { 1.7f, 0.15f } } };

    bool haloWanted (const juce::Path& path, float alpha)
    {
        return WidgetPaintStyle::glowEnabled() && ! path.isEmpty() && alpha > 0.0f;
    }

    float passAlpha (float alpha, const HaloPass& pass)
    {
        // The clamp keeps a large glow amount within the 0 to 1 that withAlpha accepts.
        return juce::jlimit (0.0f, 1.0f, WidgetPaintStyle::glowAmount() * alpha * pass.alphaFactor);
    }
}

void strokeGlowHalo (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth, float alpha)
{
    if (! haloWanted (path, alpha))
        return;

    for (const auto& pass : haloPasses)
    {
        if (g.isClipEmpty())
            continue;

        // withAlpha replaces the colour's own alpha, so a translucent colour glows like an opaque
        // one. A 2-pixel line gets strokes of 12, 9.2, 6.8, 4.8 and 3.4 pixels.
        g.setColour (colour.withAlpha (passAlpha (alpha, pass)));
        g.strokePath (path, juce::PathStrokeType (strokeWidth * pass.widthFactor));
    }
}

void strokeGlowHaloGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                             float strokeWidth, float alpha)
{
    if (! haloWanted (path, alpha))
        return;

    for (const auto& pass : haloPasses)
    {
        if (g.isClipEmpty())
            continue;

        // Copied afresh for each pass, because the caller's gradient is const and its stops are
        // overwritten here.
        auto faded = gradient;
        const auto passAlphaValue = passAlpha (alpha, pass);

        for (int i = 0; i < faded.getNumColours(); ++i)
            faded.setColour (i, faded.getColour (i).withAlpha (passAlphaValue));

        g.setGradientFill (faded);
        g.strokePath (path, juce::PathStrokeType (strokeWidth * pass.widthFactor));
    }
}

juce::Colour brightenColour (juce::Colour colour, float gain, float alpha)
{
    const auto r = colour.getFloatRed();
    const auto g = colour.getFloatGreen();
    const auto b = colour.getFloatBlue();
    const auto brightest = juce::jmax (r, g, b);

    auto k = gain;

    // One factor for all channels keeps the hue: (0.5, 0.25, 0.1) with gain 3 gets k = 2 and
    // becomes (1, 0.5, 0.2). The small threshold keeps black from dividing by zero.
    if (brightest > 0.000001f && 1.0f / brightest < gain)
        k = 1.0f / brightest;

    return juce::Colour::fromFloatRGBA (k * r, k * g, k * b, juce::jlimit (0.0f, 1.0f, alpha));
}
