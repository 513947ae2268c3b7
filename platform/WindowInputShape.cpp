// The framework's X11 declarations (its display connection and its loaded Xlib entry points) are
// wanted here, so that requests go out on the connection that created the windows, in order.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowInputShape.h"

#include <X11/extensions/shape.h>

#include <utility>

namespace
{
using juce::X11Symbols;
using juce::XWindowSystemUtilities::ScopedXLock;

/** The display and the component's own native window; a null display when there is none. */
std::pair<::Display*, ::Window> nativeWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr || &peer->getComponent() != &component)
        return { nullptr, 0 };

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return { window != 0 ? display : nullptr, window };
}

bool hasShapeExtension (::Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // Input shapes came with version 1.1 of the extension.
    return XShapeQueryExtension (display, &eventBase, &errorBase) != 0
        && XShapeQueryVersion (display, &major, &minor) != 0
        && (major > 1 || (major == 1 && minor >= 1));
}
/** The display and the component's own window where the display can shape its input; a null
    display otherwise. Under the X lock. */
std::pair<::Display*, ::Window> shapeableWindowOf (juce::Component& component)
{
    const auto [display, window] = nativeWindowOf (component);

    if (display == nullptr || ! hasShapeExtension (display))
        return { nullptr, 0 };

    return { display, window };
}

/** The framework counts a desktop window as covering every window behind it in its desktop list:
    every other desktop window is brought forward in that list, in its present order, which leaves
    this one at the back. Only the list changes; nothing moves on the screen. */
void sendToBackOfDesktopList (juce::Component& component)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> others;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* other = desktop.getComponent (i); other != &component)
            others.add (other);

    for (auto& other : others)
        if (other != nullptr)
            if (auto* peer = other->getPeer())
                peer->handleBroughtToFront();
}
} // namespace

namespace WindowInputShape
{
bool passClicksThrough (juce::Component& component)
{
    {
        ScopedXLock lock;
        const auto [display, window] = shapeableWindowOf (component);

        if (display == nullptr)
            return false;

        XShapeCombineRectangles (display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        X11Symbols::getInstance()->xFlush (display);
    }

    // Outside the lock: bringing the other windows forward calls back into their components.
    sendToBackOfDesktopList (component);
    return true;
}

bool passesClicksThrough (juce::Component& component)
{
    ScopedXLock lock;
    const auto [display, window] = shapeableWindowOf (component);

    if (display == nullptr)
        return false;

    int count = 0, ordering = 0;

    if (auto* rectangles = XShapeGetRectangles (display, window, ShapeInput, &count, &ordering))
        X11Symbols::getInstance()->xFree (rectangles);

    return count == 0;
}
} // namespace WindowInputShape
