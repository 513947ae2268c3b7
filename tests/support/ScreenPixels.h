#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tonefold::test
{
/** What the X server shows in an area of the screen (the root window's pixels, whatever window
    or compositing manager drew them), as an RGB image; a null image when the display cannot be
    read. Use it to see what the user sees where the framework's own snapshots cannot tell: a
    window's see-through parts, or stale pixels a closed window left behind. */
juce::Image grabScreen (juce::Rectangle<int> area);
} // namespace tonefold::test
