#pragma once

/** How the display server repeats a held key. By default X sends a key-up and a key-down for
    every repeat, and a key-up of a real release looks the same; XKB's detectable auto-repeat
    sends the key-downs alone. Message thread only. */
namespace KeyAutoRepeat
{
/** Asks the server, on the framework's own display connection, to send repeats as key-downs
    alone. True when the server does so from now on; false without a display or where the
    server's keyboard extension cannot. */
bool askForDetectableRepeat();

/** Turns the server's repeat marking on or off for the framework's connection (tests try both
    ways a server may behave). True when the server took the setting. */
bool setDetectableRepeat (bool on);
} // namespace KeyAutoRepeat
