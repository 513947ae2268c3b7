// The framework's X11 declarations (its display connection and its lock) are wanted here: the
// setting belongs to the connection that receives the windows' key events.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/KeyAutoRepeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/XKBlib.h>

namespace KeyAutoRepeat
{
bool setDetectableRepeat (bool on)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool supported = False;
    const auto result = XkbSetDetectableAutoRepeat (display, on ? True : False, &supported);
    return supported == True && (result == True) == on;
}

bool askForDetectableRepeat()
{
    return setDetectableRepeat (true);
}
} // namespace KeyAutoRepeat
