#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "canvas/WidgetCanvas.h"
#include "support/ChildRoutines.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

// Every suite runs with JUCE's message manager in place, so components, timers and
// asynchronous callbacks behave as they do in the application.
int main (int argc, char** argv)
{
    int childExitCode = 0;
    if (tonefold::test::runRequestedChildRoutine (childExitCode))
        return childExitCode;

    // Tests that need the keyboard focus are started with a display of their own; the others
    // put real windows on the virtual display the suite runs under.
    if (! tonefold::test::startOwnDisplayIfAsked())
        return 1;

    tonefold::test::prepareVirtualDisplayForWindows();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Canvases save their layout after every edit: never into the user's own folder.
    tonefold::test::TempFolder layoutFolder;
    WidgetCanvas::setLayoutFolder (layoutFolder / "Tonefold");

    return RUN_ALL_TESTS();
}
