/*
 * Checks the overlay that shows notices (the toast) and a badge over an editor, both as a child
 * component and as a window of its own. A notice passes from showMessage or showWarning to the
 * toast, which shows it, queues it or fades it out, while the overlay's own timer follows the
 * editor and hides the layer once nothing shows. Tests mostly call timerCallback by hand to end a
 * time or make a tick, and run the message loop where a real timer or fade has to finish. Clicks
 * passing through to the editor are checked with a real pointer, in a routine run on a private
 * display.
 */
#include "platform/WindowInputShape.h"
#include "ui/EmbeddedFonts.h"
#include "ui/RecordOverlay.h"
#include "ui/ThemePalette.h"

#include "support/ChildRoutines.h"
#include "support/ForegroundSwitch.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/PrivateDisplay.h"
#include "support/RepaintCounter.h"
#include "support/StackingOrder.h"
#include "support/VirtualDisplay.h"
#include "support/WindowStates.h"

#include <gtest/gtest.h>

using tonefold::test::runMessagesUntil;

namespace
{
    /** A stand-in for the editor: a top-level window the overlay covers or follows. */
    struct EditorWindow final : public juce::Component
    {
        // Style flags 0 give a window without a title bar or border, so the component's bounds are
        // the window's place on the screen.
        explicit EditorWindow (juce::Rectangle<int> screenBounds)
        {
            setOpaque (true);
            setBounds (screenBounds);
            addToDesktop (0);
            setVisible (true);
        }

        ~EditorWindow() override { removeFromDesktop(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
        // Kept in screen coordinates, so that they compare directly with the points clicked.
        void mouseDown (const juce::MouseEvent& e) override { clicks.add (e.getScreenPosition()); }

        juce::Array<juce::Point<int>> clicks;
    };

    /** A real click of the X server's pointer (through the XTest extension) at a screen point. */
    bool clickOnScreen (juce::Point<int> point)
    {
        // With --sync the pointer has arrived before the button is pressed. A tool that cannot
        // start, does not finish within 20 s or exits with an error gives false.
        juce::ChildProcess xdotool;
        return xdotool.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (point.x),
                                                  juce::String (point.y), "click", "1" })
            && xdotool.waitForProcessToFinish (20000) && xdotool.getExitCode() == 0;
    }

    /** The standalone's overlay over an editor window on a display with a compositing manager,
        showing a notice: clicks on its transparent part and on the notice itself reach the editor.
        Returns 0, or the step that failed. */
    const tonefold::test::ChildRoutine clicksThroughTheOverlay ("overlay-clicks-through-with-a-compositor", [] (const juce::String&)
    {
        tonefold::test::prepareVirtualDisplayForWindows();
        juce::ScopedJuceInitialiser_GUI gui;
        // Says that this program is in front; otherwise the overlay would stay hidden and the wait
        // below would run out.
        tonefold::test::ForegroundSwitch foreground (true);
        EditorWindow editor ({ 100, 100, 800, 600 });
        RecordOverlay overlay (true);
        overlay.attachTo (&editor, editor.getLocalBounds(), 0);
        // A long time, so that the notice still stands when its own centre is clicked.
        overlay.showMessage ("Saved to /music/take.wav", 60000);

        if (! runMessagesUntil ([&] { return overlay.isShowing() && tonefold::test::isStackedAbove (overlay, editor); }, 10000))
            return 1;

        // Read once the overlay is showing and in place. The toast is 12 below the overlay's top
        // and 44 high, so its centre is at y = 100 + 12 + 22 = 134, well away from the first point
        // at (300, 500).
        const auto toastCentre = overlay.getToast().getScreenBounds().getCentre();

        for (const auto point : { juce::Point<int> (300, 500), toastCentre })
        {
            // Counted before each click, so that a click from the round before cannot pass for
            // this one.
            const auto before = editor.clicks.size();

            if (! clickOnScreen (point))
                return 2;

            // The click arrives as a message, so the loop has to run. The code returned tells
            // which point failed: 3 for the transparent part, 4 for the notice.
            if (! runMessagesUntil ([&] { return editor.clicks.size() > before; }, 10000))
                return point == toastCentre ? 4 : 3;

            if (editor.clicks.getLast() != point)
                return 5;
        }

        return 0;
    });

    class RecordOverlayTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            // The theme is shared by the whole process, so each test starts from theme 0 whatever
            // the one before it left.
            applyTheme (0, AccentPaint());
        }

        void TearDown() override
        {
            // The animator belongs to the desktop and outlives the test: a fade still running
            // would go on into the next one. With false, the components are not moved to their
            // final places.
            juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        }
    };

    // The text plus 58 pixels, at most the overlay's width less 12 on each side, though that limit
    // never falls below 120. An overlay of 900 allows 876; one of 100 would allow 76, so 120
    // holds.
    int expectedToastWidth (int overlayWidth, const juce::String& text)
    {
        return juce::jmin (juce::jmax (overlayWidth - 24, 120), textWidth (uiFont (13.0f, 500), text) + 58);
    }
}

TEST_F (RecordOverlayTest, AsAChildItCoversTheAreaAndIgnoresClicks)
{
    juce::Component editor;
    editor.setSize (900, 700);
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.getToast().isVisible());
    EXPECT_FALSE (overlay.getBadge().isVisible());
    EXPECT_FALSE (overlay.isOpaque());
    EXPECT_FALSE (overlay.isOnDesktop());

    // As a child the overlay takes the area as it is, in the parent's coordinates; as a window it
    // adds the editor's place on the screen.
    overlay.attachTo (&editor, { 0, 40, 900, 612 }, 0);
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 40, 900, 612));

    // Both start as true, so the false found below has to come from the component.
    bool interceptsSelf = true, interceptsChildren = true;
    overlay.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf || interceptsChildren);
    overlay.getToast().getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf || interceptsChildren);
    overlay.getBadge().getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf || interceptsChildren);
}

TEST_F (RecordOverlayTest, ToastWidthAndPlace)
{
    juce::Component editor;
    editor.setSize (900, 700);
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, { 0, 40, 900, 612 }, 0);

    const juce::String shortText ("Saved");
    overlay.showMessage (shortText, 3000);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isFollowing());
    const auto w = textWidth (uiFont (13.0f, 500), shortText) + 58;
    EXPECT_EQ (overlay.getToast().preferredWidth(), w);
    // Held to the right edge: the toast's x is whatever its width and a margin of 12 leave of the
    // 900.
    EXPECT_EQ (overlay.getToast().getBounds(), juce::Rectangle<int> (900 - w - 12, 12, w, 44));
    EXPECT_EQ (overlay.getBadge().getBounds(), juce::Rectangle<int> (16, 12, 96, 18));

    // 9 characters and 30 times 21 make 639, so the width comes from the limit, 900 - 24 = 876,
    // and not from the text.
    juce::String longText ("Saved to ");
    for (int i = 0; i < 30; ++i)
        longText << "/a rather long folder";
    overlay.showMessage (longText, 3000);
    overlay.getToast().timerCallback();   // the short one's time is up: the long one follows
    EXPECT_EQ (overlay.getToast().getText(), longText);
    EXPECT_EQ (overlay.getToast().getWidth(), 900 - 24);
    EXPECT_EQ (overlay.getToast().getX(), 12);

    // Focus mode covers the whole editor and keeps the toast below the floating button.
    overlay.attachTo (&editor, editor.getLocalBounds(), 36);
    // The inset of 36 plus the usual margin of 12.
    EXPECT_EQ (overlay.getToast().getY(), 48);
    EXPECT_EQ (overlay.getTopInset(), 36);
    overlay.attachTo (&editor, { 0, 40, 900, 612 }, 0);
    EXPECT_EQ (overlay.getToast().getY(), 12);

    // A narrow overlay still gives a long notice 120 pixels.
    overlay.attachTo (&editor, { 0, 0, 100, 300 }, 0);
    EXPECT_EQ (overlay.getToast().getWidth(), expectedToastWidth (100, longText));
    // Wider than the overlay of 100 itself: the least width wins over the margins.
    EXPECT_EQ (overlay.getToast().getWidth(), 120);
}

namespace
{
    /** How many pixels of the toast's mark (left of its text) are near a colour. */
    int markPixelsNear (const juce::Image& picture, juce::Colour colour)
    {
        // Near means that the differences in red, green and blue add up to less than 40. Against
        // (61, 220, 138), a pixel of (70, 210, 145) is 9 + 10 + 7 = 26 away and counts. Alpha is
        // not looked at.
        auto count = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 8; x < 34; ++x)
            {
                const auto p = picture.getPixelAt (x, y);
                const auto distance = std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                      + std::abs (p.getBlue() - colour.getBlue());
                count += distance < 40 ? 1 : 0;
            }

        return count;
    }
}

TEST_F (RecordOverlayTest, AWarningLooksLikeAWarningInBothThemesWhateverTheAccent)
{
    // Fixed here and not taken from the accent. The green accent below is 9 + 21 + 49 = 79 away
    // from it, so markPixelsNear tells the two greens apart.
    const juce::Colour success (0xFF3DDC8Au);
    const struct
    {
        int theme;
        juce::uint32 accent;
        const char* name;
    } cases[] { { 0, 0xFFFF5B5Bu, "dark" }, { 1, 0xFFFF5B5Bu, "light" },
                { 0, 0xFF34C759u, "dark_green_accent" }, { 1, 0xFF34C759u, "light_green_accent" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the overlay is made and drawn, so that toast and palette belong to the same
        // theme in the checks below.
        applyThemeSolid (c.theme, juce::Colour (c.accent));

        juce::Component editor;
        editor.setSize (640, 200);
        RecordOverlay overlay (false);
        editor.addChildComponent (overlay);
        overlay.attachTo (&editor, editor.getLocalBounds(), 0);

        overlay.showWarning ("No audio device is open - choose one from the Audio button.", 3000);
        EXPECT_EQ (overlay.getToast().getForm(), Toast::Form::warning);
        // At scale 1 the picture's pixels are the toast's own, which the columns read by
        // markPixelsNear rely on.
        const auto warning = overlay.getToast().createComponentSnapshot (overlay.getToast().getLocalBounds(), true, 1.0f);
        EXPECT_GT (markPixelsNear (warning, ThemePalette::errorText), 12) << "the mark is in the error colour";
        EXPECT_EQ (markPixelsNear (warning, success), 0) << "and never in the success green";

        overlay.showMessage ("Saved as the default Wide Layout", 3000);
        overlay.getToast().timerCallback();   // the warning's time is up: the confirmation follows
        EXPECT_EQ (overlay.getToast().getForm(), Toast::Form::confirmation);
        const auto confirmation = overlay.getToast().createComponentSnapshot (overlay.getToast().getLocalBounds(), true, 1.0f);
        EXPECT_GT (markPixelsNear (confirmation, success), 12);

        // One picture for each theme is enough, so only the first accent's cases save one. The
        // height holds two snapshots at double scale with 10 pixels above, between and below: 10 +
        // 2h + 10 + 2h + 10 = 4h + 30.
        if (c.accent == 0xFFFF5B5Bu)
        {
            juce::Image both (juce::Image::ARGB, 2 * warning.getWidth() + 20, 4 * warning.getHeight() + 30, true);
            juce::Graphics g (both);
            g.fillAll (ThemePalette::windowBackground);
            // Ends the confirmation first; otherwise the warning would only queue behind it and
            // the confirmation would be drawn twice.
            overlay.getToast().timerCallback();
            overlay.showWarning ("No audio device is open - choose one from the Audio button.", 3000);
            g.drawImageAt (overlay.getToast().createComponentSnapshot (overlay.getToast().getLocalBounds(), true, 2.0f), 10, 10);
            overlay.showMessage ("Saved as the default Wide Layout", 3000);
            overlay.getToast().timerCallback();
            g.drawImageAt (overlay.getToast().createComponentSnapshot (overlay.getToast().getLocalBounds(), true, 2.0f),
                           10, warning.getHeight() * 2 + 20);
            tonefold::test::saveGalleryPng (both, juce::String ("toast_warning_and_confirmation_") + c.name + ".png");
        }
    }

    // Puts theme 0 back for tests outside this fixture, whose SetUp would not do it for them.
    applyTheme (0, AccentPaint());
}

TEST_F (RecordOverlayTest, ANewMessageCancelsTheFadeAndRestartsTheTime)
{
    // A real window, because a toast whose parent is not on the screen goes without a fade.
    EditorWindow editor ({ 100, 100, 900, 700 });
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, { 0, 40, 900, 612 }, 0);

    auto& toast = overlay.getToast();
    overlay.showMessage ("First", 3000);
    toast.timerCallback(); // the time is up
    // The toast is already invisible while it fades, so visibility alone does not tell whether the
    // layer is still needed; isFading does.
    EXPECT_FALSE (toast.isVisible());
    EXPECT_TRUE (toast.isFading());

    // The layer stays while the fade is drawn in it.
    overlay.timerCallback();
    EXPECT_TRUE (overlay.isVisible());

    overlay.showMessage ("Second", 3000);
    EXPECT_FALSE (toast.isFading());
    EXPECT_TRUE (toast.isVisible());
    // A fade cut short must not leave the new notice half transparent.
    EXPECT_FLOAT_EQ (toast.getAlpha(), 1.0f);
    EXPECT_EQ (toast.getText(), "Second");

    // The fade ends by itself, then the idle layer hides and stops.
    toast.timerCallback();
    // The fade runs on the framework's timer, so it moves on only while messages are run.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! toast.isFading(); }, 5000));
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isFollowing());
}

TEST_F (RecordOverlayTest, NoticesInARowQueueAndEachIsShownForItsTime)
{
    EditorWindow editor ({ 100, 100, 900, 700 });
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, { 0, 40, 900, 612 }, 0);
    auto& toast = overlay.getToast();

    // A refusal, and 2 ms later another notice: the second waits for the first's time.
    overlay.showWarning ("Transparency needs a compositing window manager", 3000);
    overlay.showWarning ("No audio device is open - choose one from the Audio button.", 6000);
    EXPECT_EQ (toast.getText(), "Transparency needs a compositing window manager");
    // The cast reads the interval through the Timer base, whatever access Toast gives to it.
    EXPECT_EQ (((juce::Timer&) toast).getTimerInterval(), 3000);
    EXPECT_EQ (toast.getWaitingTexts(), juce::StringArray ("No audio device is open - choose one from the Audio button."));

    // The same notices again queue nothing more.
    overlay.showWarning ("Transparency needs a compositing window manager", 3000);
    // The first repeats the notice on show and the second the one waiting, so both places are
    // searched before a notice is queued.
    overlay.showWarning ("No audio device is open - choose one from the Audio button.", 6000);
    EXPECT_EQ (toast.getWaitingTexts().size(), 1);

    // The first's time is up: the second follows at once, for its own time, without a fade.
    toast.timerCallback();
    EXPECT_TRUE (toast.isVisible());
    EXPECT_FALSE (toast.isFading());
    EXPECT_EQ (toast.getText(), "No audio device is open - choose one from the Audio button.");
    EXPECT_EQ (toast.getForm(), Toast::Form::warning);
    EXPECT_EQ (((juce::Timer&) toast).getTimerInterval(), 6000);
    EXPECT_TRUE (toast.getWaitingTexts().isEmpty());

    // Then it fades as one alone does.
    toast.timerCallback();
    EXPECT_FALSE (toast.isVisible());
    EXPECT_TRUE (toast.isFading());

    // A notice that comes while the last one fades replaces it at once.
    overlay.showMessage ("Saved", 3000);
    EXPECT_EQ (toast.getText(), "Saved");
    EXPECT_TRUE (toast.isVisible());

    // Real time: two short notices are both shown, one after the other, each for its time. The
    // framework's timers count whole milliseconds, so each may end up to one early by the clock
    // read here (the first was started just before it was read); one notice missing or cut short
    // would end some 80 ms early.
    overlay.showMessage ("One", 80);
    overlay.showMessage ("Two", 80);
    toast.timerCallback();
    EXPECT_EQ (toast.getText(), "One");
    const auto began = juce::Time::getMillisecondCounterHiRes();
    // The toast stays visible from "One" to "Two", as there is no fade between them, and turns
    // invisible when the last fade begins. The wait therefore covers the two times and not the
    // fade.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! toast.isVisible(); }, 5000));
    // Twice 80 is 160; one less for each notice and one for the late reading of the clock leave
    // 157.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - began, 157.0);
    EXPECT_EQ (toast.getText(), "Two") << "the last one shown";
}

TEST_F (RecordOverlayTest, AToastWhoseParentIsHiddenDisappearsWithoutAFade)
{
    juce::Component editor; // never on screen
    editor.setSize (900, 700);
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, editor.getLocalBounds(), 0);

    overlay.showMessage ("Nobody sees this", 3000);
    overlay.getToast().timerCallback();
    // With nothing on the screen to fade, the toast goes in the same call and the layer need not
    // wait for it.
    EXPECT_FALSE (overlay.getToast().isVisible());
    EXPECT_FALSE (overlay.getToast().isFading());
}

TEST_F (RecordOverlayTest, TheToastTimerFiresAfterItsDuration)
{
    EditorWindow editor ({ 100, 100, 600, 400 });
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, editor.getLocalBounds(), 0);

    // Here the toast's own timer has to fire; no test code calls timerCallback for it.
    overlay.showMessage ("Short", 60);
    EXPECT_TRUE (overlay.getToast().isVisible());
    ASSERT_TRUE (runMessagesUntil ([&] { return ! overlay.getToast().isVisible(); }, 5000));
    // Once the fade is over the layer's own timer hides it.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! overlay.isVisible() && ! overlay.isFollowing(); }, 5000));
}

TEST_F (RecordOverlayTest, TheBadgeShowsForItsTicksAndFadesAtTheEnd)
{
    juce::Component editor;
    editor.setSize (900, 700);
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, editor.getLocalBounds(), 0);

    auto& badge = overlay.getBadge();
    overlay.showBadge (true);
    EXPECT_TRUE (badge.isVisible());
    EXPECT_TRUE (badge.isActive());
    EXPECT_EQ (badge.getTicksLeft(), 120);

    // Installed after the badge is shown, so that the repaints of showing it are not counted.
    auto& counter = tonefold::test::RepaintCounter::installOn (badge);

    // No messages are run here, so the ticks counted are just these calls: 120 - 89 = 31.
    for (int i = 0; i < 89; ++i)
        badge.timerCallback();
    EXPECT_EQ (badge.getTicksLeft(), 31);
    EXPECT_FLOAT_EQ (badge.brightness(), 1.0f);
    EXPECT_EQ (counter.take(), 0);

    badge.timerCallback();
    EXPECT_EQ (badge.getTicksLeft(), 30);
    // The last 30 ticks are the fade, and each one needs a repaint. Brightness is the ticks left
    // over 30, at most 1: still 1 at 30, then 29 / 30.
    EXPECT_EQ (counter.take(), 1);
    badge.timerCallback();
    EXPECT_NEAR (badge.brightness(), 29.0f / 30.0f, 1e-6);

    // Shown again: the newer state, the full time.
    overlay.showBadge (false);
    // The argument is the state the badge tells of, not whether it shows: false also brings it up
    // for the full 120 ticks.
    EXPECT_FALSE (badge.isActive());
    EXPECT_EQ (badge.getTicksLeft(), 120);

    for (int i = 0; i < 119; ++i)
        badge.timerCallback();
    EXPECT_TRUE (badge.isVisible());
    badge.timerCallback();
    EXPECT_FALSE (badge.isVisible());
    EXPECT_EQ (badge.getTicksLeft(), 0);

    // The badge hides itself, but the layer around it goes only at the overlay's next tick.
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isFollowing());
}

TEST_F (RecordOverlayTest, TheOverlayTimerKeepsRunningWhileSomethingShows)
{
    juce::Component editor;
    editor.setSize (900, 700);
    RecordOverlay overlay (false);
    editor.addChildComponent (overlay);
    overlay.attachTo (&editor, editor.getLocalBounds(), 0);

    overlay.showMessage ("Hello", 3000);
    overlay.timerCallback();
    EXPECT_TRUE (overlay.isFollowing());
    EXPECT_TRUE (overlay.isVisible());

    // This editor is not on the screen, so the toast goes without a fade and a single tick finds
    // the layer idle.
    overlay.getToast().timerCallback();
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isFollowing());
    EXPECT_FALSE (overlay.isVisible());
}

//==============================================================================
TEST_F (RecordOverlayTest, TheOwnWindowFollowsTheEditorAndTheForeground)
{
    tonefold::test::ForegroundSwitch foreground (true);
    EditorWindow editor ({ 100, 100, 900, 700 });
    RecordOverlay overlay (true);

    ASSERT_TRUE (overlay.isOnDesktop());
    EXPECT_TRUE (WindowInputShape::passesClicksThrough (overlay));
    const auto flags = overlay.getPeer()->getStyleFlags();
    // Masked, so that the window may carry further style bits without failing here.
    EXPECT_EQ (flags & 0x406, 0x406); // temporary, ignores clicks and keys
    EXPECT_FALSE (overlay.isVisible());

    overlay.attachTo (&editor, { 0, 40, 900, 612 }, 0);
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (100, 140, 900, 612));

    overlay.showMessage ("Saved to /music/take.wav", 3000);
    EXPECT_TRUE (overlay.isVisible());

    // The editor moves: the window follows at the next tick, and only then.
    editor.setTopLeftPosition (300, 200);
    // Nothing tells the overlay of the move; until its timer ticks it stays where it was.
    EXPECT_EQ (overlay.getX(), 100);
    overlay.timerCallback();
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (300, 240, 900, 612));

    // Another program in front: hidden, the notice's time keeps running; back in front: shown.
    foreground.inFront = false;
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    // The toast keeps its own visible flag inside the hidden window, which is how the window knows
    // to come back.
    EXPECT_TRUE (overlay.getToast().isVisible());
    EXPECT_TRUE (overlay.isFollowing());

    foreground.inFront = true;
    overlay.timerCallback();
    EXPECT_TRUE (overlay.isVisible());

    // A notice while another program is in front waits hidden.
    overlay.getToast().timerCallback();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! overlay.getToast().isFading(); }, 5000));
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    foreground.inFront = false;
    overlay.showMessage ("Later", 3000);
    EXPECT_FALSE (overlay.isVisible());
    // The timer has to run although the window is hidden: its tick is what notices that the
    // program is in front again.
    EXPECT_TRUE (overlay.isFollowing());
}

TEST_F (RecordOverlayTest, EachNoticeBringsTheOwnWindowOverTheEditorsWindow)
{
    tonefold::test::ForegroundSwitch foreground (true);
    RecordOverlay overlay (true);
    EditorWindow first ({ 100, 100, 900, 700 });
    overlay.attachTo (&first, first.getLocalBounds(), 0);
    overlay.showMessage ("First", 3000);

    // A window shown later, as the editor's window is when it is re-created, lies over it.
    EditorWindow editor ({ 100, 100, 900, 700 });
    overlay.attachTo (&editor, editor.getLocalBounds(), 0);
    // Attaching alone does not raise the overlay. Without this order to begin with, the check
    // after the second notice would prove nothing.
    ASSERT_TRUE (tonefold::test::isStackedAbove (editor, overlay));

    // "First" still has its time, so "Second" only queues, but the window is raised at once.
    overlay.showMessage ("Second", 3000);
    EXPECT_TRUE (tonefold::test::isStackedAbove (overlay, editor));
}

TEST_F (RecordOverlayTest, TheOwnWindowHidesWhenTheEditorGoesAway)
{
    tonefold::test::ForegroundSwitch foreground (true);
    // Held by pointer so that the editor can be deleted while the overlay attached to it lives on.
    auto editor = std::make_unique<EditorWindow> (juce::Rectangle<int> (100, 100, 900, 700));
    RecordOverlay overlay (true);
    overlay.attachTo (editor.get(), editor->getLocalBounds(), 0);
    overlay.showMessage ("Hello", 3000);
    ASSERT_TRUE (overlay.isVisible());

    // Minimised.
    ASSERT_TRUE (tonefold::test::setWindowIconic (*editor, true));
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    // Unlike with another program in front, a minimised editor ends the following, so it takes a
    // new notice to bring the window back.
    EXPECT_FALSE (overlay.isFollowing());

    tonefold::test::setWindowIconic (*editor, false);
    overlay.showMessage ("Hello again", 3000);
    ASSERT_TRUE (overlay.isVisible());

    // Deleted: the bounds stay where they were and the next tick hides the window.
    const auto before = overlay.getBounds();
    editor.reset();
    // Called with the editor already gone: there is no place to work out, so the last bounds
    // stand.
    overlay.updateBounds();
    EXPECT_EQ (overlay.getBounds(), before);
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isFollowing());
}

TEST_F (RecordOverlayTest, UnderACompositingManagerClicksPassThroughTheOwnWindowToTheEditor)
{
    juce::String output;
    // The name has to be the one clicksThroughTheOverlay is registered under. 0 means that both
    // clicks arrived; 1 to 5 is the step that failed there.
    EXPECT_EQ (tonefold::test::runChildRoutineOnPrivateDisplay ("overlay-clicks-through-with-a-compositor", { true, false }, output), 0)
        << output;
}
