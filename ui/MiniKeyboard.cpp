#include "ui/MiniKeyboard.h"

#include "ui/ColourContrast.h"
#include "ui/ThemePalette.h"

namespace
{
    // White index of each pitch class; -1 for the black keys.
    constexpr int whiteIndex[12] { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };
    // For black keys, the white index of the white key on their left.
    constexpr int blackLeftWhite[12] { -1, 0, -1, 1, -1, -1, 3, -1, 4, -1, 5, -1 };

    constexpr int maxAutomaticOctaves = 6;

    const juce::Colour whiteKeyColour { 0xFFDDDDE1u };

    // Below this contrast with the background the unlit white keys melt into it (the light theme):
    // they are outlined in a colour that stands out from it as graphics should (3:1).
    constexpr float outlinedBelowContrast = 2.0f;
}

void MiniKeyboard::setNotes (const juce::Array<int>& newNotes)
{
    std::set<int> next;

    for (auto note : newNotes)
        if (note >= 0)
            next.insert (note);

    if (next == notes)
        return;

    notes = std::move (next);
    repaint();
}

void MiniKeyboard::clearNotes()
{
    if (notes.empty())
        return;

    notes.clear();
    repaint();
}

void MiniKeyboard::setOctaveCount (int newOctaves)
{
    if (newOctaves == octaves)
        return;

    octaves = newOctaves;
    repaint();
}

int MiniKeyboard::getOctaveCount() const
{
    if (octaves > 0)
        return octaves;

    if (notes.empty())
        return 1;

    return juce::jmin (*notes.rbegin() / 12 + 1, maxAutomaticOctaves);
}

void MiniKeyboard::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    if (W < 14.0f || H < 6.0f)
        return;

    const auto n = getOctaveCount();
    const auto e = W / (7.0f * (float) n);
    const auto f = juce::jmin (0.12f * e, 1.0f);
    const auto corner = juce::jmin (0.22f * e, 2.0f);
    const auto isShown = [this] (int note) { return notes.count (note) > 0; };

    // On a light background the keys get an outline, so the keyboard keeps its shape.
    const auto outlined = contrastRatio (whiteKeyColour, ThemePalette::windowBackground) < outlinedBelowContrast;

    for (int i = 0; i < 12 * n; ++i)
    {
        const auto w = whiteIndex[i % 12];

        if (w < 0)
            continue;

        const juce::Rectangle<float> key (e * (float) (w + 7 * (i / 12)), 0.0f, juce::jmax (e - f, 1.0f), H);
        g.setColour (isShown (i) ? ThemePalette::accent : whiteKeyColour);
        g.fillRoundedRectangle (key, corner);

        if (outlined && ! isShown (i))
        {
            g.setColour (ThemePalette::scrollbarThumb);
            g.drawRoundedRectangle (key.reduced (0.5f), corner, 1.0f);
        }
    }

    const auto o = juce::jmax (0.62f * e, 2.0f);
    const auto blackHeight = 0.62f * H;

    for (int i = 0; i < 12 * n; ++i)
    {
        const auto k = blackLeftWhite[i % 12];

        if (k < 0)
            continue;

        const auto u = e * (float) (7 * (i / 12) + k + 1) - o / 2.0f - f / 2.0f;

        g.setColour (ThemePalette::windowBackground);
        g.fillRoundedRectangle (u - f, 0.0f, 2.0f * f + o, blackHeight, corner);

        g.setColour (isShown (i) ? ThemePalette::accent : juce::Colour (0xFF2C2C30u));
        g.fillRoundedRectangle (u, 0.0f, o, blackHeight, corner);
    }
}
