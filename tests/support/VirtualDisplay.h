#pragma once

namespace tonefold::test
{
/** Makes a virtual X display (Xvfb, no window manager) able to host top-level windows: the
    framework sets the window-manager protocols on every new window but only looks their names up,
    and on a display no window manager has touched the names do not exist yet, which ends the
    process with an X error. Creates those names on a connection of its own that stays open, so a
    server that resets when its last client leaves keeps them. Also ignores X protocol errors (each
    is written to standard error) as the application does, rather than ending the process on one
    caused by another test process's window closing. Call before the framework opens the display;
    every test executable calls it first thing in main, after startOwnDisplayIfAsked. A call for
    a display other than the one prepared before (DISPLAY changed) prepares that one as well.
    Does nothing without a display. */
bool prepareVirtualDisplayForWindows();

/** When the environment asks for it (TONEFOLD_TEST_OWN_DISPLAY=1), starts a virtual X display for
    this process alone and points DISPLAY at it: tests that need the keyboard focus then never lose
    it to a window of another test running at the same time. The server ends with the process (and
    is told to end should the process die first). Call first thing in main; false when the display
    was asked for and could not be started. */
bool startOwnDisplayIfAsked();
} // namespace tonefold::test
