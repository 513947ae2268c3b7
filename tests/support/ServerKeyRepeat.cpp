/*
 * Switches auto-repeat on for the whole X server, then reads the setting back, so the result is
 * what the server reports.
 */
#include "support/ServerKeyRepeat.h"

#include <X11/Xlib.h>

namespace tonefold::test
{
bool turnServerKeyRepeatOn()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XAutoRepeatOn (display);
    XKeyboardState state {};
    XGetKeyboardControl (display, &state);
    XCloseDisplay (display);
    return state.global_auto_repeat == AutoRepeatModeOn;
}
} // namespace tonefold::test
