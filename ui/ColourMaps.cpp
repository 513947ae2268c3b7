/*
 * Turns a level into a colour, either from a fixed list of stops or from a ramp built on the
 * theme's accent. colourMapColour picks the source by index: stopListColour interpolates within
 * the fixed lists, accentRamp computes its colour on each call and so follows the current accent.
 * Both clamp the level first.
 */
#include "ui/ColourMaps.h"

#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <array>
#include <vector>

namespace
{
    // Same order as colourMapNames without its first entry: map index 1 is element 0 here.
    const std::array<std::vector<ColourMapStop>, 5> fixedMaps {
        // Magma
        std::vector<ColourMapStop> { { 0.0f, 0x00, 0x00, 0x04 }, { 0.25f, 0x50, 0x12, 0x7B }, { 0.5f, 0xB6, 0x36, 0x79 },
                                     { 0.75f, 0xFC, 0x89, 0x61 }, { 1.0f, 0xFC, 0xFD, 0xBF } },
        // Viridis
        std::vector<ColourMapStop> { { 0.0f, 0x44, 0x01, 0x54 }, { 0.25f, 0x3B, 0x52, 0x8B }, { 0.5f, 0x21, 0x91, 0x8C },
                                     { 0.75f, 0x5E, 0xC9, 0x62 }, { 1.0f, 0xFD, 0xE7, 0x25 } },
        // Ice
        std::vector<ColourMapStop> { { 0.0f, 0x00, 0x00, 0x00 }, { 0.4f, 0x0C, 0x28, 0x6E }, { 0.7f, 0x20, 0x8C, 0xDC },
                                     { 1.0f, 0xE0, 0xF8, 0xFF } },
        // Mono
        std::vector<ColourMapStop> { { 0.0f, 0x00, 0x00, 0x00 }, { 1.0f, 0xFF, 0xFF, 0xFF } },
        // Neon
        std::vector<ColourMapStop> { { 0.0f, 0x26, 0x08, 0x4C }, { 0.3f, 0x80, 0x1C, 0xA8 }, { 0.55f, 0xDB, 0x30, 0x98 },
                                     { 0.8f, 0xF9, 0x3C, 0x48 }, { 1.0f, 0xFF, 0x8E, 0x3A } },
    };

    juce::Colour colourOf (const ColourMapStop& stop)
    {
        return juce::Colour (stop.red, stop.green, stop.blue);
    }

    /** A level outside 0..1 is clamped; one that is not a number counts as 0. */
    float clampedLevel (float level)
    {
        // Any comparison with NaN is false, so NaN takes the 0 branch.
        return level > 0.0f ? juce::jmin (level, 1.0f) : 0.0f;
    }
}

juce::StringArray colourMapNames()
{
    return { "Accent", "Magma", "Viridis", "Ice", "Mono", "Neon" };
}

juce::Colour stopListColour (const ColourMapStop* stops, int count, float level)
{
    if (stops == nullptr || count <= 0)
        return juce::Colour (0xFF000000u);

    const auto x = clampedLevel (level);

    if (x <= stops[0].position)
        return colourOf (stops[0]);

    // Stops must be in ascending order of position. The first stop at or above x ends the search,
    // so the one before it lies below x and t stays within 0..1. In Magma, level 0.3 falls between
    // 0.25 and 0.5, and t = 0.05 / 0.25 = 0.2.
    for (int i = 1; i < count; ++i)
    {
        if (stops[i].position >= x)
        {
            const auto& a = stops[i - 1];
            const auto& b = stops[i];
            const auto t = (x - a.position) / juce::jmax (b.position - a.position, 0.000001f);
            return colourOf (a).interpolatedWith (colourOf (b), t).withAlpha ((juce::uint8) 255);
        }
    }

    return colourOf (stops[count - 1]);
}

juce::Colour accentRamp (float level)
{
    // The level is used twice: as the place to sample the accent paint and as the mixing amount
    // below. 0.3 is halfway from the well background to the accent, 0.8 halfway from the accent to
    // white.
    const auto x = clampedLevel (level);
    const auto accent = juce::Colour (colourAtPosition (WidgetPaintStyle::effectivePaint(), x));

    // In double, so that 1 lands exactly on white and 0.6 exactly on the accent.
    const auto level64 = (double) x;

    if (level64 < 0.6)
        return ThemePalette::wellBackground.interpolatedWith (accent, (float) (level64 / 0.6));

    return accent.interpolatedWith (juce::Colour (0xFFFFFFFFu), (float) ((level64 - 0.6) / 0.4));
}

juce::Colour colourMapColour (int index, float level)
{
    // Index 0 and anything out of range end here, so the subtraction below cannot leave the array.
    if (index < 1 || index > (int) fixedMaps.size())
        return accentRamp (level);

    const auto& stops = fixedMaps[(size_t) (index - 1)];
    return stopListColour (stops.data(), (int) stops.size(), level);
}
