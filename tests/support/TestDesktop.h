#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace tonefold::test
{
/** The connection that keeps the interned atoms alive; open until the process ends. */
inline void* atomKeeperDisplay = nullptr;

/** A bare X server (Xvfb without a window manager) lacks the window-manager atoms that the
    framework sets on every new window, and setting an atom that does not exist ends the process.
    This interns them once, through a connection kept open so the server never resets, so that
    tests can put real windows on the screen (for keyboard focus). False when there is no X. */
inline bool prepareDesktopForTestWindows()
{
    static const bool ready = []
    {
        auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Flush = int (*) (void*);
        auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
        auto flush = reinterpret_cast<Flush> (::dlsym (x11, "XFlush"));

        if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
            return false;

        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return false;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS",
                                  "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
            internAtom (display, name, 0);

        flush (display);
        atomKeeperDisplay = display;
        return true;
    }();

    return ready;
}
} // namespace tonefold::test
