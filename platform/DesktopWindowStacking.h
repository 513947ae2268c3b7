#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Stacking and see-through support of the program's own desktop windows.

    On X11 the framework falls short here: its toBehind puts the window in front of the other one
    (and does nothing when the other is a temporary window), and its toFront only asks a window
    manager to activate the window, so without one, or for a temporary window, nothing moves. These
    calls restack the top-level windows themselves: the window manager's frame where it reparents
    a window, the window itself where it does not. Message thread only. */
namespace DesktopWindowStacking
{
/** Whether a compositing manager runs on the display's default screen (it owns the
    _NET_WM_CM_S<screen> selection). Without one no window can be see-through. */
bool hasCompositingManager();

/** Whether the program's windows can be see-through here: the framework can make them so and a
    compositing manager draws them over what lies behind. */
bool canShowTranslucentWindows();

/** Replaces the answer of canShowTranslucentWindows (tests that need no compositor use it); an
    empty function restores the platform's own. */
void setTranslucentWindowsQueryForTesting (std::function<bool()> query);

/** Puts lower's top-level window directly below upper's. Both components must be on the desktop
    and shown; lower must be a temporary window (one the window manager leaves alone), which is
    placed without asking the window manager. Returns whether the display's stacking order shows
    lower directly below upper afterwards. */
bool placeDirectlyBelow (juce::Component& lower, juce::Component& upper);

/** Whether lower's top-level window lies directly below upper's in the display's stacking
    order. */
bool isDirectlyBelow (juce::Component& lower, juce::Component& upper);

/** Whether the window's top-level window is on screen for the user: mapped and viewable, not
    minimised or hidden by the window manager, and on the desktop the user is looking at (or on
    all of them). False for a component without a window. */
bool isShownOnCurrentDesktop (juce::Component& window);

/** Raises the window to the top of the stacking order without activating it: a temporary window
    (or any window when no window manager runs) directly, a managed one through the window
    manager's restack request. Does nothing for a hidden window. */
void raise (juce::Component& window);

/** Waits until the display server has carried out every request the program made so far (a
    window closed, say), then draws at once the parts of the window that this uncovered, which
    the framework would otherwise draw only when its event loop next runs. */
void redrawUncoveredParts (juce::Component& window);
}
