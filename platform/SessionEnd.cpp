// The framework's X11 declarations are wanted for its display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/SessionEnd.h"

#include "log/Log.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// What a byte in the pipe stands for besides a signal number.
constexpr char displayLostByte = 'X';

// Set once, before any handler is installed; the handlers only read them.
int pipeReadEnd = -1;
int pipeWriteEnd = -1;

std::atomic<bool> displayLost { false };
std::atomic<bool> watching { false };

/** Writes one byte into the pipe; nothing else, so it may run in a signal handler, or on whichever
    thread met the lost display. A full pipe already holds a request. */
void post (char byte) noexcept
{
    const auto savedErrno = errno;

    if (pipeWriteEnd >= 0)
        [[maybe_unused]] const auto written = ::write (pipeWriteEnd, &byte, 1);

    errno = savedErrno;
}

void onSignal (int signal)
{
    // Nobody would carry the request out: the signal does what it does without a handler.
    if (! watching.load())
    {
        ::signal (signal, SIG_DFL);
        ::raise (signal);
        return;
    }

    post ((char) signal);
}

int onDisplayIoError (::Display*)
{
    displayLost.store (true);
    post (displayLostByte);
    return 0;
}

/** A write into a connection whose other end has gone (the X server's socket, once the display
    went away) raises SIGPIPE in the writing thread, and that signal would end the process before
    the loss could be reported and the takes saved. Here it does nothing, so the write fails with
    EPIPE and the caller meets the loss as an error. A handler rather than ignoring the signal:
    programs this one starts get the default back when they run. */
void onBrokenPipe (int)
{
}

/** Xlib calls this after a lost connection has been reported and would otherwise end the process:
    returning keeps it alive, with every later request on that connection failing at once. */
void keepRunningAfterIoError (::Display*, void*)
{
}

struct Watch
{
    std::function<void()> onQuitRequested;
    bool delivered = false;
    bool installed = false;
    juce::String lastReason;
};

Watch& watchState()
{
    static Watch state;
    return state;
}

juce::String describe (char byte)
{
    if (byte == (char) SIGTERM)
        return "SIGTERM";

    if (byte == (char) SIGHUP)
        return "SIGHUP";

    return "the X display connection was lost";
}

/** The message thread's end of the pipe: every byte read, one request handed on per watch. */
void readRequests (int fd)
{
    juce::String reason;
    char bytes[64];

    for (;;)
    {
        const auto count = ::read (fd, bytes, sizeof (bytes));

        if (count <= 0)
            break;

        for (ssize_t i = 0; i < count; ++i)
            if (reason.isEmpty() || bytes[i] == displayLostByte)
                reason = describe (bytes[i]);
    }

    auto& state = watchState();

    if (reason.isEmpty() || state.delivered || state.onQuitRequested == nullptr)
        return;

    state.delivered = true;
    state.lastReason = reason;
    logLine ("Session end: " + reason + " -- closing as from the close button");

    const auto callback = state.onQuitRequested;
    callback();
}

bool install()
{
    int ends[2] {};

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        logLine ("Session end: no pipe for the signals (" + juce::String (errno) + ") -- SIGTERM ends the program at once");
        return false;
    }

    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGHUP, &action, nullptr);

    // Kept for the whole run: the shutdown itself still writes to a display that may be gone.
    struct sigaction brokenPipe {};
    brokenPipe.sa_handler = onBrokenPipe;
    sigemptyset (&brokenPipe.sa_mask);
    brokenPipe.sa_flags = SA_RESTART;
    sigaction (SIGPIPE, &brokenPipe, nullptr);

    // In place of the framework's handler, which would stop the event loop without saving.
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
    {
        XSetIOErrorHandler (onDisplayIoError);
        XSetIOErrorExitHandler (display, keepRunningAfterIoError, nullptr);
    }

    juce::LinuxEventLoop::registerFdCallback (pipeReadEnd, readRequests);
    return true;
}
} // namespace

namespace SessionEnd
{
void watch (std::function<void()> onQuitRequested)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& state = watchState();

    if (! state.installed)
        state.installed = install();

    state.onQuitRequested = std::move (onQuitRequested);
    state.delivered = false;
    watching = state.installed;
}

void stopWatching()
{
    watching = false;
    watchState().onQuitRequested = nullptr;
}

bool isDisplayLost() noexcept
{
    return displayLost.load();
}

juce::String lastReason()
{
    return watchState().lastReason;
}
} // namespace SessionEnd
