/*
 * Edits and samples plain lists of colour stops without knowing about any component. Adding a stop
 * ends in sortStopsKeepingSelection, which restores the order by position and says where the
 * followed stop went. Functions that return an index use -1 for a refused edit or a stop not
 * found. Sampling wraps the list in an AccentPaint, so that colourAtPosition can read it.
 */
#include "options/GradientStops.h"

#include "ui/ApproxEqual.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 fallbackFirst = 0xFF5B8CFFu;
constexpr juce::uint32 fallbackLast = 0xFFFF5B5Bu;
} // namespace

std::vector<ColourStop> newGradientStops (const AccentPaint& accent)
{
    if (accent.isGradient())
        return accent.stops;

    const juce::Colour colour (accent.colour);
    return { { 0.0f, colour.darker (0.6f).getARGB() }, { 1.0f, colour.brighter (0.4f).getARGB() } };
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
    // Copied before sorting, because the index may name another stop afterwards. With stops at
    // 0.6, 0.5 and 0.8 and index 0 selected, the result is 1.
    const auto remembered = hasSelection ? stops[(size_t) selectedIndex] : ColourStop {};

    std::stable_sort (stops.begin(), stops.end(),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });

    if (! hasSelection)
        return selectedIndex;

    return findStop (stops, remembered.position, remembered.colour);
}

namespace
{
AccentPaint paintOfStops (const std::vector<ColourStop>& stops)
{
    AccentPaint paint;
    paint.stops = stops;

    if (! stops.empty())
        paint.colour = stops.front().colour;

    return paint;
}
} // namespace

juce::uint32 stopsColourAt (const std::vector<ColourStop>& stops, float position)
{
    return colourAtPosition (paintOfStops (stops), position);
}

void fillStopsStrip (juce::Graphics& g, const std::vector<ColourStop>& stops, juce::Rectangle<int> area)
{
    // One copy of the stops for the whole strip, not one per column.
    const auto paint = paintOfStops (stops);
    // Dividing by the width less one puts 0 on the first column and 1 on the last: in 101 px,
    // column 25 samples 0.25. The minimum of 1 avoids dividing by zero on a one-pixel strip.
    const auto last = (float) juce::jmax (area.getWidth() - 1, 1);

    for (int i = 0; i < area.getWidth(); ++i)
    {
        g.setColour (juce::Colour (colourAtPosition (paint, (float) i / last)));
        g.fillRect (area.getX() + i, area.getY(), 1, area.getHeight());
    }
}

int addStopAt (std::vector<ColourStop>& stops, float position)
{
    if ((int) stops.size() >= maxGradientStops)
        return -1;

    // The new stop takes the colour already there, so the gradient looks the same.
    stops.push_back ({ position, stopsColourAt (stops, position) });
    // The new stop was appended, so the last index is the one to follow through the sort.
    return sortStopsKeepingSelection (stops, (int) stops.size() - 1);
}

int removeStopAt (std::vector<ColourStop>& stops, int index)
{
    if ((int) stops.size() <= minGradientStops || index < 0 || index >= (int) stops.size())
        return -1;

    stops.erase (stops.begin() + index);
    // Selects the stop that moved into the gap, or the new last one: removing index 1 of 4 gives
    // 1, removing index 3 gives 2.
    return std::min (index, (int) stops.size() - 1);
}

float stripPosition (int x, int stripX, int stripWidth)
{
    if (stripWidth <= 0)
        return 0.0f;

    // With a strip at x 12, 400 wide, x 112 gives 0.25, and an x left of the strip gives 0.
    return juce::jlimit (0.0f, 1.0f, (float) (x - stripX) / (float) stripWidth);
}
