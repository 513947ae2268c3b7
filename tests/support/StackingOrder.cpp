/*
 * Reads the order of the root window's children and finds components in it. Xlib's functions are
 * looked up at run time, and one connection is shared by all calls. A component is matched by
 * climbing from its native window to the root's child that contains it, whose index in the list is
 * its position. Without a display the order is empty and each position is -1.
 */
#include "support/StackingOrder.h"

#include <algorithm>
#include <dlfcn.h>

namespace tonefold::test
{
namespace
{
struct Xlib
{
    using OpenDisplay = void* (*) (const char*);
    using DefaultRootWindow = unsigned long (*) (void*);
    using QueryTree = int (*) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*);
    using Free = int (*) (void*);

    // The library is never unloaded, since the function pointers and the connection stay in use.
    // The display is opened only when all four functions were found, so a non-null display also
    // means that the pointers can be called.
    Xlib()
    {
        if (auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
        {
            auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            defaultRootWindow = reinterpret_cast<DefaultRootWindow> (dlsym (library, "XDefaultRootWindow"));
            queryTree = reinterpret_cast<QueryTree> (dlsym (library, "XQueryTree"));
            free = reinterpret_cast<Free> (dlsym (library, "XFree"));

            if (openDisplay != nullptr && defaultRootWindow != nullptr && queryTree != nullptr && free != nullptr)
                display = openDisplay (nullptr);
        }
    }

    /** The window's parent and children (lowest first); false when the window is gone. */
    bool tree (unsigned long window, unsigned long& root, unsigned long& parent, std::vector<unsigned long>& children) const
    {
        unsigned long* list = nullptr;
        unsigned int count = 0;

        if (display == nullptr || queryTree (display, window, &root, &parent, &list, &count) == 0)
            return false;

        // The children are copied because the list belongs to Xlib and is released right after.
        children.assign (list, list + count);

        if (list != nullptr)
            free (list);

        return true;
    }

    void* display = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    QueryTree queryTree = nullptr;
    Free free = nullptr;
};

Xlib& xlib()
{
    static Xlib instance;   // opened on first use, on the display the test process runs on
    return instance;
}
} // namespace

std::vector<unsigned long> topLevelStackingOrder()
{
    auto& x = xlib();
    unsigned long root = 0, parent = 0;
    std::vector<unsigned long> children;

    if (x.display != nullptr)
        x.tree (x.defaultRootWindow (x.display), root, parent, children);

    return children;
}

unsigned long topLevelWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto window = peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0ul;
    auto& x = xlib();

    // With a window manager, a component's window W may sit in a frame F: the first pass finds
    // parent F and moves up, the second finds the root as parent and returns F.
    while (window != 0)
    {
        unsigned long root = 0, parent = 0;
        std::vector<unsigned long> children;

        if (! x.tree (window, root, parent, children))
            return 0;

        // A parent of 0 means that the window is itself a root.
        if (parent == root || parent == 0)
            return window;

        window = parent;
    }

    return 0;
}

namespace
{
int positionIn (const std::vector<unsigned long>& order, juce::Component& component)
{
    // A component without a window yields 0, which is no window's id, so it is not found.
    const auto found = std::find (order.begin(), order.end(), topLevelWindowOf (component));
    return found != order.end() ? (int) std::distance (order.begin(), found) : -1;
}
} // namespace

int stackPositionOf (juce::Component& component)
{
    return positionIn (topLevelStackingOrder(), component);
}

bool isStackedAbove (juce::Component& upper, juce::Component& lower)
{
    // One reading of the order for both: other programs' windows come and go in between two.
    const auto order = topLevelStackingOrder();
    const auto lowerPosition = positionIn (order, lower);
    // A higher index is nearer the top. Without the check on lower, a missing window (-1) would
    // count as lying below any upper window that is present.
    return lowerPosition >= 0 && positionIn (order, upper) > lowerPosition;
}

bool isStackedDirectlyBelow (juce::Component& lower, juce::Component& upper)
{
    const auto order = topLevelStackingOrder();
    const auto position = positionIn (order, lower);
    // Positions 3 and 4 are adjacent. A missing lower window must be ruled out first, as -1 + 1
    // would match an upper window at position 0.
    return position >= 0 && position + 1 == positionIn (order, upper);
}
} // namespace tonefold::test
