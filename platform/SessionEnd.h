#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** The end of a desktop session as the application sees it: SIGTERM (logout, shutdown, kill),
    SIGHUP (the session or its terminal went away) and the loss of the connection to the X display.
    Each becomes a request to quit, handed to the message thread, so that the application closes as
    it does from its close button (takes written, layout and settings saved) instead of being cut
    off where it stands.

    The signal handlers only write a byte into a pipe, which is safe in a signal handler; the
    message thread reads the pipe through the framework's event loop. Xlib ends the process after a
    lost connection has been reported: it is told not to, the display is marked lost and the same
    request follows. A write into the gone server's socket fails with an error instead of ending the
    process by SIGPIPE. Message thread only. */
namespace SessionEnd
{
/** Installs the handlers (once per process) and starts handing requests to onQuitRequested on the
    message thread, at most once per watch; a later call replaces the callback and watches again.
    The framework's event loop must exist. */
void watch (std::function<void()> onQuitRequested);

/** Stops handing requests on: SIGTERM or SIGHUP coming afterwards ends the program as it would
    without a handler. A broken pipe still does not. */
void stopWatching();

/** True once the connection to the X display was lost: nothing can be shown any more. Any
    thread. */
bool isDisplayLost() noexcept;

/** What the last request was for: "SIGTERM", "SIGHUP" or "the X display connection was lost";
    empty before any. */
juce::String lastReason();
} // namespace SessionEnd
