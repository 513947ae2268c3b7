#include "support/VirtualDisplay.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace tonefold::test
{
namespace
{
// The connection that keeps the names alive for the life of the process.
void* keptDisplay = nullptr;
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

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
    auto sync = reinterpret_cast<Flush> (dlsym (library, "XFlush"));

    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return false;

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
