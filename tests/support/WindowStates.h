#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** Marks a top-level window as minimised (iconic) or normal the way a window manager does, by
    setting its WM_STATE property; the virtual display has no window manager to do it. False when
    the component has no window or the display cannot be reached. */
bool setWindowIconic (juce::Component& topLevel, bool iconic);
} // namespace tonefold::test
