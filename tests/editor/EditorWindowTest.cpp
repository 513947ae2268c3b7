/*
 * Exercises the way the editor sizes, limits and remembers the window around it. In the fixture's
 * tests the standalone editor is put into a real document window, then the window or the editor is
 * resized and the bounds, the flags and the captured log lines are compared. A size change counts
 * as the user's only after the resize tracker is armed, which a posted message or the 30th timer
 * tick does. The plug-in tests show the contrast: the tracker is armed from the start, and the
 * editor leaves the host's window alone.
 */
#include "editor/EditorHarness.h"
#include "editor/SharedLookAndFeel.h"

#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
// Holds a standalone harness, a log capture and the window. The constructor opens no editor, so a
// test can prepare files or open the editor without a window; most tests call attach() first.
class EditorWindowTest : public ::testing::Test
{
protected:
    EditorWindowTest() : harness (juce::AudioProcessor::wrapperType_Standalone)
    {
        harness.skipFactoryLayouts();
    }

    /** The editor put into the window, the window shown; no message has run yet. */
    TonefoldEditor& attach()
    {
        auto& editor = harness.openEditor();
        window = std::make_unique<TestDocumentWindow> (true);
        window->show (editor);
        return editor;
    }

    // The editor closes while the window still exists, because closing it gives the window its own
    // constrainer back. A test may already have closed the editor itself or never have made a
    // window.
    ~EditorWindowTest() override
    {
        harness.closeEditor();
        window.reset();
    }

    EditorHarness harness;
    LogCapture log;   // after the processor, which installs the program's own log on first use
    std::unique_ptr<TestDocumentWindow> window;
};
} // namespace

TEST_F (EditorWindowTest, TheWindowIsTheEditorSizePlusItsChrome)
{
    auto& editor = attach();

    EXPECT_TRUE (editor.windowAttached);
    EXPECT_TRUE (editor.windowConfigured);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 740);

    const auto border = window->getContentComponentBorder();
    EXPECT_GT (border.getTop(), 0);   // the title bar
    // The wanted size of 1100 by 740 belongs to the editor, so the window has to be larger by the
    // borders and the title bar.
    EXPECT_EQ (window->getWidth(), 1100 + border.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), 740 + border.getTopAndBottom());
    EXPECT_EQ (editor.windowChromeWidth(), border.getLeftAndRight());
    EXPECT_EQ (editor.windowChromeHeight(), border.getTopAndBottom());

    // The shared look and feel draws the window and is the desktop's default.
    EXPECT_EQ (&window->getLookAndFeel(), &getSharedLookAndFeel());
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &getSharedLookAndFeel());

    EXPECT_EQ (log.countStartingWith ("Window configure: window "), 1);
    EXPECT_EQ (log.countStartingWith ("Aspect lock "), 0);   // free by default

    // The posted message arms the tracker; configure does not run twice.
    EXPECT_FALSE (editor.sizeSettled);
    // Attaching configures the window at once, but arming waits for a message, so the flag turns
    // true only when the message loop runs.
    ASSERT_TRUE (runMessagesUntil ([&] { return editor.sizeSettled; }, 5000));
    EXPECT_EQ (log.countStartingWith ("Window configure: window "), 1);
    EXPECT_EQ (editor.trackedWidth, 1100);
    EXPECT_EQ (editor.trackedHeight, 740);
}

TEST_F (EditorWindowTest, TheConfigureLineNamesBothBoundsAndTheChrome)
{
    auto& editor = attach();
    juce::String line;

    // The last matching line wins, should there be several. Without a match the line stays empty
    // and the checks below fail.
    for (const auto& l : log.lines())
        if (l.startsWith ("Window configure: "))
            line = l;

    const auto chrome = juce::String (editor.windowChromeHeight());
    EXPECT_TRUE (line.contains (", editor 1100x740, titleBar ")) << line;
    EXPECT_TRUE (line.contains (" -> " + chrome + ", sideBorder " + juce::String (editor.windowChromeWidth()))) << line;
    EXPECT_TRUE (line.endsWith (", ratio 0.0000, desired 1100x740.")) << line;
}

TEST_F (EditorWindowTest, TheFrameTimerArmsTheTrackerOnThe30thAttachedTick)
{
    auto& editor = attach();
    ASSERT_FALSE (editor.sizeSettled);

    // No message is run in this test, so the posted message cannot arm the tracker first and the
    // ticks are the only cause. After 29 of them it is still unarmed.
    for (int i = 0; i < 29; ++i)
        editor.timerCallback();

    EXPECT_FALSE (editor.sizeSettled);
    editor.timerCallback();
    EXPECT_TRUE (editor.sizeSettled);
}

TEST_F (EditorWindowTest, ResizesCountAsTheUsersOnlyOnceTheTrackerIsArmed)
{
    auto& editor = attach();
    ASSERT_FALSE (editor.sizeSettled);

    // The window grows by 40 from an editor width of 1100, which gives the 1140 in the log line.
    // The tracker is not armed yet, so the change is logged but neither marks the preset as
    // changed nor schedules a save.
    window->setSize (window->getWidth() + 40, window->getHeight());
    EXPECT_EQ (editor.getWidth(), 1140);
    EXPECT_TRUE (log.contains ("Resize NOT persisted (1140x740): settled=0 suppressed=0."));
    EXPECT_FALSE (editor.activePresetDirty);
    EXPECT_EQ (editor.pendingLayoutSaveAt, 0u);

    // Arming by hand avoids waiting for the message. The log is cleared so that the next check
    // sees only lines from the second resize.
    editor.armResizeTracker();
    log.clear();
    // From 1140 the editor grows to 1200. This time the size is taken as the user's: the preset
    // becomes dirty and a save time is set.
    window->setSize (window->getWidth() + 60, window->getHeight());
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_FALSE (log.contains ("Resize NOT persisted (1200x740): settled=1 suppressed=0."));
    EXPECT_TRUE (editor.activePresetDirty);
    EXPECT_NE (editor.pendingLayoutSaveAt, 0u);

    // While the window is rebuilt, sizes are logged and not saved.
    editor.markLayoutDirty (false);
    editor.pendingLayoutSaveAt = 0;
    editor.sizeSaveSuppressed = true;
    window->setSize (window->getWidth() - 100, window->getHeight());
    EXPECT_TRUE (log.contains ("Resize NOT persisted (1100x740): settled=1 suppressed=1."));
    EXPECT_FALSE (editor.activePresetDirty);
    EXPECT_EQ (editor.pendingLayoutSaveAt, 0u);
}

TEST_F (EditorWindowTest, TheAspectLockIsInstalledUpdatedAndRemoved)
{
    auto& editor = attach();
    // The window's own constrainer is remembered, because removing the lock has to restore this
    // very object.
    auto* ownConstrainer = window->getConstrainer();
    ASSERT_NE (ownConstrainer, nullptr);

    const auto top = editor.windowChromeHeight(), side = editor.windowChromeWidth();
    window->setSize (1280, window->getHeight());
    ASSERT_EQ (editor.getWidth(), 1280 - side);

    editor.applyAspectLock (1.7778, true);
    EXPECT_TRUE (editor.aspectLockInstalled);
    EXPECT_EQ (window->getConstrainer(), &editor.aspectConstrainer);
    EXPECT_EQ (editor.aspectRatio, 1.7778);
    EXPECT_EQ (window->getWidth(), 1280);
    // The ratio applies to the editor, not to the whole window: the chrome width is taken off
    // first and the chrome height added afterwards. With a side border of 0 that is 1280 / 1.7778
    // = 719.99, rounded to 720, plus the title bar.
    EXPECT_EQ (window->getHeight(), top + juce::roundToInt ((1280 - side) / 1.7778));
    EXPECT_EQ (editor.aspectConstrainer.chromeHeight, top);
    EXPECT_EQ (editor.aspectConstrainer.chromeWidth, side);
    // The lower limits are 460 by 300. The two values after them are how many pixels of the window
    // must stay visible when it is dragged off the top or the left.
    EXPECT_EQ (editor.aspectConstrainer.getMinimumWidth(), 460);
    EXPECT_EQ (editor.aspectConstrainer.getMinimumHeight(), 300);
    EXPECT_EQ (editor.aspectConstrainer.getMinimumWhenOffTheTop(), 28);
    EXPECT_EQ (editor.aspectConstrainer.getMinimumWhenOffTheLeft(), 60);
    EXPECT_EQ (log.countStartingWith ("Aspect lock 1.7778 installed: window "), 1);

    // The same ratio again logs nothing; a new one updates the same lock.
    editor.applyAspectLock (1.7778, false);
    // The count covers every line starting with these words, so it would also rise if the repeated
    // call logged something different.
    EXPECT_EQ (log.countStartingWith ("Aspect lock "), 1);
    editor.applyAspectLock (1.3333, true);
    EXPECT_EQ (log.countStartingWith ("Aspect lock 1.3333 installed: "), 1);
    EXPECT_EQ (window->getConstrainer(), &editor.aspectConstrainer);
    // Width and height are whole pixels, so the ratio is met only approximately.
    EXPECT_NEAR (editor.getWidth() / (double) editor.getHeight(), 1.3333, 0.01);

    // 0 hands the window its own constrainer back; a second 0 changes nothing.
    editor.applyAspectLock (0.0, true);
    EXPECT_FALSE (editor.aspectLockInstalled);
    EXPECT_EQ (window->getConstrainer(), ownConstrainer);
    editor.applyAspectLock (0.0, true);
    EXPECT_EQ (window->getConstrainer(), ownConstrainer);

    // A damaged ratio is free as well.
    editor.applyAspectLock (std::numeric_limits<double>::quiet_NaN(), true);
    // NaN is unequal to everything and fails every ordered comparison, so it needs to end up as
    // "free" and not as a lock with an undefined height.
    EXPECT_FALSE (editor.aspectLockInstalled);
}

TEST_F (EditorWindowTest, TheWindowGetsItsOwnConstrainerBackWhenTheEditorGoes)
{
    auto& editor = attach();
    auto* ownConstrainer = window->getConstrainer();
    editor.applyAspectLock (2.0, false);
    ASSERT_EQ (window->getConstrainer(), &editor.aspectConstrainer);

    // The lock's constrainer is a member of the editor. If the window kept it, it would hold a
    // pointer into a deleted object.
    harness.closeEditor();
    EXPECT_EQ (window->getConstrainer(), ownConstrainer);
}

TEST_F (EditorWindowTest, ALockAskedForBeforeThereIsAWindowIsInstalledByConfigure)
{
    auto& editor = harness.openEditor();

    // No window yet: the ratio is only kept, and configuring waits.
    editor.applyAspectLock (1.5, true);
    EXPECT_EQ (editor.aspectRatio, 1.5);
    EXPECT_FALSE (editor.aspectLockInstalled);
    // The flag stays false when there is no window, so that the later call still does the work.
    editor.configureWindow();
    EXPECT_FALSE (editor.windowConfigured);

    // Put in without the attach step: configure installs the lock and gives the wanted size.
    juce::DocumentWindow bare ("Tonefold", juce::Colours::black, 0);
    bare.setUsingNativeTitleBar (false);
    // The flag is set before the editor gets its new parent, so it already counts as attached when
    // it goes into the window.
    editor.windowAttached = true;
    bare.setContentNonOwned (&editor, false);
    bare.setBounds (10, 10, 900, 700);
    // The window is 900 wide, so the editor cannot already have its wanted width and configuring
    // has something to change.
    ASSERT_NE (editor.getWidth(), 1100);

    editor.configureWindow();
    EXPECT_TRUE (editor.windowConfigured);
    EXPECT_TRUE (editor.aspectLockInstalled);
    EXPECT_EQ (bare.getConstrainer(), &editor.aspectConstrainer);
    EXPECT_EQ (editor.trackedWidth, editor.getWidth());
    EXPECT_EQ (log.countStartingWith ("Aspect lock 1.5000 installed: window "), 1);
    EXPECT_EQ (log.countStartingWith ("Window configure: window 10 10 900 700 -> "), 1);

    // The editor outlives this local window. The lock is therefore removed and the editor taken
    // out before the window is destroyed.
    editor.applyAspectLock (0.0, false);
    bare.clearContentComponent();
}

TEST_F (EditorWindowTest, ResizingTheHostWindowKeepsItsCentreAndItsDisplay)
{
    auto& editor = attach();
    const auto side = editor.windowChromeWidth(), top = editor.windowChromeHeight();
    // The chrome is added so that the editor itself starts at 1000 by 600.
    window->setBounds (300, 200, 1000 + side, 600 + top);
    const auto centre = window->getBounds().getCentre();

    editor.resizeHostWindow (800, 500, true);
    EXPECT_EQ (editor.getWidth(), 800);
    EXPECT_EQ (editor.getHeight(), 500);
    // Halving odd sizes can shift the centre by one pixel.
    EXPECT_NEAR (window->getBounds().getCentreX(), centre.x, 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), centre.y, 1);

    // Without centring the top-left corner stays; a window that grows past the display's right
    // edge is pulled back inside.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The left edge sits 900 pixels from the display's right edge. An editor of 900 plus the side
    // border therefore reaches past it by the border's width, and the window moves left by that
    // much.
    window->setTopLeftPosition (area.getRight() - 900, 100);
    editor.resizeHostWindow (900, 500, false);
    EXPECT_EQ (window->getRight(), area.getRight());
    EXPECT_EQ (window->getY(), 100);

    // The limits apply first.
    editor.resizeHostWindowWithinLimits (100, 100000);
    EXPECT_EQ (editor.getWidth(), 460);
    EXPECT_EQ (editor.getHeight(), editor.currentDisplayArea().maxHeight);
    EXPECT_EQ (window->getY(), area.getY());   // taller than the display: aligned to its top
}

TEST_F (EditorWindowTest, ClampingMovesAWindowThatSticksOutOfItsDisplay)
{
    auto& editor = attach();
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // The right edge starts 50 pixels outside the display. Only the horizontal position has to
    // change, so the top stays at 30.
    window->setBounds (area.getRight() - window->getWidth() + 50, 30, window->getWidth(), window->getHeight());
    editor.clampWindowToDisplay();
    EXPECT_EQ (window->getRight(), area.getRight());
    EXPECT_EQ (window->getY(), 30);

    // A window 200 pixels wider than the display cannot fit, so its left edge is aligned and the
    // excess hangs out on the right.
    window->setBounds (500, 30, area.getWidth() + 200, 400);
    editor.clampWindowToDisplay();
    EXPECT_EQ (window->getX(), area.getX());
}

TEST (EditorWindowPluginTest, ThePlugInResizesOnlyItselfAndHasNoChrome)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_VST3);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();

    EXPECT_TRUE (editor.sizeSettled);
    EXPECT_EQ (editor.windowChromeWidth(), 0);
    EXPECT_EQ (editor.windowChromeHeight(), 0);

    // Without a window of its own the editor sets its own size, and asking for centring leaves it
    // at the origin.
    editor.resizeHostWindow (900, 600, true);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 900, 600));

    // A host window around it is not the application's: no attach, no lock.
    juce::DocumentWindow host ("Host", juce::Colours::black, 0);
    auto* hostConstrainer = host.getConstrainer();
    host.setContentNonOwned (&editor, true);
    EXPECT_FALSE (editor.windowAttached);
    // The ratio is stored even though no lock is installed, and the host keeps its own
    // constrainer.
    editor.applyAspectLock (2.0, true);
    EXPECT_EQ (editor.aspectRatio, 2.0);
    EXPECT_FALSE (editor.aspectLockInstalled);
    EXPECT_EQ (host.getConstrainer(), hostConstrainer);
    host.clearContentComponent();

    // A size change after construction is the user's.
    editor.setSize (950, 600);
    editor.setSize (1000, 600);
    EXPECT_TRUE (editor.activePresetDirty);
    EXPECT_NE (editor.pendingLayoutSaveAt, 0u);
}

TEST_F (EditorWindowTest, ASavedSizeLargerThanTheScreenIsClampedAtStart)
{
    // A working layout written at a size the screen cannot hold.
    harness.openEditor().canvas->saveWorkingLayout();
    harness.closeEditor();
    auto layout = juce::parseXML (harness.file ("layout.xml"));
    ASSERT_NE (layout, nullptr);
    layout->setAttribute ("width", 4000);
    layout->setAttribute ("height", 3000);
    ASSERT_TRUE (harness.file ("layout.xml").replaceWithText (layout->toString()));

    auto& editor = attach();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    EXPECT_LE (window->getWidth(), area.getWidth());
    EXPECT_LE (window->getHeight(), area.getHeight());
    EXPECT_TRUE (area.contains (window->getBounds())) << window->getBounds().toString() << " in " << area.toString();
    // The height of 3000 is cut so that the editor and its title bar together fill the user area
    // exactly. Clamping the editor alone would push the window out by the title bar's height.
    EXPECT_EQ (editor.getHeight() + editor.windowChromeHeight(), area.getHeight());
    EXPECT_EQ (log.countStartingWith ("Window size 4000x3000 does not fit the screen's user area "), 1);
}

TEST (EditorWindowPluginTest, TheHostsFirstResizeIsSaved)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_VST3);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    ASSERT_FALSE (editor.activePresetDirty);
    ASSERT_EQ (editor.pendingLayoutSaveAt, 0u);

    // This is the first size change after opening, and no message or tick has run. It still
    // counts, because a plug-in's tracker is armed from the start.
    editor.setSize (900, 600);
    EXPECT_TRUE (editor.activePresetDirty);
    EXPECT_NE (editor.pendingLayoutSaveAt, 0u);

    // Closing the editor writes the pending save.
    harness.closeEditor();
    auto layout = juce::parseXML (harness.file ("layout.xml"));
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout->getIntAttribute ("width"), 900);
    EXPECT_EQ (layout->getIntAttribute ("height"), 600);
}
