#include "canvas/WindowSizeRules.h"

#include <cmath>

namespace windowsize
{
bool isLockedRatio (double ratio) noexcept
{
    return std::isfinite (ratio) && ratio > 0.0;
}

juce::Point<int> fitWindowSize (int width, int height, bool fromWidth, const Limits& limits, double ratio)
{
    const auto minW = (double) limits.minWidth, maxW = (double) limits.maxWidth;
    const auto minH = (double) limits.minHeight, maxH = (double) limits.maxHeight;
    const auto locked = isLockedRatio (ratio);

    // std::nearbyint in the default rounding mode takes halves to the even neighbour.
    auto w = (double) width, h = (double) height;

    if (fromWidth)
    {
        w = juce::jlimit (minW, maxW, w);

        if (locked)
            h = std::nearbyint (w / ratio);
    }
    else
    {
        h = juce::jlimit (minH, maxH, h);

        if (locked)
            w = std::nearbyint (h * ratio);
    }

    if (locked)
    {
        if (w > maxW)
        {
            w = maxW;
            h = std::nearbyint (maxW / ratio);
        }

        if (h > maxH)
        {
            h = maxH;
            w = std::nearbyint (maxH * ratio);
        }
    }

    // jlimit also takes an infinite quotient of a vanishing ratio back into range.
    return { (int) juce::jlimit (minW, maxW, w), (int) juce::jlimit (minH, maxH, h) };
}
} // namespace windowsize
