#pragma once

/** The framework reads its display connection only when the connection has something to read.
    But every round trip to the display server on that connection (a property read, a sync, a
    query of the pointer or of the window stacking, the framework's own painting included) reads
    whatever has arrived meanwhile into Xlib's queue, and an event taken in that way waits there,
    unseen, until the next one happens to arrive: a click that opens nothing until the mouse moves,
    a key that types only with the next one. The program's frame clock hands such events to the
    framework's loop on every tick. */
namespace X11EventQueue
{
/** Hands the events waiting in the framework's display queue to its event loop now; does nothing
    when none wait, or where there is no display. Message thread only. */
void deliverWaitingEvents();
} // namespace X11EventQueue
