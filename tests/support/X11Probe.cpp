// The framework's X11 declarations (its display connection, its lock) are wanted here; they stay
// in this file, away from the tests' own headers, which the X macros would break.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11Probe.h"

#include <X11/Xutil.h>

namespace tonefold::test
{
namespace
{
// Shared by all handlers of the process, since an X error handler is a plain function without an
// object to reach.
std::atomic<int> counted { 0 };
bool countingOwnConnection = false;

::Display* frameworkDisplay()
{
    // Asks without creating, so that a probe never starts the framework's window system by itself.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// Counts an error only if it came from the chosen side: with countingOwnConnection true, those on
// the framework's connection; with false, those on any other. Errors of the other side are
// swallowed uncounted.
int countError (::Display* display, XErrorEvent*)
{
    if ((display == frameworkDisplay()) == countingOwnConnection)
        ++counted;

    return 0;
}

::Window windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
} // namespace

// The count and the choice are set before the handler goes in, so the first error is already
// judged by them. Both are shared, so a second handler made while one lives would restart the
// first one's count.
ScopedHostXErrorHandler::ScopedHostXErrorHandler (Counted which)
{
    counted = 0;
    countingOwnConnection = which == Counted::frameworkConnection;
    previous = reinterpret_cast<void*> (XSetErrorHandler (countError));
}

// Puts back the handler found at construction, so nested handlers must end in reverse order.
ScopedHostXErrorHandler::~ScopedHostXErrorHandler()
{
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
}

int ScopedHostXErrorHandler::errors() const noexcept
{
    return counted.load();
}

// Digests what the screen shows where the window lies, including anything that covers it, because
// the pixels are read from the root window. 0 means there was nothing to read or only one colour.
juce::uint64 screenDigestOf (juce::Component& window)
{
    // Opened at the first call and kept, so later calls stay on that display.
    static ::Display* const display = XOpenDisplay (nullptr);
    const auto handle = windowOf (window);

    if (display == nullptr || handle == 0)
        return 0;

    XWindowAttributes attributes {}, rootAttributes {};
    ::Window child = 0;
    int x = 0, y = 0;

    // Reading needs a window that is mapped along with its parents, and its position relative to
    // the root.
    if (XGetWindowAttributes (display, handle, &attributes) == 0 || attributes.map_state != IsViewable
        || XGetWindowAttributes (display, attributes.root, &rootAttributes) == 0
        || XTranslateCoordinates (display, handle, attributes.root, 0, 0, &x, &y, &child) == 0)
        return 0;

    // Only the part of the window that lies on the screen can be read.
    const auto onScreen = juce::Rectangle<int> (x, y, attributes.width, attributes.height)
                              .getIntersection ({ 0, 0, rootAttributes.width, rootAttributes.height });

    // A 400 by 300 window at x -50, y 10 leaves 350 by 300 from (0, 10); one wholly outside leaves
    // nothing. XGetImage would raise an X error for an area beyond the root.
    if (onScreen.isEmpty())
        return 0;

    auto* image = XGetImage (display, attributes.root, onScreen.getX(), onScreen.getY(), (unsigned) onScreen.getWidth(),
                             (unsigned) onScreen.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    juce::uint64 hash = 1469598103934665603ull;
    const auto first = XGetPixel (image, 0, 0);
    bool oneColour = true;

    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            oneColour = oneColour && pixel == first;
            // Each pixel is mixed into the result so far, so the order of pixels counts as well as
            // their values. The unsigned product simply wraps at 64 bits.
            hash = (hash ^ (juce::uint64) pixel) * 1099511628211ull;
        }

    XDestroyImage (image);
    // A window not painted yet is often one flat colour; it gives 0 like a failure, so a test can
    // wait for a digest other than 0.
    return oneColour ? 0 : hash;
}

// Picks the first direct child that has children of its own and destroys it with everything
// inside. False if no child has any.
bool destroyEmbeddingWindow (juce::Component& window)
{
    auto* display = frameworkDisplay();
    const auto handle = windowOf (window);

    if (display == nullptr || handle == 0)
        return false;

    // The framework's own connection is used here, so its lock is held until the function returns.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window embedding = 0;

    if (XQueryTree (display, handle, &root, &parent, &children, &count) == 0)
        return false;

    for (unsigned int i = 0; i < count && embedding == 0; ++i)
    {
        ::Window innerRoot = 0, innerParent = 0, *inner = nullptr;
        unsigned int innerCount = 0;

        if (XQueryTree (display, children[i], &innerRoot, &innerParent, &inner, &innerCount) != 0 && innerCount > 0)
            embedding = children[i];

        // Xlib allocates a list for each query, so it is freed in every round, also when the child
        // is not the one sought.
        if (inner != nullptr)
            XFree (inner);
    }

    if (children != nullptr)
        XFree (children);

    if (embedding == 0)
        return false;

    XDestroyWindow (display, embedding);
    XSync (display, False);
    return true;
}

// True means the request was sent, not that the window has closed; the framework handles the
// message later, in its own event loop.
bool askToCloseFromAnotherProgram (juce::Component& window)
{
    const auto handle = windowOf (window);
    // A connection of its own makes the request reach the framework as one from another client.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = handle;
    request.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    request.xclient.data.l[1] = CurrentTime;
    // With no event mask, the server delivers the event to the client that created the window.
    const auto sent = handle != 0 && XSendEvent (display, handle, False, NoEventMask, &request) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}
} // namespace tonefold::test
