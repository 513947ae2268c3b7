#include "canvas/CanvasBackdrop.h"

#include "platform/DesktopWindowStacking.h"
#include "ui/ThemePalette.h"

#include "support/ChildRoutines.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/PrivateDisplay.h"
#include "support/RepaintCounter.h"
#include "support/StackingOrder.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
float brightness (juce::Colour c)   { return c.getPerceivedBrightness(); }

/** A desktop window standing in for the main window. */
class TargetWindow final : public juce::Component
{
public:
    TargetWindow()
    {
        setBounds (200, 150, 640, 400);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::transparentBlack); }
};

/** A window like the application's main window: one the window manager manages and decorates. */
class MainWindow final : public juce::Component
{
public:
    MainWindow()
    {
        setBounds (240, 180, 640, 400);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::darkgrey); }
};

bool settles (const std::function<bool()>& condition)
{
    return runMessagesUntil (condition, 3000);
}

/** The backdrop goes directly below the main window, and once the main window has been raised
    over it by the window manager, or the backdrop raised over the main window, it is back below
    within the next stacking check. Returns 0, or the step that failed. */
int staysDirectlyBelow (MainWindow& main)
{
    CanvasBackdrop backdrop;
    backdrop.setTarget (&main);

    if (! backdrop.isBehindTarget() || ! isStackedDirectlyBelow (backdrop, main))
        return 1;

    DesktopWindowStacking::raise (backdrop);

    if (isStackedDirectlyBelow (backdrop, main))
        return 2;

    if (! runMessagesUntil ([&] { return isStackedDirectlyBelow (backdrop, main); }, 5000))
        return 3;

    DesktopWindowStacking::raise (main);
    return runMessagesUntil ([&] { return isStackedDirectlyBelow (backdrop, main); }, 5000) ? 0 : 4;
}

/** As above, under a window manager that puts the main window into a frame of its own. */
const ChildRoutine underAReparentingWindowManager ("backdrop-under-reparenting-window-manager", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    MainWindow main;
    const auto own = (unsigned long) (juce::pointer_sized_uint) main.getPeer()->getNativeHandle();

    if (! runMessagesUntil ([&] { return topLevelWindowOf (main) != own; }, 10000))
        return 10;   // never framed: the window manager does not reparent

    return staysDirectlyBelow (main);
});

/** Runs a desktop tool (xdotool) with an argument list, waiting for it. */
bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

/** The backdrop is on screen as the user sees it: shown and viewable on the display. */
bool backdropOnScreen (CanvasBackdrop& backdrop)
{
    return backdrop.isVisible() && DesktopWindowStacking::isShownOnCurrentDesktop (backdrop);
}

/** With the see-through window on, the user minimises the main window and brings it back, then
    moves to another desktop and back, under a compositing and a reparenting window manager: the
    backdrop goes with the main window each time and comes back directly below it. Returns 0, or
    the step that failed. */
const ChildRoutine hidesWithTheMainWindow ("backdrop-hides-with-the-main-window", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    MainWindow main;
    const auto own = (unsigned long) (juce::pointer_sized_uint) main.getPeer()->getNativeHandle();

    if (! runMessagesUntil ([&] { return topLevelWindowOf (main) != own; }, 10000))
        return 10;

    CanvasBackdrop backdrop;
    backdrop.setTarget (&main);

    const auto backBelow = [&] { return backdropOnScreen (backdrop) && isStackedDirectlyBelow (backdrop, main); };
    const auto gone = [&] { return ! backdrop.isVisible() && ! DesktopWindowStacking::isShownOnCurrentDesktop (backdrop); };
    const auto id = juce::String (own);

    if (! runMessagesUntil (backBelow, 5000))
        return 1;

    if (! runTool ({ "xdotool", "windowminimize", id }) || ! runMessagesUntil (gone, 5000))
        return 2;

    if (! runTool ({ "xdotool", "windowactivate", id }) || ! runMessagesUntil (backBelow, 5000))
        return 3;

    if (! runTool ({ "xdotool", "set_desktop", "1" }) || ! runMessagesUntil (gone, 5000))
        return 4;

    if (! runTool ({ "xdotool", "set_desktop", "0" }) || ! runMessagesUntil (backBelow, 5000))
        return 5;

    return 0;
});
} // namespace

TEST (CanvasBackdropTest, ChecksAreLighterOnADarkColourAndDarkerOnALightOne)
{
    struct Case
    {
        juce::uint32 colour;
        bool checksLighter;
    };

    for (const auto& c : { Case { 0xFF0B0B0D, true }, Case { 0xFF000000, true }, Case { 0xFFFFFFFF, false }, Case { 0xFFF2F2F5, false } })
    {
        const auto tile = CanvasBackdrop::makeTile (c.colour);
        ASSERT_EQ (tile.getWidth(), 28);
        ASSERT_EQ (tile.getHeight(), 28);
        EXPECT_FALSE (tile.hasAlphaChannel());

        const auto ground = tile.getPixelAt (20, 5);
        EXPECT_EQ (ground.getARGB(), juce::Colour (c.colour).getARGB());

        // The two check squares: top left and bottom right, 14 px each.
        for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 13, 13 }, std::pair { 14, 14 }, std::pair { 27, 27 } })
        {
            const auto check = tile.getPixelAt (x, y);
            EXPECT_EQ (brightness (check) > brightness (ground), c.checksLighter) << std::hex << c.colour;
            EXPECT_NE (check.getARGB(), ground.getARGB());
        }

        EXPECT_EQ (tile.getPixelAt (14, 0).getARGB(), ground.getARGB());
        EXPECT_EQ (tile.getPixelAt (0, 14).getARGB(), ground.getARGB());
    }

    // The check is the colour overlaid with white at alpha 14 of 255: faint.
    const auto check = CanvasBackdrop::makeTile (0xFF000000).getPixelAt (0, 0);
    EXPECT_EQ (check.getRed(), 14);
}

TEST (CanvasBackdropTest, TheSameColourTwiceBuildsNoTileAndRepaintsNothing)
{
    CanvasBackdrop backdrop;
    EXPECT_FALSE (backdrop.isVisible());
    EXPECT_FALSE (backdrop.getTile().isValid());

    auto& repaints = RepaintCounter::installOn (backdrop);
    backdrop.setColour (0xFF0B0B0D);
    const auto first = backdrop.getTile();
    ASSERT_TRUE (first.isValid());
    EXPECT_GT (repaints.take(), 0);

    backdrop.setColour (0xFF0B0B0D);
    EXPECT_EQ (backdrop.getTile(), first);
    EXPECT_EQ (repaints.take(), 0);

    backdrop.setColour (0xFFFFFFFF);
    EXPECT_NE (backdrop.getTile(), first);
    EXPECT_GT (repaints.take(), 0);
}

TEST (CanvasBackdropTest, ItFollowsTheTargetButNotWhileTheTargetIsHidden)
{
    CanvasBackdrop backdrop;
    auto target = std::make_unique<TargetWindow>();

    backdrop.setTarget (target.get());
    EXPECT_TRUE (backdrop.isVisible());
    EXPECT_TRUE (backdrop.isTimerRunning());
    EXPECT_EQ (backdrop.getBounds(), target->getScreenBounds());
    EXPECT_TRUE (backdrop.isOnDesktop());

    target->setBounds (300, 220, 500, 320);
    EXPECT_TRUE (settles ([&] { return backdrop.getBounds() == target->getScreenBounds(); }));

    // A hidden target leaves the backdrop where it was, on every tick as well.
    const auto before = backdrop.getBounds();
    target->setVisible (false);
    target->setBounds (10, 10, 300, 200);
    backdrop.followTarget();
    runMessagesUntil ([] { return false; }, 300);
    EXPECT_EQ (backdrop.getBounds(), before);

    target->setVisible (true);
    EXPECT_TRUE (settles ([&] { return backdrop.getBounds() == target->getScreenBounds(); }));
}

TEST (CanvasBackdropTest, AChildTargetIsFollowedInScreenCoordinates)
{
    CanvasBackdrop backdrop;
    TargetWindow window;
    juce::Component child;
    child.setBounds (40, 30, 200, 100);
    window.addAndMakeVisible (child);

    backdrop.setTarget (&child);
    EXPECT_EQ (backdrop.getBounds(), child.getScreenBounds());
    EXPECT_EQ (backdrop.getBounds().getPosition(), window.getScreenPosition() + juce::Point<int> (40, 30));
}

TEST (CanvasBackdropTest, TheTargetsDeletionHidesItAndStopsTheTimerAndANewTargetShowsItAgain)
{
    CanvasBackdrop backdrop;
    auto target = std::make_unique<TargetWindow>();
    backdrop.setTarget (target.get());
    ASSERT_TRUE (backdrop.isVisible());

    target.reset();
    EXPECT_FALSE (backdrop.isVisible());
    EXPECT_FALSE (backdrop.isTimerRunning());
    EXPECT_EQ (backdrop.getTarget(), nullptr);

    TargetWindow another;
    backdrop.setTarget (&another);
    EXPECT_TRUE (backdrop.isVisible());
    EXPECT_TRUE (backdrop.isTimerRunning());
    EXPECT_EQ (backdrop.getBounds(), another.getScreenBounds());

    // Switching targets stops listening to the old one: its deletion changes nothing now.
    auto old = std::make_unique<TargetWindow>();
    backdrop.setTarget (old.get());
    backdrop.setTarget (&another);
    old.reset();
    EXPECT_TRUE (backdrop.isVisible());
    EXPECT_TRUE (backdrop.isTimerRunning());
}

TEST (CanvasBackdropTest, ItLiesDirectlyBelowARealMainWindowAndReturnsThereWhenRestacked)
{
    MainWindow main;
    EXPECT_EQ (staysDirectlyBelow (main), 0);
}

TEST (CanvasBackdropTest, ItLiesDirectlyBelowTheFrameOfAReparentingWindowManager)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("backdrop-under-reparenting-window-manager", { false, true }, output), 0) << output;
}

TEST (CanvasBackdropTest, GalleryTheCheckerboardOnTheDarkAndLightCanvas)
{
    for (const auto mode : { 0, 1 })
    {
        applyTheme (mode, AccentPaint());
        CanvasBackdrop backdrop;
        backdrop.setSize (280, 168);
        backdrop.setColour (ThemePalette::canvasBackground.getARGB());
        saveGallerySnapshot (backdrop, mode == 0 ? "canvas-backdrop-dark.png" : "canvas-backdrop-light.png", 2.0f);
    }

    applyTheme (0, AccentPaint());
}

TEST (CanvasBackdropTest, ItGoesWithAMinimisedMainWindowAndToAnotherDesktopAndComesBackBelowIt)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("backdrop-hides-with-the-main-window", { true, true }, output), 0) << output;
}
