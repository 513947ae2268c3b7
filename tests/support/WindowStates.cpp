/*
 * Writes a window's WM_STATE property over an X connection separate from the framework's. The
 * first call loads Xlib and opens that connection, and later calls share it.
 */
#include "support/WindowStates.h"

#include <dlfcn.h>

namespace tonefold::test
{
namespace
{
struct Xlib
{
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using ChangeProperty = int (*) (void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int);
    using Sync = int (*) (void*, int);

    // The display is opened only when all four functions were found, so a display that is not null
    // also vouches for the function pointers. The library stays loaded because they are used until
    // the process ends.
    Xlib()
    {
        if (auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
        {
            auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
            changeProperty = reinterpret_cast<ChangeProperty> (dlsym (library, "XChangeProperty"));
            sync = reinterpret_cast<Sync> (dlsym (library, "XSync"));

            if (openDisplay != nullptr && internAtom != nullptr && changeProperty != nullptr && sync != nullptr)
                display = openDisplay (nullptr);
        }
    }

    void* display = nullptr;
    InternAtom internAtom = nullptr;
    ChangeProperty changeProperty = nullptr;
    Sync sync = nullptr;
};

Xlib& xlib()
{
    static Xlib instance; // one connection for the process, like a window manager's
    return instance;
}
} // namespace

bool setWindowIconic (juce::Component& topLevel, bool iconic)
{
    auto* peer = topLevel.getPeer();
    auto& x = xlib();

    if (peer == nullptr || x.display == nullptr)
        return false;

    // The state numbers that the X window-manager conventions give to WM_STATE.
    constexpr long normalState = 1, iconicState = 3;
    constexpr int propModeReplace = 0;
    const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto wmState = x.internAtom (x.display, "WM_STATE", 0);
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits. The
    // second item is the icon window, 0 for none.
    const long data[2] { iconic ? iconicState : normalState, 0 };

    // WM_STATE is both the property's name and its type, and the 2 counts items, not bytes.
    x.changeProperty (x.display, window, wmState, wmState, 32, propModeReplace,
                      reinterpret_cast<const unsigned char*> (data), 2);
    x.sync (x.display, 0);
    return true;
}
} // namespace tonefold::test
