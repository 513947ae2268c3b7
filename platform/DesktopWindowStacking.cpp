// The framework's X11 declarations (its display connection and its loaded Xlib entry points) are
// wanted here, so that requests go out on the connection that created the windows, in order.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/DesktopWindowStacking.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using juce::X11Symbols;
using juce::XWindowSystemUtilities::ScopedXLock;

std::function<bool()>& installedQuery()
{
    static std::function<bool()> query;
    return query;
}

::Display* openDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

::Window nativeWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

::Window rootOf (::Display* display)
{
    auto* x = X11Symbols::getInstance();
    return x->xRootWindow (display, x->xDefaultScreen (display));
}

/** The child of the root window that holds the window: a reparenting window manager's frame, or
    the window itself. 0 when the window is gone. */
::Window topLevelOf (::Display* display, ::Window window)
{
    auto* x = X11Symbols::getInstance();

    while (window != 0)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            x->xFree (children);

        if (parent == root || parent == 0)
            return window;

        window = parent;
    }

    return 0;
}

/** The root window's children, lowest first. */
std::vector<::Window> stackingOrder (::Display* display)
{
    auto* x = X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> order;

    if (x->xQueryTree (display, rootOf (display), &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        order.assign (children, children + count);
        x->xFree (children);
    }

    return order;
}

bool selectionIsOwned (::Display* display, const juce::String& prefix)
{
    auto* x = X11Symbols::getInstance();
    const auto name = prefix + juce::String (x->xDefaultScreen (display));
    const auto atom = x->xInternAtom (display, name.toRawUTF8(), False);
    return x->xGetSelectionOwner (display, atom) != 0;
}

/** The top-level windows of both components; 0 for one without a window. */
std::pair<::Window, ::Window> topLevelsOf (::Display* display, juce::Component& lower, juce::Component& upper)
{
    const auto lowerWindow = nativeWindowOf (lower);
    const auto upperWindow = nativeWindowOf (upper);

    if (lowerWindow == 0 || upperWindow == 0)
        return { 0, 0 };

    return { topLevelOf (display, lowerWindow), topLevelOf (display, upperWindow) };
}

bool topLevelsDirectlyStacked (::Display* display, ::Window lowerTop, ::Window upperTop)
{
    const auto order = stackingOrder (display);
    const auto lower = std::find (order.begin(), order.end(), lowerTop);
    return lower != order.end() && std::next (lower) != order.end() && *std::next (lower) == upperTop;
}

/** The first 32-bit value of a window property of a type, if the window has it. */
std::optional<unsigned long> cardinalProperty (::Display* display, ::Window window, const char* name, ::Atom type)
{
    auto* x = X11Symbols::getInstance();
    ::Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;

    if (x->xGetWindowProperty (display, window, x->xInternAtom (display, name, False), 0, 1, False, type,
                               &actualType, &actualFormat, &count, &remaining, &data) == Success
        && data != nullptr && actualType == type && actualFormat == 32 && count >= 1)
        value = *reinterpret_cast<const unsigned long*> (data);

    if (data != nullptr)
        x->xFree (data);

    return value;
}

/** Whether the window manager lists the state among the window's _NET_WM_STATE atoms. */
bool hasNetWmState (::Display* display, ::Window window, const char* state)
{
    auto* x = X11Symbols::getInstance();
    const auto wanted = x->xInternAtom (display, state, False);
    ::Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    auto found = false;

    if (x->xGetWindowProperty (display, window, x->xInternAtom (display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                               &actualType, &actualFormat, &count, &remaining, &data) == Success
        && data != nullptr && actualType == XA_ATOM && actualFormat == 32)
    {
        const auto* atoms = reinterpret_cast<const unsigned long*> (data);
        found = std::find (atoms, atoms + count, (unsigned long) wanted) != atoms + count;
    }

    if (data != nullptr)
        x->xFree (data);

    return found;
}
} // namespace

namespace DesktopWindowStacking
{
bool hasCompositingManager()
{
    auto* display = openDisplay();

    if (display == nullptr)
        return false;

    ScopedXLock lock;
    return selectionIsOwned (display, "_NET_WM_CM_S");
}

bool canShowTranslucentWindows()
{
    if (const auto& query = installedQuery())
        return query();

    return juce::Desktop::canUseSemiTransparentWindows() && hasCompositingManager();
}

void setTranslucentWindowsQueryForTesting (std::function<bool()> query)
{
    installedQuery() = std::move (query);
}

bool placeDirectlyBelow (juce::Component& lower, juce::Component& upper)
{
    auto* display = openDisplay();

    if (display == nullptr)
        return false;

    ScopedXLock lock;
    const auto [lowerTop, upperTop] = topLevelsOf (display, lower, upper);

    if (lowerTop == 0 || upperTop == 0 || lowerTop == upperTop)
        return false;

    // Restacking puts the second window directly below the first and leaves the first alone. The
    // lower window is one the window manager does not manage, so the request is carried out as
    // made; the upper one, the manager's own frame, is only named as the sibling.
    ::Window pair[] { upperTop, lowerTop };
    auto* x = X11Symbols::getInstance();
    x->xRestackWindows (display, pair, 2);
    x->xSync (display, False);

    return topLevelsDirectlyStacked (display, lowerTop, upperTop);
}

bool isDirectlyBelow (juce::Component& lower, juce::Component& upper)
{
    auto* display = openDisplay();

    if (display == nullptr)
        return false;

    ScopedXLock lock;
    const auto [lowerTop, upperTop] = topLevelsOf (display, lower, upper);
    return lowerTop != 0 && upperTop != 0 && topLevelsDirectlyStacked (display, lowerTop, upperTop);
}

void raise (juce::Component& window)
{
    auto* display = openDisplay();
    const auto handle = nativeWindowOf (window);

    if (display == nullptr || handle == 0)
        return;

    ScopedXLock lock;
    auto* x = X11Symbols::getInstance();
    XWindowAttributes attributes {};

    if (x->xGetWindowAttributes (display, handle, &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    if (attributes.override_redirect != False || ! selectionIsOwned (display, "WM_S"))
    {
        // Mapping an already mapped window only raises it.
        x->xMapRaised (display, topLevelOf (display, handle));
    }
    else
    {
        // A managed window is restacked by its manager; asked as a pager would, it is raised
        // without being given the focus.
        constexpr long sourcePager = 2;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.window = handle;
        event.xclient.message_type = x->xInternAtom (display, "_NET_RESTACK_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = sourcePager;
        event.xclient.data.l[1] = 0;   // no sibling: the top of the stack
        event.xclient.data.l[2] = Above;

        x->xSendEvent (display, rootOf (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    x->xSync (display, False);
}

bool isShownOnCurrentDesktop (juce::Component& window)
{
    auto* display = openDisplay();
    const auto handle = nativeWindowOf (window);

    if (display == nullptr || handle == 0)
        return false;

    ScopedXLock lock;
    auto* x = X11Symbols::getInstance();
    XWindowAttributes attributes {};

    // A minimised window, and one on a desktop the window manager hid by unmapping its frame,
    // is not viewable.
    if (x->xGetWindowAttributes (display, handle, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    constexpr unsigned long iconicState = 3;
    const auto wmState = x->xInternAtom (display, "WM_STATE", False);

    if (cardinalProperty (display, handle, "WM_STATE", wmState) == iconicState)
        return false;

    if (hasNetWmState (display, handle, "_NET_WM_STATE_HIDDEN"))
        return false;

    // A compositing window manager may keep the windows of other desktops mapped.
    constexpr unsigned long allDesktops = 0xffffffff;
    const auto desktop = cardinalProperty (display, handle, "_NET_WM_DESKTOP", XA_CARDINAL);
    const auto current = cardinalProperty (display, rootOf (display), "_NET_CURRENT_DESKTOP", XA_CARDINAL);

    return ! (desktop.has_value() && current.has_value() && *desktop != allDesktops && *desktop != *current);
}

void redrawUncoveredParts (juce::Component& window)
{
    auto* display = openDisplay();
    auto* peer = window.getPeer();
    const auto handle = nativeWindowOf (window);

    if (display == nullptr || peer == nullptr || handle == 0)
        return;

    juce::RectangleList<int> uncovered;

    {
        ScopedXLock lock;
        auto* x = X11Symbols::getInstance();
        x->xSync (display, False);

        XEvent event {};

        while (x->xCheckTypedWindowEvent (display, handle, Expose, &event))
            uncovered.add ({ event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height });
    }

    if (uncovered.isEmpty())
        return;

    // The window is drawn again only once its last drawing is known to be done.
    juce::XWindowSystem::getInstance()->processPendingPaintsForWindow (handle);

    const auto scale = peer->getPlatformScaleFactor();

    for (const auto& area : uncovered)
        window.repaint ((area.toDouble() / scale).getSmallestIntegerContainer());

    peer->performAnyPendingRepaintsNow();

    ScopedXLock lock;
    X11Symbols::getInstance()->xSync (display, False);
}
} // namespace DesktopWindowStacking
