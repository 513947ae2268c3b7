#pragma once

#include "canvas/WindowSizeRules.h"

#include <JuceHeader.h>

/** The arithmetic of the application window around the editor: size limits from a display's user
    area, keeping a window on its display, the height an aspect lock gives a window, and how much
    of a window's frame a content constrainer may take off. Display areas come in as arguments, so
    every rule is a plain function of rectangles. */
namespace windowsizing
{
constexpr int minEditorWidth = 460, minEditorHeight = 300;

// The largest editor size is never below this, also on a small or unknown display.
constexpr int maxEditorFloorWidth = 1920, maxEditorFloorHeight = 1080;

/** 460 x 300 up to the user area's size, the maximum at least 1920 x 1080; an empty area (no
    display known) gives 1920 x 1080. */
windowsize::Limits editorSizeLimits (juce::Rectangle<int> userArea) noexcept;

/** Each side below its minimum becomes the minimum, else it is capped at the maximum. */
juce::Point<int> clampSizeIntoLimits (int width, int height, const windowsize::Limits& limits) noexcept;

/** Where a window with these bounds goes so that it lies in the user area: on each axis it stays
    when it fits and starts inside the area (pulled back when its far edge sticks out), else it
    aligns to the area's near edge. A window larger than the area thus shows its top-left part. */
juce::Point<int> positionInsideArea (juce::Rectangle<int> window, juce::Rectangle<int> userArea) noexcept;

/** The window height that gives content of the window's width less its side chrome (at least 1)
    the ratio width / height, plus the top chrome; halves round to even, never below 0. The ratio
    must be above 0. */
int lockedWindowHeight (int windowWidth, int sideChrome, int topChrome, double ratio) noexcept;

/** The part of a frame a constrainer takes off a window of this extent: the chrome when it is
    above 0 and below a third of the extent (integer third), else 0, so a tiny or odd window is
    never reduced to nothing. */
int countedChrome (int chrome, int extent) noexcept;
} // namespace windowsizing
