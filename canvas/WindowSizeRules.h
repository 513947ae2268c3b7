#pragma once

#include <JuceHeader.h>

/** The window size the edit bar's SIZE fields ask for, as plain arithmetic. */
namespace windowsize
{
struct Limits
{
    int minWidth = 200, minHeight = 200, maxWidth = 4096, maxHeight = 4096;
};

/** A width-to-height ratio locks the window's shape only when it is finite and above 0; any
    other value (a damaged layout file can hold one) means free. */
bool isLockedRatio (double ratio) noexcept;

/** The size for the typed width and height: the side typed (the width when fromWidth) is clamped
    to its limits and, with a locked ratio, the other side follows; a side beyond its maximum then
    pulls the other one back; both end inside the limits. Products are taken in double and
    clamped before they become ints, so no ratio can overflow them. Halves round to even. */
juce::Point<int> fitWindowSize (int width, int height, bool fromWidth, const Limits& limits, double ratio);
} // namespace windowsize
