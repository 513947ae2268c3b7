#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Windows that take no mouse input at all. On X11 a window that asks for no mouse events (the
    framework's windowIgnoresMouseClicks) still holds the pointer: a click on it goes to its own
    ancestors, never to the window that shows through where it is transparent. And the framework
    drops a click on one of its windows where another of its desktop windows lies in front in its
    own desktop list, whatever that window's input area. Message thread only. */
namespace WindowInputShape
{
/** Gives the component's desktop window an empty input shape (the X Shape extension), so that
    the X server sends every click to whatever lies below it on the screen, and puts it behind all
    the framework's other desktop windows in the framework's desktop list, so that the window
    below handles the click. The window must then be raised on the screen with
    DesktopWindowStacking::raise, never with toFront, and must not be always on top (either would
    put it in front in the list again). False when the component has no desktop window of its own
    or the display has no shape extension. */
bool passClicksThrough (juce::Component& window);

/** Whether the component's desktop window has an empty input shape. */
bool passesClicksThrough (juce::Component& window);
} // namespace WindowInputShape
