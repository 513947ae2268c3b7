// The framework's X11 declarations (its display connection and its lock) are wanted here, so the
// names go out on the connection that made the windows, after the framework's own WM_NAME.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/Utf8WindowTitle.h"

#include <X11/Xatom.h>

namespace
{
using juce::XWindowSystemUtilities::ScopedXLock;

/** The display and the component's own desktop window; a null display when there is none. */
std::pair<::Display*, ::Window> desktopWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr || &peer->getComponent() != &component)
        return { nullptr, 0 };

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return { window != 0 ? display : nullptr, window };
}
} // namespace

Utf8WindowTitle::Utf8WindowTitle (juce::Component& windowToName)
    : window (&windowToName)
{
    window->addComponentListener (this);
    apply();
}

Utf8WindowTitle::~Utf8WindowTitle()
{
    if (window != nullptr)
        window->removeComponentListener (this);
}

bool Utf8WindowTitle::apply()
{
    if (window == nullptr)
        return false;

    const auto utf8 = window->getName().toStdString();

    ScopedXLock lock;
    const auto [display, handle] = desktopWindowOf (*window);

    if (display == nullptr)
        return false;

    const auto utf8String = XInternAtom (display, "UTF8_STRING", False);

    for (const auto* property : { "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
        XChangeProperty (display, handle, XInternAtom (display, property, False), utf8String, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (utf8.data()), (int) utf8.size());

    XFlush (display);
    return true;
}

juce::String Utf8WindowTitle::readName (juce::Component& component)
{
    ScopedXLock lock;
    const auto [display, handle] = desktopWindowOf (component);

    if (display == nullptr)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    juce::String result;

    if (XGetWindowProperty (display, handle, XInternAtom (display, "_NET_WM_NAME", False), 0, 4096, False,
                            XInternAtom (display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 8)
            result = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

        XFree (data);
    }

    return result;
}

void Utf8WindowTitle::componentNameChanged (juce::Component&)
{
    apply();
}

void Utf8WindowTitle::componentParentHierarchyChanged (juce::Component&)
{
    // Also heard when the window is put on the desktop again with a new peer.
    apply();
}

void Utf8WindowTitle::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    window = nullptr;
}
