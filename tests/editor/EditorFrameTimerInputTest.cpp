#include "editor/EditorFrameTimer.h"
#include "platform/DesktopWindowStacking.h"

#include "support/MessagePump.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A desktop window that notes when the desktop asks it to close, and when it was first painted. */
class ClosableWindow final : public juce::Component
{
public:
    ClosableWindow()
    {
        setBounds (120, 120, 240, 160);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        painted = true;
    }

    void userTriedToCloseWindow() override   { askedToClose = true; }

    bool painted = false;
    bool askedToClose = false;
};
} // namespace

TEST (EditorFrameTimerTest, InputReadInByARoundTripToTheDisplayReachesTheWindowAtTheNextFrame)
{
    ClosableWindow window;
    ASSERT_TRUE (runMessagesUntil ([&] { return window.painted; }, 10000));

    // Whatever the window's showing brought in comes and goes first.
    runMessagesUntil ([] { return false; }, 300);

    EditorFrameTimer frames (window, [] {});
    frames.start (16);

    ASSERT_TRUE (askToCloseFromAnotherProgram (window));

    // A question of the program's own to the display server on the framework's connection takes
    // in the request with its answer, before the framework's loop has looked at the connection.
    DesktopWindowStacking::hasCompositingManager();

    EXPECT_TRUE (runMessagesUntil ([&] { return window.askedToClose; }, 5000))
        << "the request waited in the queue for an event that never came";
}
