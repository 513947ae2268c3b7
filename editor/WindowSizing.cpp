/*
 * Stateless arithmetic on sizes and positions. editorSizeLimits makes the limits that
 * clampSizeIntoLimits can apply; the other functions work from their arguments alone, one axis at
 * a time.
 */
#include "editor/WindowSizing.h"

#include <cmath>

namespace windowsizing
{
windowsize::Limits editorSizeLimits (juce::Rectangle<int> userArea) noexcept
{
    windowsize::Limits limits;
    limits.minWidth = minEditorWidth;
    limits.minHeight = minEditorHeight;
    // Each axis has its own floor: a 2560 x 1000 area gives a maximum of 2560 x 1080.
    limits.maxWidth = juce::jmax (maxEditorFloorWidth, userArea.getWidth());
    limits.maxHeight = juce::jmax (maxEditorFloorHeight, userArea.getHeight());
    return limits;
}

juce::Point<int> clampSizeIntoLimits (int width, int height, const windowsize::Limits& limits) noexcept
{
    const auto clampSide = [] (int value, int minimum, int maximum)
    {
        // The minimum is tested first, so it wins should the maximum lie below it.
        return value < minimum ? minimum : juce::jmin (value, maximum);
    };

    return { clampSide (width, limits.minWidth, limits.maxWidth), clampSide (height, limits.minHeight, limits.maxHeight) };
}

juce::Point<int> positionInsideArea (juce::Rectangle<int> window, juce::Rectangle<int> userArea) noexcept
{
    const auto clampAxis = [] (int position, int size, int areaStart, int areaSize)
    {
        // In an area from 0 to 1920, an 800 wide window at 1500 is pulled back to 1120.
        if (size <= areaSize && position >= areaStart)
            return juce::jmin (position, areaStart + areaSize - size);

        return areaStart;
    };

    return { clampAxis (window.getX(), window.getWidth(), userArea.getX(), userArea.getWidth()),
             clampAxis (window.getY(), window.getHeight(), userArea.getY(), userArea.getHeight()) };
}

int lockedWindowHeight (int windowWidth, int sideChrome, int topChrome, double ratio) noexcept
{
    const auto contentWidth = juce::jmax (1, windowWidth - sideChrome);
    // nearbyint follows the default rounding mode: halves go to the even neighbour.
    const auto contentHeight = std::nearbyint ((double) contentWidth / ratio);
    const auto height = (double) topChrome + contentHeight;

    // Written as a negated test so that NaN also ends here and never reaches the cast.
    if (! (height > 0.0))
        return 0;

    // Capped while still a double, because casting a value beyond the int range is undefined.
    return (int) juce::jmin (height, (double) std::numeric_limits<int>::max());
}

int countedChrome (int chrome, int extent) noexcept
{
    return chrome > 0 && chrome < extent / 3 ? chrome : 0;
}
} // namespace windowsizing
