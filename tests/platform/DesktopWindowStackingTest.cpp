/*
 * Checks raising windows, placing one directly below another, and finding out whether see-through
 * windows can be shown. The answers depend on which managers the display runs, so the cases
 * without any run in this process, and those that need a compositor or a window manager run as
 * child routines on a private display. raisesAndPlaces serves both settings. A routine reports
 * through its exit code: 0, or the number of the step that failed.
 */
#include "platform/DesktopWindowStacking.h"

#include "support/ChildRoutines.h"
#include "support/MessagePump.h"
#include "support/PrivateDisplay.h"
#include "support/StackingOrder.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A desktop window of either kind: one the window manager manages, or a temporary one it leaves
    alone. */
class DesktopWindow final : public juce::Component
{
public:
    // The bounds come before addToDesktop, so the native window is created with its final place
    // and size.
    DesktopWindow (bool temporary, juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        addToDesktop (temporary ? juce::ComponentPeer::windowIsTemporary
                                : juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::grey); }
};

bool above (juce::Component& upper, juce::Component& lower)
{
    return isStackedAbove (upper, lower);
}

bool isFramed (juce::Component& window)
{
    // A reparenting window manager puts the window inside a frame, so the top-level window found
    // above it is no longer its own handle.
    return topLevelWindowOf (window) != (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
}

/** Each kind of window is raised over a managed one, and a temporary one goes directly below it;
    under a window manager, once it has put the managed windows into its frames. Returns 0, or the
    step that failed. */
int raisesAndPlaces (bool underAWindowManager)
{
    DesktopWindow managed (false, { 100, 100, 400, 300 });
    DesktopWindow other (false, { 150, 150, 400, 300 });
    DesktopWindow temporary (true, { 120, 120, 400, 300 });

    // Without a window manager this holds at once, as no frame will ever come.
    if (! runMessagesUntil ([&] { return ! underAWindowManager || (isFramed (managed) && isFramed (other)); }, 30000))
        return 1;

    // The two managed windows are raised in turn, so whichever began on top, at least one raise
    // has to change the order.
    DesktopWindowStacking::raise (managed);

    // A window manager carries out the raise in its own time, so the result is waited for.
    if (! runMessagesUntil ([&] { return above (managed, other); }, 15000))
        return 2;

    DesktopWindowStacking::raise (other);

    if (! runMessagesUntil ([&] { return above (other, managed); }, 15000))
        return 3;

    // No wait here: the window manager leaves the temporary window alone. The place is checked by
    // the test's own look at the stack as well as by the class's answer.
    if (! DesktopWindowStacking::placeDirectlyBelow (temporary, managed) || ! isStackedDirectlyBelow (temporary, managed)
        || ! DesktopWindowStacking::isDirectlyBelow (temporary, managed))
        return 4;

    DesktopWindowStacking::raise (temporary);

    // The order was other, managed, temporary; the raise must bring temporary over other, and so
    // away from its place below managed.
    if (! above (temporary, other) || DesktopWindowStacking::isDirectlyBelow (temporary, managed))
        return 5;

    return 0;
}

// Found by this name, which the test below has to repeat exactly.
const ChildRoutine underAWindowManager ("stacking-under-a-window-manager", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    return raisesAndPlaces (true);
});

const ChildRoutine withACompositor ("translucency-with-a-compositor", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    if (! DesktopWindowStacking::hasCompositingManager())
        return 1;

    if (! DesktopWindowStacking::canShowTranslucentWindows())
        return 2;

    // The framework keeps a see-through background only where it can show one.
    juce::DocumentWindow window ("see-through", juce::Colours::black, 0);
    // A default Colour has alpha 0, so it survives only if the framework accepts transparency.
    window.setBackgroundColour (juce::Colour());
    return window.getBackgroundColour().getAlpha() == 0 ? 0 : 3;
});
} // namespace

TEST (DesktopWindowStackingTest, WithoutACompositingManagerNoWindowCanBeSeeThrough)
{
    EXPECT_FALSE (DesktopWindowStacking::hasCompositingManager());
    EXPECT_FALSE (DesktopWindowStacking::canShowTranslucentWindows());

    juce::DocumentWindow window ("opaque", juce::Colours::black, 0);
    window.setBackgroundColour (juce::Colour());
    // The framework has made the same transparent colour opaque.
    EXPECT_EQ (window.getBackgroundColour().getAlpha(), 255);

    DesktopWindowStacking::setTranslucentWindowsQueryForTesting ([] { return true; });
    EXPECT_TRUE (DesktopWindowStacking::canShowTranslucentWindows());
    DesktopWindowStacking::setTranslucentWindowsQueryForTesting ({});
    EXPECT_FALSE (DesktopWindowStacking::canShowTranslucentWindows());
}

TEST (DesktopWindowStackingTest, WithACompositingManagerWindowsCanBeSeeThrough)
{
    juce::String output;
    // The first flag asks for the compositor, the second for the window manager.
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("translucency-with-a-compositor", { true, false }, output), 0) << output;
}

TEST (DesktopWindowStackingTest, WindowsAreRaisedAndPlacedWithoutAWindowManager)
{
    EXPECT_EQ (raisesAndPlaces (false), 0);
}

TEST (DesktopWindowStackingTest, WindowsAreRaisedAndPlacedUnderAReparentingWindowManager)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("stacking-under-a-window-manager", { false, true }, output), 0) << output;
}

TEST (DesktopWindowStackingTest, WindowsWithoutANativeWindowAreNeitherPlacedNorRaised)
{
    // Never added to the desktop, so it has no native window to stack.
    juce::Component loose;
    DesktopWindow managed (false, { 100, 100, 200, 200 });

    EXPECT_FALSE (DesktopWindowStacking::placeDirectlyBelow (loose, managed));
    EXPECT_FALSE (DesktopWindowStacking::isDirectlyBelow (loose, managed));
    DesktopWindowStacking::raise (loose);   // nothing to raise, nothing happens
}
