#include "options/GradientStops.h"

#include "ui/ApproxEqual.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 fallbackFirst = 0xFF5B8CFFu;
constexpr juce::uint32 fallbackLast = 0xFFFF5B5Bu;

// A colour's channels scaled the way Colour::darker (0.6) and Colour::brighter (0.4) do, alpha kept.
juce::uint32 mapChannels (juce::uint32 argb, float (*map) (float))
{
    juce::uint32 result = argb & 0xFF000000u;

    for (int shift = 0; shift <= 16; shift += 8)
    {
        const auto channel = (float) ((argb >> shift) & 0xFFu);
        result |= (juce::uint32) (int) map (channel) << shift;
    }

    return result;
}
} // namespace

std::vector<ColourStop> newGradientStops (const AccentPaint& accent)
{
    std::vector<ColourStop> stops;

    if (accent.stops.size() < 2)
    {
        const auto darker = mapChannels (accent.colour, [] (float c) { return c * 0.625f; });
        const auto lighter = mapChannels (accent.colour, [] (float c) { return 255.0f - (255.0f - c) * 0.71428573f; });
        stops = { { 0.0f, darker }, { 1.0f, lighter } };
    }
    else
    {
        stops = accent.stops;
    }

    if (stops.size() < 2)
        stops = fallbackGradientStops();

    return stops;
}

std::vector<ColourStop> fallbackGradientStops()
{
    return { { 0.0f, fallbackFirst }, { 1.0f, fallbackLast } };
}

int findStop (const std::vector<ColourStop>& stops, float position, juce::uint32 colour)
{
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].colour == colour && approxEqual (stops[i].position, position))
            return (int) i;

    return -1;
}

int sortStopsKeepingSelection (std::vector<ColourStop>& stops, int selectedIndex)
{
    const auto hasSelection = selectedIndex >= 0 && selectedIndex < (int) stops.size();
    const auto remembered = hasSelection ? stops[(size_t) selectedIndex] : ColourStop {};

    std::stable_sort (stops.begin(), stops.end(),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });

    if (! hasSelection)
        return selectedIndex;

    return findStop (stops, remembered.position, remembered.colour);
}

juce::uint32 stopsColourAt (const std::vector<ColourStop>& stops, float position)
{
    AccentPaint paint;
    paint.stops = stops;

    if (! stops.empty())
        paint.colour = stops.front().colour;

    return colourAtPosition (paint, position);
}

int addStopAt (std::vector<ColourStop>& stops, float position)
{
    if ((int) stops.size() >= maxGradientStops)
        return -1;

    // The new stop takes the colour already there, so the gradient looks the same.
    stops.push_back ({ position, stopsColourAt (stops, position) });
    return sortStopsKeepingSelection (stops, (int) stops.size() - 1);
}

int removeStopAt (std::vector<ColourStop>& stops, int index)
{
    if ((int) stops.size() <= minGradientStops || index < 0 || index >= (int) stops.size())
        return -1;

    stops.erase (stops.begin() + index);
    return std::min (index, (int) stops.size() - 1);
}

float stripPosition (int x, int stripX, int stripWidth)
{
    if (stripWidth <= 0)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, (float) (x - stripX) / (float) stripWidth);
}
