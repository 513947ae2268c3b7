/*
 * Keeps a hover flag in step with the mouse, repainting on each change, and calls onClick, if set,
 * unless the press became a drag.
 */
#include "canvas/FrameChromeButton.h"

FrameChromeButton::FrameChromeButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FrameChromeButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void FrameChromeButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FrameChromeButton::mouseUp (const juce::MouseEvent& e)
{
    if (onClick != nullptr && ! e.mouseWasDraggedSinceMouseDown())
        onClick();
}
