#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tonefold::test
{
/** A plug-in host's X error handler for the whole process, installed before any plug-in exists
    (the host's own GUI toolkit installs one at its start). It counts the X errors it receives on
    the connections asked for: those of other connections than the test's own framework connection
    (when the test is the host and the plug-in's framework has its own), or those of the test's own
    framework connection (when the program's code in the test is the plug-in, and a plug-in it
    hosts has a connection of its own). The handler that was there before is put back when it goes. */
class ScopedHostXErrorHandler final
{
public:
    enum class Counted
    {
        otherConnections,
        frameworkConnection
    };

    explicit ScopedHostXErrorHandler (Counted counted);
    ~ScopedHostXErrorHandler();

    /** The errors it received that count. */
    int errors() const noexcept;

private:
    void* previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedHostXErrorHandler)
};

/** A digest of the pixels a window shows on the screen, read back on a connection of its own; 0
    when the window is not shown or shows one colour only. Run on a display of the test's own, so
    that no other window covers it. */
juce::uint64 screenDigestOf (juce::Component& window);

/** Destroys, on the test's framework connection, the first child window of the component's own
    window that holds a window of its own (an embedding window with a plug-in's window in it),
    as a host does when it closes its window before it lets the plug-in tear its editor down.
    False when there is no such window (yet). */
bool destroyEmbeddingWindow (juce::Component& window);

/** Asks the component's window to close, as a window manager does (WM_DELETE_WINDOW), from a
    connection of another program; returns once the display server has sent the request on. */
bool askToCloseFromAnotherProgram (juce::Component& window);
} // namespace tonefold::test
