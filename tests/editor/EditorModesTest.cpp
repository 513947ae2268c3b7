/*
 * Drives an editor on fake capture objects through focus mode, edit mode, full screen and the
 * see-through window, checking visibility, bounds, layout saves, stacking and the log. ModesRig
 * chooses the wrapper and whether there is a window, which decides what the editor allows. Many
 * tests call timerCallback() by hand, because full screen layout and the processor's
 * canvasTransparent setting are picked up on a tick, while button clicks arrive through the
 * message loop and need runMessagesUntil. The case that needs a real compositing manager runs as a
 * child routine on a private display and returns the step that failed.
 */
#include "editor/EditorHarness.h"

#include "support/ChildRoutines.h"
#include "support/FakeCapture.h"
#include "support/FakeWindowHandle.h"
#include "support/ForegroundSwitch.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/PrivateDisplay.h"
#include "support/StackingOrder.h"
#include "support/TempFolder.h"
#include "support/TestDocumentWindow.h"
#include "support/TranslucentWindowsSwitch.h"
#include "support/VirtualDisplay.h"
#include "ui/KioskFullScreen.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tonefold::test;

namespace
{
/** An editor of the chosen wrapper on fake capture objects, optionally inside a shown window. */
struct ModesRig
{
    /** seeThroughWindows decides whether windows count as able to be see-through; without a value
        the display's own answer holds. */
    explicit ModesRig (bool standalone, bool inWindow, std::optional<bool> seeThroughWindows = true)
        : translucent (seeThroughWindows.has_value() ? std::make_unique<TranslucentWindowsSwitch> (*seeThroughWindows) : nullptr),
          harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        harness.skipFactoryLayouts();
        // Stopping a video take does not end it by itself here: a test calls onFinished when it
        // wants the take to be over, and can look at the time before that.
        capture.videoFinishesOnStop = false;
        harness.useFakeCapture (capture);

        harness.openEditor();

        if (inWindow)
        {
            window = std::make_unique<TestDocumentWindow> (true, juce::Point<int> (60, 60));
            window->show (editor());
            // Marks the window as settled. Until this call the frame timer does not follow
            // canvasTransparent, even with the editor attached to a window.
            editor().armResizeTracker();
        }
    }

    ~ModesRig()
    {
        // Kiosk mode is left first, while both the window and the editor inside it still exist; a
        // test may end, or fail an ASSERT, with the screen still filled.
        if (isKioskFullScreen (window.get()))
            toggleKioskFullScreen (window.get());

        // The editor goes before the window that shows it. The explicit order matters because the
        // window is the last member and would otherwise be destroyed first.
        harness.closeEditor();
        window.reset();
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }

    std::unique_ptr<TranslucentWindowsSwitch> translucent;   // before the editor, which decides its notices' window
    ForegroundSwitch foreground { true };
    // Declared before the harness, which is given a reference to it, so the fakes outlive the
    // processor and editor that use them.
    FakeCaptureBackends capture;
    EditorHarness harness;
    LogCapture log;   // after the processor, which installs the program's own log on first use
    std::unique_ptr<TestDocumentWindow> window;
};
/** The see-through window on a desktop with a compositing manager, as the display answers.
    Returns 0, or the step that failed. */
const ChildRoutine seeThroughWithACompositor ("see-through-window-with-a-compositor", [] (const juce::String&)
{
    // The display is prepared before JUCE's GUI starts, and the rig comes after both, since it
    // opens a window.
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    TempFolder layoutFolder;
    WidgetCanvas::setLayoutFolder (layoutFolder / "Tonefold");

    // With nullopt no TranslucentWindowsSwitch is made, so the answer comes from the display,
    // unlike the rigs that force true or false.
    ModesRig rig (true, true, std::nullopt);
    auto& e = rig.editor();

    if (! e.transparentBackgroundAvailable() || ! e.recordOverlay.hasOwnWindow())
        return 1;

    if (! e.setTransparentBackground (true))
        return 2;

    if (rig.window->getBackgroundColour().getAlpha() != 0 || rig.window->isOpaque())
        return 3;

    // The backdrop has to sit immediately under the window; any other window between the two would
    // show through in its place.
    if (e.canvasBackdrop == nullptr || ! isStackedDirectlyBelow (*e.canvasBackdrop, *rig.window))
        return 4;

    // The way back counts as one step: a refused switch or a window left non-opaque both return 5.
    return e.setTransparentBackground (false) && rig.window->isOpaque() ? 0 : 5;
});
} // namespace

//==============================================================================
TEST (EditorModesTest, TheFocusButtonLeavesEditModeAndSavesAtOnce)
{
    ModesRig rig (false, false);
    auto& e = rig.editor();
    auto& canvas = *e.canvas;

    canvas.setEditMode (true);
    e.resized();
    ASSERT_TRUE (e.editBar.isVisible());
    // Leaves a save pending, so the zero checked in pendingLayoutSaveAt below proves that entering
    // focus mode dealt with it.
    e.scheduleLayoutSave();

    e.focusButton.triggerClick();
    // triggerClick() posts the click as a message, so the loop has to run before anything changes.
    // The wait's own result is ignored because the expectation below reports a timeout.
    runMessagesUntil ([&] { return e.focusMode; }, 2000);

    EXPECT_TRUE (e.focusMode);
    EXPECT_TRUE (e.focusApplied);
    EXPECT_FALSE (canvas.isInEditMode());
    EXPECT_EQ (e.pendingLayoutSaveAt, 0u);
    EXPECT_FALSE (e.editBar.isVisible());

    // Every control is hidden; the canvas covers the whole editor; the plug-in keeps its focus
    // button in the top-right corner.
    for (auto* c : std::initializer_list<juce::Component*> { &e.sourceSwitch, &e.layoutButton, &e.editButton, &e.settingsButton,
                                                             &e.instrumentButton, &e.pluginButton, &e.volumeSlider,
                                                             &e.instrumentKindSwitch, &e.statusBar, &e.moreButton })
        EXPECT_FALSE (c->isVisible()) << c->getName();

    EXPECT_EQ (canvas.getBounds(), e.getLocalBounds());
    EXPECT_TRUE (e.topBarArea.isEmpty());
    EXPECT_TRUE (e.statusBarArea.isEmpty());
    EXPECT_TRUE (e.focusButton.isVisible());
    // The button is 28 wide and starts 40 from the right edge, which leaves a 12 pixel margin
    // there and 8 above. In an editor 1000 wide it would span x 960 to 988.
    EXPECT_EQ (e.focusButton.getBounds(), juce::Rectangle<int> (e.getWidth() - 40, 8, 28, 28));

    // The way back brings the bars again.
    e.focusButton.triggerClick();
    runMessagesUntil ([&] { return ! e.focusMode; }, 2000);
    EXPECT_FALSE (e.focusApplied);
    EXPECT_TRUE (e.sourceSwitch.isVisible());
    EXPECT_TRUE (e.statusBar.isVisible());
    // Both bars' areas were empty in focus mode; now the top bar takes 46 pixels again and the
    // canvas starts right under it.
    EXPECT_EQ (e.topBarArea.getHeight(), 46);
    EXPECT_EQ (canvas.getY(), 46);
}

TEST (EditorModesTest, TheWorkingLayoutIsWrittenWhenFocusEndsAnEdit)
{
    ModesRig rig (false, false);
    auto& e = rig.editor();
    const auto folder = rig.processor().appDataFolder;

    e.canvas->setEditMode (true);
    e.scheduleLayoutSave();

    // Whatever file the working layout goes to, it is written now, not half a second later.
    const auto before = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    // With the existing XML files gone, one found after the switch must have been written by it.
    // No messages run and no tick is called in between, so the delayed save cannot be the writer.
    for (auto& f : before)
        f.deleteFile();

    e.setFocusMode (true);
    EXPECT_FALSE (folder.findChildFiles (juce::File::findFiles, false, "*.xml").isEmpty());
    EXPECT_EQ (e.pendingLayoutSaveAt, 0u);
}

TEST (EditorModesTest, RepeatedFocusRequestsDoNotLayOutAgain)
{
    ModesRig rig (false, false);
    auto& e = rig.editor();

    e.setFocusMode (true);
    ASSERT_EQ (e.canvas->getBounds(), e.getLocalBounds());

    // A relayout would put the canvas back over the whole editor.
    e.canvas->setBounds (5, 5, 10, 10);
    // Three ways to ask again: the same request, the apply step called directly and a timer tick.
    // The odd 10 x 10 bounds survive only if none of them lays the editor out.
    e.setFocusMode (true);
    e.applyFocusMode();
    e.timerCallback();
    EXPECT_EQ (e.canvas->getBounds(), juce::Rectangle<int> (5, 5, 10, 10));
}

TEST (EditorModesTest, TheFloatingControlLeadsBackInTheApplication)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();
    ASSERT_NE (e.floatingControls, nullptr);

    // Edit mode is on as focus mode begins, so this entry goes through the path that ends it.
    e.canvas->setEditMode (true);
    e.setFocusMode (true);
    EXPECT_FALSE (e.focusButton.isVisible());
    EXPECT_FALSE (e.fullScreenButton.isVisible());
    EXPECT_TRUE (e.floatingControls->isFollowing());
    EXPECT_TRUE (e.floatingControls->isVisible());

    // Leaving through it does not touch canvas edit mode (the focus button's entry ended it).
    e.canvas->setEditMode (true);
    // The click is delivered by the message loop, and focusMode turning false is the sign that it
    // has been handled.
    e.floatingControls->getButton().triggerClick();
    runMessagesUntil ([&] { return ! e.focusMode; }, 2000);
    EXPECT_FALSE (e.focusApplied);
    EXPECT_FALSE (e.floatingControls->isVisible());
    EXPECT_FALSE (e.floatingControls->isFollowing());
    EXPECT_TRUE (e.focusButton.isVisible());
    EXPECT_TRUE (e.fullScreenButton.isVisible());
}

TEST (EditorModesTest, FullScreenIsLaidOutOnTheNextTickAndEscapeLeavesItFirst)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();

    e.setFocusMode (true);
    // This changes the window at once, but fullScreenApplied stays false until a tick notices the
    // new state and lays the editor out.
    e.toggleFullScreen();
    EXPECT_TRUE (isKioskFullScreen (rig.window.get()));
    EXPECT_FALSE (e.fullScreenApplied);

    e.timerCallback();
    EXPECT_TRUE (e.fullScreenApplied);
    EXPECT_TRUE (e.focusApplied);              // the controls stay hidden
    EXPECT_FALSE (e.sourceSwitch.isVisible());

    // Escape: full screen first, focus mode with the second press, then nothing is left.
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (isKioskFullScreen (rig.window.get()));
    EXPECT_TRUE (e.focusMode);

    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (e.focusMode);
    EXPECT_FALSE (e.focusApplied);
    EXPECT_TRUE (e.sourceSwitch.isVisible());

    // With both modes off the key is reported as unused, so it stays free for whatever else may
    // handle Escape.
    EXPECT_FALSE (e.keyPressed (escape));
}

TEST (EditorModesTest, TheFullScreenButtonTogglesKioskMode)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();

    e.fullScreenButton.triggerClick();
    // The wait ends on the window's own state, since the posted click has not been handled when
    // triggerClick() returns. A timeout shows up in the expectation that follows.
    runMessagesUntil ([&] { return isKioskFullScreen (rig.window.get()); }, 2000);
    EXPECT_TRUE (isKioskFullScreen (rig.window.get()));

    e.fullScreenButton.triggerClick();
    runMessagesUntil ([&] { return ! isKioskFullScreen (rig.window.get()); }, 2000);
    EXPECT_FALSE (isKioskFullScreen (rig.window.get()));
}

//==============================================================================
TEST (EditorTransparencyTest, OnlyTheApplicationWithAWindowCanGoSeeThrough)
{
    {
        // The braces end this rig before the next one is built, so the two never hold their
        // windows switch, foreground switch and log capture at once.
        ModesRig plugin (false, false);
        EXPECT_FALSE (plugin.editor().setTransparentBackground (true));
        EXPECT_FALSE (plugin.editor().transparentBackground);
    }

    ModesRig app (true, false);
    // Asking for the state that already holds succeeds even without a window; only a real change
    // needs one.
    EXPECT_TRUE (app.editor().setTransparentBackground (false));   // already in effect
    EXPECT_FALSE (app.editor().setTransparentBackground (true));   // no window yet
    EXPECT_FALSE (app.editor().transparentBackground);
    EXPECT_FALSE (app.log.contains ("Transparent background ON"));
}

TEST (EditorTransparencyTest, SwitchingRebuildsThePeerKeepsTheBoundsAndOwnsTheBackdrop)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();
    auto& window = *rig.window;
    const auto bounds = window.getBounds();
    // The dirty marker is compared with its earlier value instead of a fixed one, so the test does
    // not depend on how a new editor starts.
    const auto savedDirty = e.activePresetDirty;

    // As the options do: the switch, then the setting that the frame timer follows.
    ASSERT_TRUE (e.setTransparentBackground (true));
    // Without this the setting would still read off, and the tick further down would follow it and
    // switch the window back to opaque.
    rig.processor().canvasTransparent = true;
    EXPECT_TRUE (e.transparentBackground);
    EXPECT_FALSE (e.isOpaque());
    // The rig forces the editor's answer, but the window's alpha is compared with what the desktop
    // itself reports: 0 where it can show semi-transparent windows, otherwise 255.
    EXPECT_EQ (window.getBackgroundColour().getAlpha(), juce::Desktop::canUseSemiTransparentWindows() ? 0 : 255);
    EXPECT_EQ (window.getBounds(), bounds);
    ASSERT_NE (e.canvasBackdrop, nullptr);
    // The backdrop must follow this very window, and start in the colour the editor computes for
    // its current mode.
    EXPECT_EQ (e.canvasBackdrop->getTarget(), &window);
    EXPECT_EQ (e.canvasBackdrop->getColour(), e.currentBackdropColour());
    EXPECT_TRUE (rig.log.contains ("Transparent background ON"));
    EXPECT_FALSE (e.sizeSaveSuppressed);
    EXPECT_EQ (e.activePresetDirty, savedDirty);   // the rebuild is not a user resize

    // The same request again: nothing to do, nothing logged.
    rig.log.clear();
    EXPECT_TRUE (e.setTransparentBackground (true));
    EXPECT_TRUE (rig.log.lines().isEmpty());

    // The frame timer keeps the backdrop's colour with the canvas's mode.
    e.canvas->setEditMode (true);
    // Edit mode was switched on without a tick, so this call is what brings the backdrop to the
    // colour now expected.
    e.timerCallback();
    EXPECT_EQ (e.canvasBackdrop->getColour(), e.currentBackdropColour());

    ASSERT_TRUE (e.setTransparentBackground (false));
    EXPECT_EQ (e.canvasBackdrop, nullptr);
    EXPECT_TRUE (e.isOpaque());
    EXPECT_TRUE (window.isOpaque());
    EXPECT_EQ (window.getBounds(), bounds);
    EXPECT_TRUE (rig.log.contains ("Transparent background OFF"));
}

TEST (EditorTransparencyTest, AStartWhoseWindowCannotBeSeeThroughKeepsTheOpaqueCanvasAndSaysWhy)
{
    // The false forces the answer that windows cannot be see-through, whatever the machine running
    // the test offers.
    ModesRig rig (true, true, false);
    auto& e = rig.editor();

    // As restored from a layout saved with the see-through window on.
    rig.processor().canvasTransparent = true;
    // The tick tries to follow the setting, is refused, and writes the setting back to false. That
    // reset is what keeps later ticks from trying, and logging, again.
    e.timerCallback();

    EXPECT_FALSE (e.transparentBackground);
    EXPECT_FALSE (rig.processor().canvasTransparent);
    EXPECT_EQ (e.canvasBackdrop, nullptr);
    EXPECT_TRUE (e.isOpaque());
    EXPECT_TRUE (rig.window->isOpaque());
    EXPECT_TRUE (rig.log.contains ("Transparent background refused: no compositing manager is running."));

    // The notice shows inside the window, where it can be read without a compositing manager.
    EXPECT_EQ (e.recordOverlay.getParentComponent(), &e);
    EXPECT_TRUE (e.recordOverlay.getToast().isVisible());
    EXPECT_EQ (e.recordOverlay.getToast().getText(), "Transparent background is off: no compositing manager is running");

    // The options say why instead of offering the switch.
    EXPECT_FALSE (e.optionsPanel.transparentAvailable);
    EXPECT_TRUE (e.optionsPanel.transparentUnavailableExplained);

    // The next tick leaves it alone: the setting now reads off.
    rig.log.clear();
    e.timerCallback();
    EXPECT_FALSE (rig.log.contains ("Transparent background refused"));
}

TEST (EditorTransparencyTest, WithACompositingManagerTheWindowReallyGoesSeeThrough)
{
    // The first flag asks for the compositing manager, the second for a window manager, which this
    // routine does without. The routine's return value is compared with 0, and its output is
    // printed on failure.
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("see-through-window-with-a-compositor", { true, false }, output), 0) << output;
}

TEST (EditorTransparencyTest, TheOptionsWindowAndTheNoticesComeBackInFrontOfTheRebuiltWindow)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();
    e.openOptionsWindow();
    ASSERT_NE (e.optionsWindow, nullptr);
    e.recordOverlay.showMessage ("A notice", 10000);
    ASSERT_TRUE (e.recordOverlay.hasOwnWindow());

    const auto inFront = [&] (juce::Component& c) { return isStackedAbove (c, *rig.window); };
    // New windows reach their place in the stack some time after they are opened, so the starting
    // order is awaited before it is used as the baseline. On a timeout the three stack positions
    // are printed.
    ASSERT_TRUE (runMessagesUntil ([&] { return inFront (*e.optionsWindow) && inFront (e.recordOverlay); }, 5000))
        << "window " << stackPositionOf (*rig.window) << ", options " << stackPositionOf (*e.optionsWindow) << ", notices "
        << stackPositionOf (e.recordOverlay);

    // On and then off, because the window's peer is rebuilt in both directions and either rebuild
    // could leave the other two windows behind it.
    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        ASSERT_TRUE (e.setTransparentBackground (on));
        // Checked straight after the switch with no messages run in between, so the order has to
        // be restored within setTransparentBackground itself.
        EXPECT_TRUE (inFront (*e.optionsWindow));
        EXPECT_TRUE (inFront (e.recordOverlay));

        if (on)
        {
            ASSERT_NE (e.canvasBackdrop, nullptr);
            EXPECT_TRUE (isStackedDirectlyBelow (*e.canvasBackdrop, *rig.window));
        }
    }

    e.closeOptionsWindow();
}

TEST (EditorTransparencyTest, ASwitchIsRefusedWhileAWindowVideoTakeRuns)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();

    // The take is bound to a window handle, and a transparency change would replace the window's
    // peer, and with it that handle, in the middle of the recording.
    ASSERT_TRUE (rig.processor().startVideoRecording (fakeWindowHandle(), 0));
    EXPECT_FALSE (e.setTransparentBackground (true));
    EXPECT_FALSE (e.transparentBackground);
    EXPECT_EQ (e.canvasBackdrop, nullptr);
    EXPECT_TRUE (rig.log.contains ("Transparent background change refused: a video take is running and is bound to the current window handle."));

    // The setting waits while the take runs, and is applied by the tick after it ends.
    rig.processor().canvasTransparent = true;
    e.timerCallback();
    EXPECT_FALSE (e.transparentBackground);

    rig.processor().stopVideoRecording();
    // Stopping alone leaves the take unfinished because videoFinishesOnStop is false. This
    // callback ends it, and the next tick is then free to apply the waiting setting.
    rig.capture.video->onFinished (rig.harness.file ("take.mov"), false, false);
    e.timerCallback();
    EXPECT_TRUE (e.transparentBackground);
    EXPECT_NE (e.canvasBackdrop, nullptr);
}

TEST (EditorTransparencyTest, TheLiveOutputIsStoppedAndTheNextTickStartsItOnTheNewPeer)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();
    rig.processor().syphonEnabled = true;

    // The tick sees syphonEnabled and starts the live output, so there is a running one for the
    // switch to stop.
    e.timerCallback();
    ASSERT_NE (rig.capture.live, nullptr);
    ASSERT_TRUE (rig.capture.live->running);

    ASSERT_TRUE (e.setTransparentBackground (true));
    // Keeps the setting in line with the switch; otherwise the tick below would turn transparency
    // off again and rebuild the peer once more.
    rig.processor().canvasTransparent = true;
    EXPECT_FALSE (rig.processor().isLiveOutputRunning());
    EXPECT_TRUE (rig.log.contains ("PipeWire: restarting after a transparency change (peer recreated)."));

    e.timerCallback();
    ASSERT_NE (rig.capture.live, nullptr);
    EXPECT_TRUE (rig.processor().isLiveOutputRunning());
    // The restarted output must hold the window's current peer. The one it began with was replaced
    // by the switch, so a kept pointer would no longer match.
    EXPECT_EQ (rig.capture.live->lastWindow, rig.window->getPeer());
}

TEST (EditorTransparencyTest, TheSettingIsFollowedOnlyOnceTheWindowIsSettled)
{
    ModesRig rig (true, false);
    auto& e = rig.editor();
    rig.processor().canvasTransparent = true;

    e.timerCallback();
    EXPECT_FALSE (e.transparentBackground);   // not attached

    // This window is local and declared after the rig, so it is destroyed before the rig is. That
    // is why the test closes the editor itself at the end, while the window still exists.
    TestDocumentWindow window (true, { 60, 60 });
    window.show (e);
    e.timerCallback();
    EXPECT_FALSE (e.transparentBackground);   // attached, not settled

    e.armResizeTracker();
    e.timerCallback();
    EXPECT_TRUE (e.transparentBackground);
    EXPECT_NE (e.canvasBackdrop, nullptr);

    // The setting is followed in both directions: once settled, a single tick also takes the
    // backdrop away.
    rig.processor().canvasTransparent = false;
    e.timerCallback();
    EXPECT_FALSE (e.transparentBackground);
    EXPECT_EQ (e.canvasBackdrop, nullptr);
    rig.harness.closeEditor();
}

TEST (EditorModesTest, FullScreenNeverChangesTheSavedSizeOrTheDirtyMarker)
{
    ModesRig rig (true, true);
    auto& e = rig.editor();
    // The size before full screen is the one value that the later saves are compared with.
    const auto windowed = juce::Point<int> (e.getWidth(), e.getHeight());
    const auto layoutFile = rig.harness.file ("layout.xml");

    const auto savedSize = [&]
    {
        auto layout = juce::parseXML (layoutFile);
        // A file that is missing or cannot be parsed gives 0 x 0, which differs from any real
        // editor size, so a save that wrote nothing fails the comparison.
        return layout == nullptr ? juce::Point<int>()
                                 : juce::Point<int> (layout->getIntAttribute ("width"), layout->getIntAttribute ("height"));
    };

    // Starts from a clean layout with no save pending, so a marker or a pending time seen later
    // comes from the full screen switch.
    e.markLayoutDirty (false);
    e.pendingLayoutSaveAt = 0;

    e.fullScreenButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return isKioskFullScreen (rig.window.get()); }, 2000));
    // The kiosk state can change before the new size reaches the editor, so the width is awaited
    // separately. The tick after it lets the editor take in full screen before the checks.
    runMessagesUntil ([&] { return e.getWidth() != windowed.x; }, 2000);
    e.timerCallback();
    ASSERT_NE (juce::Point<int> (e.getWidth(), e.getHeight()), windowed) << "the window fills the screen";

    EXPECT_FALSE (e.activePresetDirty);
    EXPECT_FALSE (e.saveLayoutButton.isVisible());
    EXPECT_EQ (e.pendingLayoutSaveAt, 0u);

    // Any save while the screen is filled (an edit, the one at quit) keeps the window's own size.
    ASSERT_TRUE (e.canvas->saveWorkingLayout());
    EXPECT_EQ (savedSize(), windowed);

    e.fullScreenButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! isKioskFullScreen (rig.window.get()); }, 2000));
    // The width is awaited on the way back too, so that the comparison does not catch the editor
    // still at screen size.
    runMessagesUntil ([&] { return e.getWidth() == windowed.x; }, 2000);
    e.timerCallback();

    EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), windowed);
    EXPECT_FALSE (e.activePresetDirty);
    EXPECT_EQ (e.pendingLayoutSaveAt, 0u);
    ASSERT_TRUE (e.canvas->saveWorkingLayout());
    EXPECT_EQ (savedSize(), windowed);

    // Quitting in full screen writes the windowed size too.
    e.fullScreenButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return isKioskFullScreen (rig.window.get()); }, 2000));
    // A save is left pending and the editor is closed while it still fills the screen. The file
    // read afterwards must hold the windowed size, not the size the editor had when it closed.
    e.scheduleLayoutSave();
    rig.harness.closeEditor();
    EXPECT_EQ (savedSize(), windowed);
}
