/*
 * Drives real desktop windows to check the button that floats over the editor in focus mode, the
 * shutdown panel and the kiosk toggle. A switch decides whether the program counts as being in
 * front, so results do not hang on which window the desktop has active. The button is given an
 * editor and an area, then follows them on timer ticks; tests call the tick directly for exact
 * steps, or run the message loop where a click or the real timer must be delivered.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/FloatingControls.h"
#include "ui/KioskFullScreen.h"
#include "ui/ShutdownScreen.h"
#include "ui/ThemePalette.h"

#include "support/ForegroundSwitch.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/WindowStates.h"

#include <gtest/gtest.h>

namespace
{
    // A bare native window in the editor's place, so the controls have a real peer and screen
    // position to follow.
    struct EditorWindow final : public juce::Component
    {
        explicit EditorWindow (juce::Rectangle<int> screenBounds)
        {
            setOpaque (true);
            setBounds (screenBounds);
            addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            setVisible (true);
        }

        // Takes the native window down while this class is still whole, before the base destructor
        // runs.
        ~EditorWindow() override { removeFromDesktop(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    class FocusModeWindowsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            applyTheme (0, AccentPaint());
        }

        void TearDown() override
        {
            // The panel outlives the call that shows it, and a panel left over would make the next
            // show() keep the old one.
            ShutdownScreen::removeForTesting();
        }
    };
}

TEST_F (FocusModeWindowsTest, TheFloatingButtonSitsAtTheEditorsTopRightCorner)
{
    // Declared first, so it is in place before the controls are built and is destroyed after them.
    tonefold::test::ForegroundSwitch foreground (true);
    EditorWindow editor ({ 200, 150, 1000, 700 });
    FloatingControls controls;

    ASSERT_TRUE (controls.isOnDesktop());
    // The native window exists from construction on but stays hidden until showFor().
    EXPECT_FALSE (controls.isVisible());
    EXPECT_TRUE (controls.isAlwaysOnTop());
    const auto flags = controls.getPeer()->getStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowIsTemporary, 0);
    // Ignoring key presses leaves the keyboard with the editor while the button floats above it.
    EXPECT_NE (flags & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_EQ (controls.getButton().getTooltip(), "Leave focus mode");
    EXPECT_EQ (controls.getButton().getIcon(), IconTextButton::target);
    EXPECT_EQ (controls.getButton().getStyle(), IconTextButton::field);
    EXPECT_TRUE (controls.getButton().getButtonText().isEmpty());

    controls.showFor (&editor, editor.getLocalBounds());
    EXPECT_TRUE (controls.isVisible());
    EXPECT_TRUE (controls.isFollowing());
    // The editor's right edge is 1200; less a margin of 12 and the width of 28 that gives x =
    // 1160. The top is 150 plus 8.
    EXPECT_EQ (controls.getBounds(), juce::Rectangle<int> (200 + 1000 - 40, 150 + 8, 28, 28));
    EXPECT_EQ (controls.getRight(), editor.getRight() - 12);
    EXPECT_EQ (controls.getButton().getBounds(), controls.getLocalBounds());

    // It follows a moved editor on its next tick.
    editor.setTopLeftPosition (300, 250);
    controls.timerCallback();
    EXPECT_EQ (controls.getBounds(), juce::Rectangle<int> (1300 - 40, 258, 28, 28));

    int leaves = 0;
    controls.onLeaveFocusMode = [&] { ++leaves; };
    // triggerClick() only posts the click, so the callback runs once messages are handled.
    controls.getButton().triggerClick();
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return leaves == 1; }, 5000));

    controls.hideControls();
    EXPECT_FALSE (controls.isVisible());
    EXPECT_FALSE (controls.isFollowing());
}

TEST_F (FocusModeWindowsTest, TheFloatingButtonWaitsForTheForeground)
{
    tonefold::test::ForegroundSwitch foreground (false);
    EditorWindow editor ({ 200, 150, 1000, 700 });
    FloatingControls controls;

    controls.showFor (&editor, editor.getLocalBounds());
    EXPECT_FALSE (controls.isVisible());
    // Visible and following are separate states: behind another program the button hides but keeps
    // following, so a later tick can show it again.
    EXPECT_TRUE (controls.isFollowing());

    foreground.inFront = true;
    controls.timerCallback();
    EXPECT_TRUE (controls.isVisible());
    EXPECT_EQ (controls.getPosition(), juce::Point<int> (1160, 158));

    foreground.inFront = false;
    controls.timerCallback();
    EXPECT_FALSE (controls.isVisible());
    EXPECT_TRUE (controls.isFollowing());

    // The real timer does the same within a period.
    foreground.inFront = true;
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return controls.isVisible(); }, 2000));
}

TEST_F (FocusModeWindowsTest, MinimisingTheEditorHidesTheButtonAndStopsItsTimer)
{
    tonefold::test::ForegroundSwitch foreground (true);
    EditorWindow editor ({ 200, 150, 1000, 700 });
    FloatingControls controls;
    controls.showFor (&editor, editor.getLocalBounds());
    ASSERT_TRUE (controls.isVisible());

    ASSERT_TRUE (tonefold::test::setWindowIconic (editor, true));
    // No tick is called by hand here; the running timer has to notice the minimised window.
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! controls.isVisible(); }, 2000));
    // Unlike a loss of the foreground, minimising ends the following, so only a new showFor()
    // brings the button back.
    EXPECT_FALSE (controls.isFollowing());

    // Restored: the next layout pass shows it again.
    tonefold::test::setWindowIconic (editor, false);
    controls.showFor (&editor, editor.getLocalBounds());
    EXPECT_TRUE (controls.isVisible());
    EXPECT_TRUE (controls.isFollowing());
}

TEST_F (FocusModeWindowsTest, TheFloatingButtonLetsGoOfADeletedEditor)
{
    tonefold::test::ForegroundSwitch foreground (true);
    auto editor = std::make_unique<EditorWindow> (juce::Rectangle<int> (200, 150, 1000, 700));
    FloatingControls controls;
    controls.showFor (editor.get(), editor->getLocalBounds());

    const auto before = controls.getBounds();
    // The controls still refer to the editor when it goes. A position update must then leave the
    // bounds alone, and the next tick hides the button and stops following.
    editor.reset();
    controls.updatePosition();
    EXPECT_EQ (controls.getBounds(), before);
    controls.timerCallback();
    EXPECT_FALSE (controls.isVisible());
    EXPECT_FALSE (controls.isFollowing());

    // An empty area places nothing.
    EditorWindow other ({ 10, 10, 300, 200 });
    controls.showFor (&other, {});
    EXPECT_EQ (controls.getBounds(), before);
}

TEST_F (FocusModeWindowsTest, OneShutdownPanelPerProcess)
{
    tonefold::test::ForegroundSwitch foreground (true);

    // A zero width or a zero height alone is enough for no panel to be made.
    ShutdownScreen::show ({ 100, 100, 0, 500 });
    ShutdownScreen::show ({ 100, 100, 500, 0 });
    EXPECT_EQ (ShutdownScreen::getPanel(), nullptr);

    ShutdownScreen::show ({ 100, 100, 800, 600 });
    auto* panel = ShutdownScreen::getPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isOnDesktop());
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->isOpaque());
    EXPECT_TRUE (panel->isAlwaysOnTop());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (100, 100, 800, 600));
    // Comparing with the mask itself demands all of its bits; a test against zero would pass with
    // just one. Other flags may be set as well.
    EXPECT_EQ (panel->getPeer()->getStyleFlags() & 0x406, 0x406);

    // While a panel exists, another call changes neither the panel nor its bounds, even with a
    // different rectangle.
    ShutdownScreen::show ({ 0, 0, 300, 300 });
    EXPECT_EQ (ShutdownScreen::getPanel(), panel);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (100, 100, 800, 600));

    // The snapshot paints the component into an image, so windows lying over it cannot spoil the
    // pixels. The point (5, 5) is in the corner, and the saved cut-out is centred on (400, 300),
    // the panel's middle.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xFF1A1A1Eu));
    tonefold::test::saveGalleryPng (image.getClippedImage ({ 250, 250, 300, 100 }), "shutdown-panel.png");

    ShutdownScreen::removeForTesting();
    EXPECT_EQ (ShutdownScreen::getPanel(), nullptr);
}

TEST_F (FocusModeWindowsTest, NoShutdownPanelOverAnotherProgram)
{
    tonefold::test::ForegroundSwitch foreground (false);
    ShutdownScreen::show ({ 100, 100, 800, 600 });
    EXPECT_EQ (ShutdownScreen::getPanel(), nullptr);
}

TEST_F (FocusModeWindowsTest, KioskFullScreenTogglesBack)
{
    EditorWindow editor ({ 100, 100, 640, 480 });

    // Null has to be accepted both by the toggle and by the query.
    toggleKioskFullScreen (nullptr);
    EXPECT_FALSE (isKioskFullScreen (nullptr));

    toggleKioskFullScreen (&editor);
    EXPECT_TRUE (isKioskFullScreen (&editor));
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), &editor);

    // The second toggle must also clear the desktop's kiosk component, not just the answer of the
    // query.
    toggleKioskFullScreen (&editor);
    EXPECT_FALSE (isKioskFullScreen (&editor));
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
}
