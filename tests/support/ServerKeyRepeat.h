#pragma once

namespace tonefold::test
{
/** Turns the X server's key auto-repeat on (a virtual display may start without it), on a
    connection of its own to the display in DISPLAY. True when the server repeats held keys now. */
bool turnServerKeyRepeatOn();
} // namespace tonefold::test
