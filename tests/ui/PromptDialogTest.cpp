/*
 * Drives a PromptDialog through its text-entry and confirm modes and checks layout, key and mouse
 * handling, callbacks, theme colours and keyboard focus. The fixture puts a hidden dialog in a
 * desktop window and routes its four callbacks into a log of strings. A typical test shows a card,
 * sends input straight to the dialog or one of its children, then compares the log and the
 * visibility. Button clicks and focus changes arrive through the message queue, so those tests
 * pump messages before they check. Theme colours are global state, so the theme tests put back the
 * mode and accent they found.
 */
#include "ui/PromptDialog.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "support/AssertionWatch.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
    // Looks among the dialog's direct children only, since findChildWithID does not search deeper.
    // A control moved into a nested component would no longer be found by its id.
    juce::Component& child (PromptDialog& dialog, const char* id)
    {
        auto* c = dialog.findChildWithID (id);
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    // The reference cast throws std::bad_cast if the child with this id is not a TextEditor.
    juce::TextEditor& textField (PromptDialog& dialog)
    {
        return dynamic_cast<juce::TextEditor&> (child (dialog, "textField"));
    }

    /** Records which callbacks ran, and whether the dialog was hidden when they did. */
    struct Log
    {
        std::vector<juce::String> events;

        // The lambdas hold this log and the dialog by reference, so both must still exist whenever
        // a callback runs. A test that assigns one of the callbacks again replaces the logging for
        // that callback.
        void attach (PromptDialog& dialog)
        {
            dialog.onAccept = [this, &dialog] (const juce::String& t) { add (dialog, "accept:" + t); };
            dialog.onCancel = [this, &dialog] { add (dialog, "cancel"); };
            dialog.onConfirm = [this, &dialog] { add (dialog, "confirm"); };
            dialog.onDismiss = [this, &dialog] { add (dialog, "dismiss"); };
        }

        void add (PromptDialog& dialog, const juce::String& what)
        {
            // The suffix makes each comparison of events also check the order of hiding and
            // calling. A card still showing during the callback gives "cancel (visible)", which
            // does not equal the expected "cancel".
            events.push_back (what + (dialog.isVisible() ? " (visible)" : ""));
        }
    };

    /** The dialog sits on a window on the desktop, as in the editor: it takes the keyboard focus
        when it shows, which the framework allows only for a component that is showing. */
    class PromptDialogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            window.setBounds (0, 0, 800, 600);
            // addChildComponent leaves the visibility as it is, whereas addAndMakeVisible would
            // show the dialog and break the tests that expect it to start hidden.
            window.addChildComponent (dialog);
            window.addToDesktop (0);
            window.setVisible (true);
            // The dialog covers the whole 800 by 600 window from its origin, so the card positions
            // expected in the tests are worked out from this size.
            dialog.setSize (800, 600);
            log.attach (dialog);
        }

        void TearDown() override
        {
            EXPECT_TRUE (assertionWatch.assertions().isEmpty()) << assertionWatch.assertions().joinIntoString ("\n");
            window.removeChildComponent (&dialog);
            window.removeFromDesktop();
        }

        /** Shows the card for a layout name over a Layout button in the window, which is what had
            the focus before the card opened. */
        void showNameCardOver (juce::TextButton& behind)
        {
            behind.setBounds (10, 10, 100, 30);
            window.addAndMakeVisible (behind);
            // The button was added after the dialog and so lies above it. The dialog is raised
            // again, and false keeps this call from moving the focus itself.
            dialog.toFront (false);
            dialog.showTextEntry ("Save Layout As", "Name this layout", "My Layout", "Save");
        }

        // Members are built in this order, so the watch is in place before the window and the
        // dialog are constructed. Destruction runs in reverse, which takes the dialog down before
        // the window.
        tonefold::test::AssertionWatch assertionWatch;
        juce::Component window;
        PromptDialog dialog;
        Log log;
    };
}

TEST_F (PromptDialogTest, StartsHidden)
{
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.getWantsKeyboardFocus());
}

// The 420 by 200 card is centred: (800 - 420) / 2 = 190 and (600 - 200) / 2 = 200. The contents
// keep 24 pixels from its sides, so they start at x = 190 + 24 = 214 and are 420 - 48 = 372 wide.
TEST_F (PromptDialogTest, TextModeGeometry)
{
    dialog.showTextEntry ("Save Layout As", "Name this layout", "Mine", "Save");
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getCardBounds(), juce::Rectangle<int> (190, 200, 420, 200));
    EXPECT_EQ (child (dialog, "title").getBounds(), juce::Rectangle<int> (214, 222, 372, 26));
    EXPECT_EQ (child (dialog, "message").getBounds(), juce::Rectangle<int> (214, 254, 372, 20));
    EXPECT_EQ (child (dialog, "textField").getBounds(), juce::Rectangle<int> (214, 290, 372, 38));
    // The buttons are laid out from the right: confirm ends at 490 + 96 = 586, which is 24 inside
    // the card's right edge at 610, and cancel ends 10 pixels before it, at 480.
    EXPECT_EQ (child (dialog, "confirm").getBounds(), juce::Rectangle<int> (490, 342, 96, 34));
    EXPECT_EQ (child (dialog, "cancel").getBounds(), juce::Rectangle<int> (384, 342, 96, 34));
    EXPECT_EQ (dynamic_cast<juce::Button&> (child (dialog, "cancel")).getButtonText(), "Cancel");
    EXPECT_EQ (dynamic_cast<juce::Button&> (child (dialog, "confirm")).getButtonText(), "Save");
}

TEST_F (PromptDialogTest, NarrowEditorsGetTheMinimumCardWidth)
{
    // At this width the card is 240 wide and still centred: (300 - 240) / 2 = 30 and (400 - 200) /
    // 2 = 100.
    dialog.setSize (300, 400);
    dialog.showTextEntry ("T", "M", {}, "OK");
    EXPECT_EQ (dialog.getCardBounds(), juce::Rectangle<int> (30, 100, 240, 200));

    // With ample room a confirm card is 460 wide, against 420 for the text card in the geometry
    // test.
    dialog.setSize (1000, 400);
    dialog.showConfirm ("T", "M", "Open Settings", "Not now");
    EXPECT_EQ (dialog.getCardBounds().getWidth(), 460);
}

TEST_F (PromptDialogTest, ConfirmModeGrowsWithTheMessage)
{
    dialog.showConfirm ("Microphone", "One line.", "Open Settings", "Not now");
    const auto oneLine = dialog.getCardBounds().getHeight();

    dialog.showConfirm ("Microphone", "First line\nSecond line\nThird line", "Open Settings", "Not now");
    const auto card = dialog.getCardBounds();
    // Two extra lines have to add more than 20 pixels, so a card that merely grew by a rounding
    // difference would fail.
    EXPECT_GT (card.getHeight(), oneLine + 20);
    EXPECT_GT (card.getHeight(), 140);
    EXPECT_FALSE (child (dialog, "textField").isVisible());

    const auto& message = child (dialog, "message");
    const auto& confirm = child (dialog, "confirm");
    const auto& cancel = child (dialog, "cancel");
    // The card height is a fixed 140 plus the height of the message text, so the text height is
    // recovered from the card instead of depending on font metrics. A card 200 high would mean th
    // = 60 and a message label 62 high.
    const auto th = card.getHeight() - 140;
    EXPECT_EQ (message.getHeight(), th + 2);
    EXPECT_EQ (confirm.getY(), message.getBottom() + 22);
    EXPECT_EQ (confirm.getHeight(), 36);
    EXPECT_EQ (confirm.getWidth(), 132);
    EXPECT_EQ (confirm.getRight(), card.getRight() - 24);
    EXPECT_EQ (cancel.getRight(), confirm.getX() - 10);
    EXPECT_EQ (cancel.getWidth(), 124);
    EXPECT_EQ (dynamic_cast<const juce::Button&> (confirm).getButtonText(), "Open Settings");
    EXPECT_EQ (dynamic_cast<const juce::Button&> (cancel).getButtonText(), "Not now");
}

// The key goes to the dialog itself here, not through the field. Text of spaces only is still
// accepted and arrives as an empty string, so whoever handles onAccept has to deal with an empty
// name.
TEST_F (PromptDialogTest, ReturnAcceptsTheTrimmedText)
{
    struct Case { const char* typed; const char* expected; };
    const Case cases[] { { "  My Layout  ", "accept:My Layout" }, { "   ", "accept:" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        log.events.clear();
        dialog.showTextEntry ("Save Layout As", "Name this layout", {}, "Save");
        textField (dialog).setText (c.typed, false);
        EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (log.events, (std::vector<juce::String> { c.expected }));
        EXPECT_FALSE (dialog.isVisible());
    }
}

// Return and Escape count only without modifiers. Escape reports "dismiss" in confirm mode but
// "cancel" in text mode, which lets a caller tell closing the question from answering it with the
// button.
TEST_F (PromptDialogTest, KeysByMode)
{
    struct Case { bool confirm; juce::KeyPress key; bool used; std::vector<juce::String> events; };
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier);
    const Case cases[] {
        { true, juce::KeyPress (juce::KeyPress::returnKey), true, { "confirm" } },
        { true, juce::KeyPress (juce::KeyPress::escapeKey), true, { "dismiss" } },
        { false, juce::KeyPress (juce::KeyPress::escapeKey), true, { "cancel" } },
        { false, juce::KeyPress (juce::KeyPress::returnKey, shift, 0), false, {} },
        { true, juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0), false, {} },
        { true, juce::KeyPress ('a'), false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        log.events.clear();

        if (c.confirm)
            dialog.showConfirm ("T", "M", "OK", "Not now");
        else
            dialog.showTextEntry ("T", "M", "x", "OK");

        EXPECT_EQ (dialog.keyPressed (c.key), c.used);
        EXPECT_EQ (log.events, c.events);
        // A used key closes the card and an unused one leaves it open. After an unused key the
        // next case therefore calls a show method on a card that is already visible, and that must
        // work too.
        EXPECT_EQ (dialog.isVisible(), ! c.used);
    }
}

TEST_F (PromptDialogTest, KeysInTheTextFieldFollowTheSameModifierRule)
{
    struct Case { juce::KeyPress key; bool used; std::vector<juce::String> events; };
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier),
                             alt (juce::ModifierKeys::altModifier);
    const Case cases[] {
        { juce::KeyPress (juce::KeyPress::returnKey), true, { "accept:x" } },
        { juce::KeyPress (juce::KeyPress::escapeKey), true, { "cancel" } },
        { juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0), false, {} },
        { juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), false, {} },
        { juce::KeyPress (juce::KeyPress::escapeKey, alt, 0), false, {} },
        { juce::KeyPress (juce::KeyPress::returnKey, shift, 0), false, {} },
        { juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        log.events.clear();
        dialog.showTextEntry ("T", "M", "x", "OK");

        // The field has the focus in text mode, so it sees the key first; a key it leaves
        // unused goes on to the dialog.
        auto used = textField (dialog).keyPressed (c.key);
        if (! used)
            used = dialog.keyPressed (c.key);

        // The field reports Return and Escape through a posted message.
        tonefold::test::runMessagesUntil ([this] { return ! log.events.empty(); }, c.used ? 20000 : 50);

        // For an unused key the loop above still runs briefly, so a callback posted by mistake
        // would reach the log before this comparison.
        EXPECT_EQ (used, c.used);
        EXPECT_EQ (log.events, c.events);
        EXPECT_EQ (dialog.isVisible(), ! c.used);
        // The text must survive every case, so a Return with a modifier may not insert anything
        // into the field.
        EXPECT_EQ (textField (dialog).getText(), "x");
    }
}

// The point (400, 300) is the centre of the dialog and so lies on the centred card, while (5, 5)
// and (795, 10) are near its corners. A press outside takes the same route as Escape: "dismiss" in
// confirm mode, "cancel" in text mode.
TEST_F (PromptDialogTest, APressOutsideTheCardCancelsOnceAndInsideDoesNothing)
{
    dialog.showConfirm ("T", "M", "OK", "Not now");
    dialog.mouseDown (mouseEventAt (dialog, 400.0f, 300.0f));
    EXPECT_TRUE (log.events.empty());

    dialog.mouseDown (mouseEventAt (dialog, 5.0f, 5.0f));
    EXPECT_EQ (log.events, (std::vector<juce::String> { "dismiss" }));

    log.events.clear();
    dialog.showTextEntry ("T", "M", "x", "OK");
    dialog.mouseDown (mouseEventAt (dialog, 795.0f, 10.0f));
    EXPECT_EQ (log.events, (std::vector<juce::String> { "cancel" }));
}

// The first click has to be handled before the dialog changes mode. If showTextEntry ran while the
// click was still queued, the confirm button would be acting for text mode and the log would not
// start with "confirm".
TEST_F (PromptDialogTest, ButtonsRunTheModeCallbacks)
{
    dialog.showConfirm ("T", "M", "OK", "Not now");
    dynamic_cast<juce::Button&> (child (dialog, "confirm")).triggerClick();
    // triggerClick is asynchronous
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([this] { return log.events.size() == 1; }, 5000));
    dialog.showTextEntry ("T", "M", "  name ", "OK");
    dynamic_cast<juce::Button&> (child (dialog, "cancel")).triggerClick();
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([this] { return log.events.size() == 2; }, 5000));

    EXPECT_EQ (log.events, (std::vector<juce::String> { "confirm", "cancel" }));
}

// The dialog has to hide before it calls onAccept. If it hid afterwards, it would close the card
// that the callback had just opened, and the first visibility check would fail. The counter stops
// the second accept from opening a third card.
TEST_F (PromptDialogTest, ACallbackMayShowTheDialogAgain)
{
    int accepted = 0;
    dialog.onAccept = [&] (const juce::String&)
    {
        if (++accepted == 1)
            dialog.showTextEntry ("Again", "M", {}, "OK");
    };

    dialog.showTextEntry ("T", "M", "first", "OK");
    dialog.accept();
    EXPECT_TRUE (dialog.isVisible());
    dialog.accept();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (accepted, 2);
}

TEST_F (PromptDialogTest, DestroyingRightAfterShowingLeavesThePostedFocusHarmless)
{
    {
        // The inner scope destroys the dialog before any message is dispatched, and the
        // component's destructor also takes it out of the window.
        PromptDialog shortLived;
        window.addChildComponent (shortLived);
        shortLived.setSize (500, 400);
        shortLived.showTextEntry ("T", "M", "x", "OK");
    }
    // Delivers what showTextEntry left in the queue, now that its dialog is gone. Reaching the end
    // is the result, together with the assertion check in TearDown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    SUCCEED();
}

TEST_F (PromptDialogTest, TabFromTheTextFieldStaysOnItSoReturnStillAccepts)
{
    // Were the buttons focusable, Tab would move onto Cancel and the next Return would press
    // it; were the card open to the window, Tab would leave for a control behind it.
    juce::TextEditor behind;
    behind.setBounds (10, 10, 200, 30);
    window.addAndMakeVisible (behind);
    dialog.toFront (false);
    dialog.showTextEntry ("Save Layout As", "Name this layout", "x", "Save");

    auto* field = &textField (dialog);
    juce::KeyboardFocusTraverser traverser;

    // The same choice the framework makes for Tab and Shift+Tab.
    const auto tabTarget = [&] (bool forwards)
    {
        // The traverser returns null at the end of the focus container. The fallback then wraps
        // round, to the first component for Tab and the last for Shift+Tab. With the field as the
        // only stop, both directions lead back to it.
        if (auto* next = forwards ? traverser.getNextComponent (field) : traverser.getPreviousComponent (field))
            return next;

        const auto all = traverser.getAllComponents (field->findKeyboardFocusContainer());
        return all.empty() ? nullptr : (forwards ? all.front() : all.back());
    };

    EXPECT_EQ (tabTarget (true), field);
    EXPECT_EQ (tabTarget (false), field);
}

TEST_F (PromptDialogTest, TheTextColoursFollowAThemeChange)
{
    const auto mode = getThemeMode();
    const auto accent = ThemePalette::accent;
    const auto darkTitle = ThemePalette::textPrimary;

    // Switches to whichever mode is not in force, so the test does not depend on the starting
    // theme. Despite its name, darkTitle is simply the title colour before the switch.
    applyThemeSolid (mode == 0 ? 1 : 0, accent);
    // Without a real difference between the two palettes, the checks below would also pass for
    // colours that were never updated.
    ASSERT_NE (ThemePalette::textPrimary, darkTitle);
    // The change is passed down to the window's children, including the dialog, which is still
    // hidden at this point.
    window.sendLookAndFeelChange();

    EXPECT_EQ (child (dialog, "title").findColour (juce::Label::textColourId), ThemePalette::textPrimary);
    EXPECT_EQ (child (dialog, "message").findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    EXPECT_EQ (textField (dialog).findColour (juce::TextEditor::textColourId), ThemePalette::textPrimary);

    applyThemeSolid (mode, accent);
}

// This dialog has no parent and gets no look-and-feel notification, so the only chance to pick up
// the new palette is the show call itself. Both show methods are covered, one for each direction
// of the theme change.
TEST (PromptDialogThemeTest, TheCardTakesTheThemeInForceWhenShown)
{
    const auto modeBefore = themeMode;
    const auto accentBefore = ThemePalette::accent;
    applyThemeSolid (0, accentBefore);
    PromptDialog dialog;

    // Built in the dark theme, shown in the light one: its texts follow the light palette.
    applyThemeSolid (1, accentBefore);
    dialog.showConfirm ("Replace layout?", "A layout named \"A\" already exists. Replace it?", "Replace", "Cancel");
    EXPECT_EQ (child (dialog, "title").findColour (juce::Label::textColourId), ThemePalette::textPrimary);
    EXPECT_EQ (child (dialog, "message").findColour (juce::Label::textColourId), ThemePalette::textSecondary);

    applyThemeSolid (0, accentBefore);
    dialog.showTextEntry ("Save Layout As", "Name this layout", "My Layout", "Save");
    EXPECT_EQ (child (dialog, "title").findColour (juce::Label::textColourId), ThemePalette::textPrimary);
    EXPECT_EQ (textField (dialog).findColour (juce::TextEditor::textColourId), ThemePalette::textPrimary);

    applyThemeSolid (modeBefore, accentBefore);
}

TEST_F (PromptDialogTest, KeysTypedAsTheFocusComesBackAreAllKept_Focus)
{
    // The focus leaves the field and comes back while the user types on, as it does while the
    // menu that opened the card closes: each key arrives as a message of its own.
    juce::TextButton behind ("Layout");
    showNameCardOver (behind);
    auto& field = textField (dialog);
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 5000));

    // The suggested name is selected when the field gets the focus, so this first letter replaces
    // "My Layout".
    field.keyPressed (juce::KeyPress ('n', juce::ModifierKeys::shiftModifier, 'N'));
    behind.grabKeyboardFocus();

    // The letters are queued one by one, so they mix with the messages that bring the focus back.
    // If the returning focus selected the text again, the next letter would overwrite what was
    // typed so far.
    for (const auto c : juce::String ("ight"))
        juce::MessageManager::callAsync ([&field, c] { field.keyPressed (juce::KeyPress ((int) c, {}, c)); });

    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&] { return field.getText() == "Night" && field.hasKeyboardFocus (false); }, 2000));
    // The condition is never true, so this just runs the loop for the whole time. A late focus
    // message that altered the text would show in the check that follows.
    tonefold::test::runMessagesUntil ([] { return false; }, 200);
    EXPECT_EQ (field.getText(), "Night");
    window.removeChildComponent (&behind);
}

TEST_F (PromptDialogTest, FocusTakenAwayWhileTheCardShowsComesBackToTheField_Focus)
{
    // A closing popup menu hands the focus back to the control that had it before the card
    // opened: the layout button, whose Return would open the menu again.
    juce::TextButton behind ("Layout");
    showNameCardOver (behind);
    auto& field = textField (dialog);
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 5000));

    // The focus goes to the button at once, and the dialog's reaction needs the message loop, so
    // the field is waited for again.
    behind.grabKeyboardFocus();
    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 5000));
    EXPECT_EQ (field.getHighlightedText(), "My Layout") << "typing still replaces the suggestion";

    // Once something was typed, the focus comes back without selecting it all.
    field.insertTextAtCaret ("Night");
    behind.grabKeyboardFocus();
    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 5000));
    // The insertion replaced the selected suggestion, hence "Night" and not "My LayoutNight".
    EXPECT_EQ (field.getText(), "Night");
    EXPECT_TRUE (field.getHighlightedText().isEmpty());

    // Hidden, the card leaves the focus where it goes.
    dialog.cancel();
    behind.grabKeyboardFocus();
    // Gives the dialog time to pull the focus back if it still tried to, since checking straight
    // after the grab would pass either way.
    tonefold::test::runMessagesUntil ([] { return false; }, 200);
    EXPECT_TRUE (behind.hasKeyboardFocus (false));
    window.removeChildComponent (&behind);
}
