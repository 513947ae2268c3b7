#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tonefold::test
{
namespace
{
// The connection that keeps the names alive for the life of the process, and the display it is
// on: a display of the process's own replaces the one the suite runs under.
void* keptDisplay = nullptr;
std::string preparedDisplay;

// Test processes run side by side on one display, so a window another process has just closed
// can still be named by a focus or stacking query here. The application ignores such errors (the
// framework installs a handler that does, but only when it runs as an application); without one,
// Xlib's default handler ends the test process. Each is still written to the test's output.
int reportAndIgnore (Display*, XErrorEvent* error)
{
    std::fprintf (stderr, "Ignored X error %d (request %d.%d) on resource 0x%lx\n", (int) error->error_code,
                  (int) error->request_code, (int) error->minor_code, (unsigned long) error->resourceid);
    return 0;
}

pid_t ownDisplayServer = 0;

void endOwnDisplay()
{
    if (ownDisplayServer > 0)
    {
        kill (ownDisplayServer, SIGTERM);
        waitpid (ownDisplayServer, nullptr, 0);
        ownDisplayServer = 0;
    }
}
} // namespace

bool startOwnDisplayIfAsked()
{
    const auto* asked = std::getenv ("TONEFOLD_TEST_OWN_DISPLAY");

    if (asked == nullptr || std::strcmp (asked, "1") != 0 || ownDisplayServer > 0)
        return true;

    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return false;

    const auto parent = getpid();
    const auto child = fork();

    if (child < 0)
    {
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        return false;
    }

    if (child == 0)
    {
        // The server goes when this process does, however it ends.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (getppid() != parent)
            _exit (1);

        close (pipeEnds[0]);
        const auto fd = std::to_string (pipeEnds[1]);
        execl ("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*> (nullptr));
        _exit (127);
    }

    close (pipeEnds[1]);
    ownDisplayServer = child;
    std::atexit (endOwnDisplay);

    // The server writes its display number once it takes connections.
    std::string number;
    pollfd waiting { pipeEnds[0], POLLIN, 0 };

    while (poll (&waiting, 1, 20000) > 0)
    {
        char c = 0;

        if (read (pipeEnds[0], &c, 1) != 1 || c == '\n')
            break;

        number += c;
    }

    close (pipeEnds[0]);

    if (number.empty())
    {
        std::fprintf (stderr, "The test's own virtual display did not start\n");
        endOwnDisplay();
        return false;
    }

    setenv ("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

bool prepareVirtualDisplayForWindows()
{
    const auto* display = std::getenv ("DISPLAY");

    if (display == nullptr)
        return false;

    if (keptDisplay != nullptr && preparedDisplay == display)
        return true;

    auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);
    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
    auto sync = reinterpret_cast<Flush> (dlsym (library, "XFlush"));
    auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler"));

    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr || setErrorHandler == nullptr)
        return false;

    setErrorHandler (reportAndIgnore);

    // A connection to a display prepared before stays open: its names live as long as it does.
    auto* connection = openDisplay (nullptr);

    if (connection == nullptr)
        return false;

    keptDisplay = connection;
    preparedDisplay = display;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                        "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                        "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS",
                        "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
        internAtom (keptDisplay, name, 0);

    sync (keptDisplay);
    return true;
}
} // namespace tonefold::test
