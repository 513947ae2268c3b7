/*
 * Drives a chord editing dialog through its key, mouse, button and layout entry points and checks
 * what reaches its three callbacks. The fixture puts the dialog in an owner component that has no
 * window, and its handlers log each callback together with the dialog's visibility at that moment,
 * so one string proves both the outcome and whether hiding came first. Tests open the dialog,
 * trigger an input, then compare the log, clearing it when an earlier step has already written to
 * it. Focus requests are posted as messages, so the tests about them must also run the message
 * loop, and one of them needs a real desktop window.
 */
#include "options/ChordLabelDialog.h"
#include "ui/EmbeddedFonts.h"

#include "support/AssertionWatch.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
    const std::vector<int> cMajor { 60, 64, 67 };

    /** The main window's stand-in: the dialog covers it whole. */
    struct DialogTest : public ::testing::Test
    {
        DialogTest()
        {
            loadEmbeddedFonts();
            owner.setSize (900, 700);
            // Adds the dialog without making it visible, so that opening alone is responsible for
            // showing it.
            owner.addChildComponent (dialog);
            dialog.setBounds (owner.getLocalBounds());

            dialog.onSave = [this] (const ChordDefinition& definition, bool sessionOnly)
            {
                // For example, "save session hidden" means the session scope was chosen and the
                // dialog had already hidden itself when the handler ran.
                events.add ("save " + juce::String (sessionOnly ? "session" : "always") + (dialog.isVisible() ? " shown" : " hidden"));
                saved = definition;
            };
            dialog.onCancel = [this] { events.add (juce::String ("cancel") + (dialog.isVisible() ? " shown" : " hidden")); };
            dialog.onRecapture = [this] { events.add (juce::String ("recapture") + (dialog.isVisible() ? " shown" : " hidden")); };
        }

        // Opening in a window that is not on screen must not ask the framework for the focus.
        void TearDown() override { EXPECT_TRUE (assertionWatch.assertions().isEmpty()); }

        void open (std::optional<ChordDefinition> existing = std::nullopt)
        {
            dialog.open (cMajor, existing, 0, 0);
        }

        // Calls the handler directly in dialog coordinates, with no hit testing, so the dialog
        // receives the click even at a point its editor covers.
        void clickAt (juce::Point<int> point)
        {
            dialog.mouseDown (mouseEventAt (dialog, (float) point.x, (float) point.y));
        }

        // Declared first, so it is built before the components and destroyed after them. The owner
        // likewise outlives the dialog it holds as a child.
        AssertionWatch assertionWatch;
        juce::Component owner;
        ChordLabelDialog dialog;
        juce::StringArray events;
        ChordDefinition saved;
    };
}

TEST_F (DialogTest, HiddenUntilOpened)
{
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.getWantsKeyboardFocus());
    EXPECT_FALSE (dialog.editor.hasRoundedCorners());

    bool interceptsSelf = false, interceptsChildren = false;
    dialog.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_TRUE (interceptsSelf);
    EXPECT_TRUE (interceptsChildren);

    open();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.editor.model.notes, cMajor);
}

TEST_F (DialogTest, KeysWithoutModifiersOnly)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        bool consumed;
        // Expected log entry, or null when the key must be left unconsumed with the dialog still
        // open.
        const char* event;
    };

    const Case cases[] {
        { juce::KeyPress::escapeKey, {}, true, "cancel hidden" },
        { juce::KeyPress::returnKey, {}, true, "save always hidden" },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, false, nullptr },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, false, nullptr },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, false, nullptr },
        { juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, false, nullptr },
        { juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, false, nullptr },
        { juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, false, nullptr },
        { 'a', {}, false, nullptr },
        { juce::KeyPress::spaceKey, {}, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + juce::String (c.mods.getRawFlags()));
        // Reopened for each row because a consumed key hides the dialog.
        open();
        events.clear();
        EXPECT_EQ (dialog.keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.consumed);

        if (c.event != nullptr)
        {
            EXPECT_EQ (events, juce::StringArray (c.event));
            EXPECT_FALSE (dialog.isVisible());
        }
        else
        {
            EXPECT_TRUE (events.isEmpty());
            EXPECT_TRUE (dialog.isVisible());
        }
    }
}

TEST_F (DialogTest, ClicksInsideTheCardStayOutsideCancel)
{
    open();
    const auto card = dialog.cardBounds();

    // The title band belongs to the dialog itself; a click there does nothing.
    clickAt ({ card.getCentreX(), card.getY() + 10 });
    clickAt ({ card.getX(), card.getY() });
    // The right and bottom edges of a rectangle are exclusive, so this is the last pixel inside
    // the card.
    clickAt ({ card.getRight() - 1, card.getBottom() - 1 });
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (events.isEmpty());

    clickAt ({ card.getX() - 1, card.getCentreY() });
    EXPECT_EQ (events, juce::StringArray ("cancel hidden"));
    EXPECT_FALSE (dialog.isVisible());

    open();
    events.clear();
    // The bottom edge itself is the first row below the card, so it already counts as outside. The
    // rectangle from the first opening still applies because the window size has not changed.
    clickAt ({ card.getCentreX(), card.getBottom() });
    EXPECT_EQ (events, juce::StringArray ("cancel hidden"));
}

TEST_F (DialogTest, TitlesFollowTheDefinitionGiven)
{
    auto existing = ChordDefinition::fromReading (ChordReading(), cMajor);
    open (existing);
    EXPECT_TRUE (dialog.editingExisting);
    EXPECT_EQ (dialog.editor.model.definition.id, existing.id);

    // Opening without a definition must drop the earlier one: the editing flag resets and a
    // different id appears.
    open();
    EXPECT_FALSE (dialog.editingExisting);
    EXPECT_NE (dialog.editor.model.definition.id, existing.id);
}

TEST_F (DialogTest, SaveCarriesTheEditedDefinitionAndScope)
{
    auto existing = ChordDefinition::fromReading (ChordReading(), cMajor);
    open (existing);
    // Invokes the handler with index 1, which selects the session scope that the save below
    // reports.
    dialog.editor.scopeControl.onChange (1);

    dialog.editor.saveButton.onClick();
    EXPECT_EQ (events, juce::StringArray ("save session hidden"));
    EXPECT_EQ (saved.id, existing.id);
    // The scope travels beside the definition, not in it.
    EXPECT_FALSE (saved.session);

    // Saving hid the dialog, so it has to be opened again before the cancel button can be tried.
    open();
    events.clear();
    dialog.editor.cancelButton.onClick();
    EXPECT_EQ (events, juce::StringArray ("cancel hidden"));
}

TEST_F (DialogTest, RecaptureLeavesTheDialogShown)
{
    open();
    // Unlike save and cancel, recapture is passed on without hiding, both during the callback and
    // after it.
    dialog.editor.onRecapture();
    EXPECT_EQ (events, juce::StringArray ("recapture shown"));
    EXPECT_TRUE (dialog.isVisible());
}

TEST_F (DialogTest, HandlersMayReopenAndRebindTheDialog)
{
    int reopened = 0;

    dialog.onCancel = [&]
    {
        ++reopened;
        // Clearing the member destroys the function it holds. Were that function the one running,
        // its captured references would be gone before the open call below uses them, so the
        // dialog has to run a copy.
        dialog.onCancel = nullptr; // rebinding while the copy runs
        dialog.open ({ 62, 65, 69 }, std::nullopt, 0, 0);
    };

    open();
    dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (reopened, 1);
    // Still visible only because hiding precedes the callback; hiding afterwards would undo the
    // reopening.
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.editor.model.notes, (std::vector<int> { 62, 65, 69 }));

    dialog.onSave = [&] (const ChordDefinition&, bool)
    {
        dialog.onSave = nullptr;
        dialog.open (cMajor, std::nullopt, 0, 0);
    };

    dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.editor.model.notes, cMajor);

    // Unset callbacks only hide.
    dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (DialogTest, CardFollowsTheEditorsHeight)
{
    open();
    const auto rootHeight = dialog.cardBounds().getHeight();
    // The editor is inset 4 px on each side, hence 620 - 8 = 612 px of width, and 38 px of title
    // band sit above it.
    EXPECT_EQ (dialog.cardHeight, dialog.editor.preferredHeight (620 - 8) + 38);

    // The tones grid is taller; the card grows with it through the editor's layout callback.
    dialog.editor.mouseDown (mouseEventAt (dialog.editor, (float) dialog.editor.layout.addChip.getCentreX(),
                                           (float) dialog.editor.layout.addChip.getCentreY()));
    // The card can grow here only while it is below the window's limit of 700 - 48 = 652 px.
    EXPECT_GT (dialog.cardBounds().getHeight(), rootHeight);
    EXPECT_EQ (dialog.editor.getHeight(), dialog.cardBounds().getHeight() - 38);
}

TEST_F (DialogTest, GeometryInWideNarrowAndLowWindows)
{
    open();

    struct Case
    {
        int width, height;
        int cardWidth;
    };

    // Card width is the window width less 64, held between 320 and 620: 500 gives 436, 384 gives
    // exactly 320, and 300 would give 236 but stays at 320.
    const Case cases[] { { 900, 700, 620 }, { 500, 700, 436 }, { 384, 700, 320 }, { 300, 700, 320 }, { 900, 260, 620 },
                         { 900, 120, 620 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        dialog.setSize (c.width, c.height);
        const auto card = dialog.cardBounds();
        const auto preferred = dialog.editor.preferredHeight (c.cardWidth - 8) + 38;

        // The stored height is the full wish of the content; only the card bounds are limited by
        // the window.
        EXPECT_EQ (dialog.cardHeight, preferred);
        EXPECT_EQ (card.getWidth(), c.cardWidth);
        // Centring may go negative: a 300 px window puts the 320 px card at x = -10.
        EXPECT_EQ (card.getX(), (c.width - c.cardWidth) / 2);
        // The 220 px floor wins in both low windows, since 260 - 48 = 212 and 120 - 48 = 72.
        // Content that wants less than the limit gets just its preferred height.
        EXPECT_EQ (card.getHeight(), juce::jmin (juce::jmax (c.height - 48, 220), preferred));
        EXPECT_EQ (card.getY(), (c.height - card.getHeight()) / 2);
        EXPECT_EQ (dialog.editor.getBounds(),
                   juce::Rectangle<int> (card.getX() + 4, card.getY() + 38, c.cardWidth - 8, card.getHeight() - 38));
    }

    // Low windows keep 220 px and cut the editor off; the editor's own layout stays whole.
    dialog.setSize (900, 120);
    EXPECT_EQ (dialog.cardBounds().getHeight(), 220);
    // The visible editor is 220 - 38 = 182 px high, less than its layout needs.
    EXPECT_LT (dialog.editor.getHeight(), dialog.editor.layout.height);
}

TEST_F (DialogTest, FocusRequestOutlivesTheDialog)
{
    // Allocated separately so it can be destroyed while its focus request is still queued, which
    // the fixture's own dialog cannot be.
    auto doomed = std::make_unique<ChordLabelDialog>();
    owner.addAndMakeVisible (*doomed);
    doomed->setBounds (owner.getLocalBounds());
    doomed->open (cMajor, std::nullopt, 0, 0);
    doomed.reset();

    // The posted request finds nothing and does nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Reaching this point without a crash is the result; the fixture's teardown also checks that
    // no framework assertion fired.
    SUCCEED();
}

TEST_F (DialogTest, FocusIsTakenBackAfterOpening)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows());
    juce::TextEditor elsewhere;
    owner.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 0, 100, 24);
    owner.setVisible (true);
    // Keyboard focus needs a native window, so the owner goes on the desktop here, unlike in the
    // other tests.
    owner.addToDesktop (0);
    ASSERT_NE (owner.getPeer(), nullptr);
    owner.toFront (true);

    open();
    // Something else takes the focus before the posted request arrives.
    elsewhere.grabKeyboardFocus();
    // Waits up to 5000 ms but ends as soon as the dialog has the focus. Passing false means focus
    // on a child component does not count.
    EXPECT_TRUE (runMessagesUntil ([this] { return dialog.hasKeyboardFocus (false); }, 5000));

    // A hidden dialog does not take the focus back.
    open();
    // Hidden before the message loop runs, so the request posted by opening finds an invisible
    // dialog.
    dialog.setVisible (false);
    elsewhere.grabKeyboardFocus();
    // Something that must not happen offers no condition to wait for, so the loop runs for a fixed
    // 50 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (dialog.hasKeyboardFocus (false));

    owner.removeFromDesktop();
}
