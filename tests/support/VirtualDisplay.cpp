#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace tonefold::test
{
namespace
{
// The connection that keeps the names alive for the life of the process.
void* keptDisplay = nullptr;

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
} // namespace

bool prepareVirtualDisplayForWindows()
{
    if (keptDisplay != nullptr)
        return true;

    if (std::getenv ("DISPLAY") == nullptr)
        return false;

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

    keptDisplay = openDisplay (nullptr);

    if (keptDisplay == nullptr)
        return false;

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
