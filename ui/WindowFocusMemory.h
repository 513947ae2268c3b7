#pragma once

#include <JuceHeader.h>

/** A window gives the keyboard focus back to the component it noted when it last lost it, each
    time the display server says the window is active again. After a pop-up menu that news can
    come after a command has already moved the focus on, and the window then hands it back to
    the control that opened the menu. */
namespace WindowFocusMemory
{
    /** Makes the window of the component that has the keyboard focus note that component as the
        one to give it back to. Nothing when the focus is not in the component's window. */
    void rememberFocusIn (juce::Component& anyComponentOfTheWindow);
}
