#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** The X server's own pointer, moved and clicked through xdotool (the XTest extension), so events
    reach the program as the user's mouse sends them: through the window system, to whatever
    window lies under the pointer. Positions are screen coordinates. */
struct RealPointer
{
    /** Moves the pointer there and waits until it has arrived; false when xdotool failed. */
    static bool moveTo (juce::Point<int> point)
    {
        return run ({ "mousemove", "--sync", juce::String (point.x), juce::String (point.y) });
    }

    /** Moves the pointer there and clicks the left button count times (a double click for 2). */
    static bool clickAt (juce::Point<int> point, int count = 1)
    {
        return run ({ "mousemove", "--sync", juce::String (point.x), juce::String (point.y), "click", "--repeat",
                      juce::String (count), "--delay", "80", "1" });
    }

    /** Moves the pointer there and clicks as a person picks a menu item: after a moment on it,
        with the button held for a moment. The framework's menus poll the button, and ignore a
        release that comes right after they opened; a click of a few microseconds can go unseen. */
    static bool pickAt (juce::Point<int> point)
    {
        return run ({ "mousemove", "--sync", juce::String (point.x), juce::String (point.y), "sleep", "0.3",
                      "mousedown", "1", "sleep", "0.15", "mouseup", "1" });
    }

private:
    static bool run (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);

        juce::ChildProcess xdotool;
        return xdotool.start (command) && xdotool.waitForProcessToFinish (20000) && xdotool.getExitCode() == 0;
    }
};
} // namespace tonefold::test
