#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** Holds the window manager of this process's display (stopped with SIGSTOP) while it lives, so
    that requests to it wait; it runs on when this ends or resume is called. The manager is found
    as the process of that name whose DISPLAY is this process's, so that the managers of other
    tests' displays run on. */
class StalledWindowManager final
{
public:
    explicit StalledWindowManager (const juce::String& processName = "openbox");
    ~StalledWindowManager();

    /** Whether a manager was found and stopped. */
    bool isStalled() const noexcept     { return pid > 0; }

    void resume();

private:
    int pid = 0;

    JUCE_DECLARE_NON_COPYABLE (StalledWindowManager)
};

/** Rewrites a window's size hints (WM_NORMAL_HINTS) without a position or size of their own,
    keeping the rest, as the framework's X11 layer leaves them whenever it writes the size limits;
    read on a connection of the test's own. False when the display or the hints cannot be reached. */
bool clearPlaceFromHints (unsigned long window);
} // namespace tonefold::test
