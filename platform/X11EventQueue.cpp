// The framework's X11 declarations (its display connection and its loaded Xlib entry points) are
// wanted here: the queue looked at is the one of the connection that made the windows.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11EventQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Declared by the framework for the plug-in wrappers, which run its connection handlers from
// their hosts' loops.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace X11EventQueue
{
void deliverWaitingEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    int waiting = 0;

    {
        // Only what is already queued: this reads nothing from the connection.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x->xEventsQueued (display, QueuedAlready);
    }

    // The framework's own handler for its connection takes every queued event in turn.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
}
} // namespace X11EventQueue
