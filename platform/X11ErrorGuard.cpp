// The framework's X11 declarations (its display connection, its lock and its loaded Xlib entry
// points) are wanted here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11ErrorGuard.h"

#include "log/Log.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>

namespace
{
using juce::X11Symbols;

// The errors logged in full; later ones are only counted, so a window that keeps failing cannot
// flood the log.
constexpr int loggedErrors = 8;

std::atomic<int> dropped { 0 };

// Hosts make and delete plug-in instances on threads of their choosing.
std::mutex guardLock;
int guards = 0;
bool installed = false; // whether handleXError is in the process's chain of handlers
XErrorHandler previousHandler = nullptr;

::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

int handleXError (::Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == frameworkDisplay())
    {
        // Called by Xlib while it reads the connection; only the log is touched here, never X.
        if (dropped.fetch_add (1) < loggedErrors)
            logLine ("X11: dropped error " + juce::String ((int) event->error_code) + " of request "
                     + juce::String ((int) event->request_code) + "." + juce::String ((int) event->minor_code)
                     + " on resource 0x" + juce::String::toHexString ((juce::int64) event->resourceid));

        return 0;
    }

    return previousHandler != nullptr ? previousHandler (display, event) : 0;
}
} // namespace

X11ErrorGuard::X11ErrorGuard()
{
    const std::scoped_lock lock (guardLock);

    if (guards++ > 0 || installed)
        return;

    previousHandler = XSetErrorHandler (handleXError);
    installed = true;
}

X11ErrorGuard::~X11ErrorGuard()
{
    const std::scoped_lock lock (guardLock);

    if (--guards > 0)
        return;

    // Errors of requests already sent arrive with later replies: read them while still guarded.
    // Only the message thread may use the connection (a plug-in's framework does not make Xlib
    // thread-safe).
    auto* display = frameworkDisplay();

    if (display != nullptr && juce::MessageManager::existsAndIsCurrentThread())
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        X11Symbols::getInstance()->xSync (display, False);
    }

    const auto current = XSetErrorHandler (previousHandler);

    // A handler installed after ours (which calls ours for errors it does not take) stays: taking
    // ours away under it would break its chain.
    if (current != handleXError)
    {
        XSetErrorHandler (current);
        return;
    }

    installed = false;
    previousHandler = nullptr;
}

int X11ErrorGuard::droppedErrorCount() noexcept
{
    return dropped.load();
}
