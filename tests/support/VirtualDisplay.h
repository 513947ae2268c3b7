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
    every test executable calls it first thing in main. Does nothing without a display. */
bool prepareVirtualDisplayForWindows();
} // namespace tonefold::test
