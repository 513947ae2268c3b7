/*
 * Tests the card that lists other names for a chord, first alone and then as opened by
 * ChordNameWidget. buildRows merges the user's definitions with the recognised readings into rows;
 * the popover lays them out, maps points to hit codes and reports a pick through onPick. That
 * report is posted as a message, so the tests run the message loop before they look for it. The
 * widget turns a pick into a ChordLabelRequest with the notes held when the card was opened. The
 * active definitions are app-wide state, which the fixture empties before and after each test.
 */
#include "widgets/music/AlternatesPopover.h"

#include "theory/ActiveChordDefinitions.h"
#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "widgets/music/ChordNameWidget.h"

#include "support/MessagePump.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using tonefold::test::runMessagesUntil;
using Action = AlternatesPopover::Action;

namespace
{
    using Notes = std::vector<int>;

    // C E G A: a sixth chord that also reads as a minor seventh over its third.
    const Notes c6 { 60, 64, 67, 69 };

    /** Lets every message already posted run. */
    void drainMessages()
    {
        // The condition turns true on its sixth call, so the loop gets several turns without
        // waiting for a particular event. That also suits the tests which expect no pick at all.
        int turns = 0;
        runMessagesUntil ([&turns] { return ++turns > 5; });
    }

    // Only the label is set; tag, action, current and definition keep their defaults unless a test
    // fills them in.
    std::vector<AlternatesPopover::Item> itemsWithLabels (std::initializer_list<const char*> labels)
    {
        std::vector<AlternatesPopover::Item> items;

        for (auto* label : labels)
        {
            AlternatesPopover::Item item;
            item.label = label;
            items.push_back (item);
        }

        return items;
    }

    class AlternatesPopoverTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The width test measures text in the app's fonts, so they are loaded before any
            // popover is built.
            loadEmbeddedFonts();
            setAppNoteNaming (0);
            setActiveChordDefinitions ({});
            reading = ChordNamer::recognise (c6);
            readings = ChordNamer::alternateReadings (c6);
            // The rows need a detected reading and at least one other. A fatal failure here keeps
            // the test body from running, so readings[1] is not used out of range there.
            ASSERT_GE (readings.size(), 2u);
            detected = ChordNamer::readingSymbol (readings[0], 0, 0);
            other = ChordNamer::readingSymbol (readings[1], 0, 0);
        }

        void TearDown() override
        {
            // A label left active would change the name shown in whichever test runs next.
            setActiveChordDefinitions ({});
        }

        AlternatesPopover::Rows rowsFor (const ChordDefinitionList& definitions, const juce::String& shown)
        {
            // The last two arguments match those given to readingSymbol in SetUp, so row labels
            // can be compared with detected and other as plain text.
            return AlternatesPopover::buildRows (reading, shown, c6, definitions, 0, 0);
        }

        ChordReading reading;
        std::vector<ChordReading> readings;
        juce::String detected, other;
    };
}

TEST_F (AlternatesPopoverTest, RowsListTheUserLabelsThenTheReadingsWithoutDuplicates)
{
    auto otherOn = ChordDefinition::fromReading (readings[1], c6);
    // The copy differs from the first only in being switched off, so the two cases show the effect
    // of that flag alone.
    auto otherOff = otherOn;
    otherOff.on = false;
    auto detectedOn = ChordDefinition::fromReading (readings[0], c6);
    // C, E flat and G do not have the shape of C E G A, so this definition must add no row and no
    // active label.
    auto elsewhere = ChordDefinition::fromReading (ChordNamer::recognise ({ 60, 63, 67 }), { 60, 63, 67 });

    struct Expected
    {
        juce::String label, tag;
        Action action;
        bool current, dimmed;
    };

    struct Case
    {
        const char* name;
        ChordDefinitionList definitions;
        juce::String shown;
        bool hasActiveLabel;
        std::vector<Expected> rows;
    };

    // The rows expected without any definition: the first reading is tagged and resets to the
    // detected name, the others pick a reading, and the row whose label is the detected name is
    // the current one.
    std::vector<Expected> readingRows;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto label = ChordNamer::readingSymbol (readings[i], 0, 0);
        readingRows.push_back ({ label, i == 0 ? "DETECTED" : "", i == 0 ? Action::UseDetected : Action::UseReading,
                                 label == detected, false });
    }

    // A user row with the same label takes the place of the second reading, whether the label is
    // on or off.
    auto withoutOther = readingRows;
    withoutOther.erase (withoutOther.begin() + 1);

    std::vector<Expected> yoursThenReadings { { other, "YOURS", Action::UseReading, true, false } };
    yoursThenReadings.insert (yoursThenReadings.end(), withoutOther.begin(), withoutOther.end());
    // The user's label is what is shown, so the detected row, now at index 1, gives up the current
    // mark.
    yoursThenReadings[1].current = false;

    // A label that is off still heads the list, but dimmed and not current; the detected row keeps
    // the mark.
    std::vector<Expected> offThenReadings { { other, "OFF", Action::UseReading, false, true } };
    offThenReadings.insert (offThenReadings.end(), withoutOther.begin(), withoutOther.end());

    // A label that reads like the detected name hides the detected row.
    std::vector<Expected> sameAsDetected { { detected, "YOURS", Action::UseReading, true, false } };
    sameAsDetected.insert (sameAsDetected.end(), readingRows.begin() + 1, readingRows.end());

    const Case cases[] {
        { "no definitions", {}, detected, false, readingRows },
        { "a definition of another shape", { elsewhere }, detected, false, readingRows },
        { "the user's label on", { otherOn }, other, true, yoursThenReadings },
        { "the user's label off", { otherOff }, detected, false, offThenReadings },
        { "a label reading like the detected name", { detectedOn }, detected, true, sameAsDetected },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rows = rowsFor (c.definitions, c.shown);
        EXPECT_TRUE (rows.hasChord);
        EXPECT_EQ (rows.hasActiveLabel, c.hasActiveLabel);
        ASSERT_EQ (rows.items.size(), c.rows.size());

        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& item = rows.items[i];
            EXPECT_EQ (item.label, c.rows[i].label);
            EXPECT_EQ (item.tag, c.rows[i].tag);
            EXPECT_EQ (item.action, c.rows[i].action);
            EXPECT_EQ (item.current, c.rows[i].current);
            EXPECT_EQ (item.dimmed, c.rows[i].dimmed);
        }
    }

    // Colours and definitions: a user row carries its own definition, a reading row a new one.
    const auto rows = rowsFor ({ otherOn }, other);
    EXPECT_EQ (rows.items[0].tagColour, juce::Colour (0xFF3DDC8Au));
    EXPECT_EQ (rows.items[0].definition.id, otherOn.id);
    EXPECT_EQ (rows.items[1].tagColour, ThemePalette::iconMuted);
    EXPECT_TRUE (rows.items[1].definition.sameContent (ChordDefinition::fromReading (readings[0], c6)));
    // An OFF tag has the same muted colour as the DETECTED tag above.
    EXPECT_EQ (rowsFor ({ otherOff }, detected).items[0].tagColour, ThemePalette::iconMuted);
}

TEST_F (AlternatesPopoverTest, NothingSoundingGivesNoRows)
{
    // Each condition is enough by itself: an unknown quality even with four notes, a single note
    // even with a known reading, and no notes at all.
    auto unknown = reading;
    unknown.quality = ChordQuality::Unknown;

    EXPECT_FALSE (AlternatesPopover::buildRows (unknown, "", c6, {}, 0, 0).hasChord);
    EXPECT_FALSE (AlternatesPopover::buildRows (reading, "C", { 60 }, {}, 0, 0).hasChord);
    EXPECT_FALSE (AlternatesPopover::buildRows ({}, "", {}, {}, 0, 0).hasChord);
    EXPECT_TRUE (AlternatesPopover::buildRows (unknown, "", c6, {}, 0, 0).items.empty());
}

TEST_F (AlternatesPopoverTest, TheWidestRowSetsTheWidthAndTheRowsTheHeight)
{
    auto items = itemsWithLabels ({ "C", "Am7/C", "Cmaj7(b9#9#11b13) over a Bb bass" });
    items[2].tag = "DETECTED";
    // Tag and label widths are rounded up separately before the fixed 52 is added, so a sum
    // rounded once could come out a pixel short.
    const auto expectedWidth = (int) std::ceil (exactTextWidth (uiMonoFont (9.5f, 400), "DETECTED"))
                             + (int) std::ceil (exactTextWidth (uiMonoFont (13.5f, 400), "Cmaj7(b9#9#11b13) over a Bb bass")) + 52;
    // The popover is at least 210 wide. A narrower expected width would test that minimum and not
    // the text.
    ASSERT_GT (expectedWidth, 210);

    AlternatesPopover wide (items, false, true);
    EXPECT_EQ (wide.getWidth(), expectedWidth);
    // Each row is 30 high and the header and footer take 60 together, so three rows give 150. With
    // a chord but no rows only the 60 remain.
    EXPECT_EQ (wide.getHeight(), 30 * 3 + 60);

    AlternatesPopover narrow (itemsWithLabels ({ "C" }), false, true);
    EXPECT_EQ (narrow.getWidth(), 210);

    AlternatesPopover empty ({}, false, true);
    EXPECT_EQ (empty.getHeight(), 60);

    AlternatesPopover nothing ({}, false, false);
    // Without a chord the card has a fixed size, independent of the row arithmetic.
    EXPECT_EQ (nothing.getBounds(), juce::Rectangle<int> (0, 0, 210, 102));
}

TEST_F (AlternatesPopoverTest, HitCodesFollowTheBands)
{
    AlternatesPopover withLabel (itemsWithLabels ({ "C", "Am7/C", "Em" }), true, true);
    AlternatesPopover withoutLabel (itemsWithLabels ({ "C", "Am7/C", "Em" }), false, true);
    AlternatesPopover nothing ({}, false, false);

    const auto w = withLabel.getWidth();
    // The footer is split inside the one-pixel side borders: for a width of 210, half is 1 + 208 /
    // 2 = 105, the first x of the right part.
    const auto half = 1 + (w - 2) / 2;

    struct Case
    {
        AlternatesPopover* popover;
        int x, y, expected;
    };

    // Codes from 0 up are rows, -1 is nothing, -2 adds a label, -3 edits it and -4 opens the
    // definitions. Rows start at y 28 and are 30 high, so 57 is the last line of row 0 and three
    // rows end at 117. The footer follows from 118 to 148. Without an active label its right half
    // gives -1, and the empty card answers only between y 70 and 100.
    const Case cases[] {
        { &withLabel, 0, 40, -1 }, { &withLabel, w - 1, 40, -1 }, { &withLabel, 20, 10, -1 },
        { &withLabel, 20, 28, 0 }, { &withLabel, 20, 57, 0 }, { &withLabel, 20, 58, 1 }, { &withLabel, 20, 117, 2 },
        { &withLabel, 20, 118, -2 }, { &withLabel, half - 1, 140, -2 }, { &withLabel, half, 140, -3 },
        { &withLabel, w - 2, 148, -3 }, { &withLabel, w - 2, 149, -1 }, { &withLabel, 20, 150, -1 },
        { &withoutLabel, half, 140, -1 }, { &withoutLabel, 20, 140, -2 },
        { &nothing, 20, 69, -1 }, { &nothing, 20, 70, -4 }, { &nothing, 200, 100, -4 }, { &nothing, 20, 101, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y));
        EXPECT_EQ (c.popover->itemAt ({ c.x, c.y }), c.expected);
    }
}

TEST_F (AlternatesPopoverTest, PicksArriveAfterTheCallAndTheCurrentRowOnlyCloses)
{
    // Row 0 is marked current and row 1 carries an id, so the cases can tell a pick that is held
    // back from one that passes on its own definition.
    auto items = itemsWithLabels ({ "C6", "Am7/C" });
    items[0].current = true;
    items[1].action = Action::UseReading;
    items[1].definition.id = "row-two";

    struct Case
    {
        int hitCode;
        bool activeLabel;
        std::optional<Action> expected;
    };

    // A missing value means that onPick must not be called. Code -7 shows that -4 is not the only
    // negative code leading to the definitions.
    const Case cases[] {
        { 0, true, std::nullopt },            // the row shown now
        { 1, true, Action::UseReading },
        { -1, true, std::nullopt },
        { -2, false, Action::AddLabel },
        { -3, false, std::nullopt },          // no active label: the card stays
        { -3, true, Action::EditLabel },
        { -4, false, Action::GoToDefinitions },
        { -7, false, Action::GoToDefinitions },
        { 5, true, std::nullopt },            // no such row
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hitCode);
        AlternatesPopover popover (items, c.activeLabel, true);
        std::vector<std::pair<Action, juce::String>> picks;
        popover.onPick = [&picks] (Action action, const ChordDefinition& definition) { picks.push_back ({ action, definition.id }); };

        popover.activate (c.hitCode);
        // Nothing may arrive inside activate () itself; the pick comes only once the message loop
        // runs.
        EXPECT_TRUE (picks.empty());
        // Has to run inside the loop body, while the picks vector that the callback refers to
        // still exists.
        drainMessages();

        if (c.expected.has_value())
        {
            ASSERT_EQ (picks.size(), 1u);
            EXPECT_EQ (picks[0].first, *c.expected);
            // Only the row pick carries a definition with an id; the footer actions send one whose
            // id is empty.
            EXPECT_EQ (picks[0].second, c.hitCode == 1 ? juce::String ("row-two") : juce::String());
        }
        else
        {
            EXPECT_TRUE (picks.empty());
        }
    }
}

TEST_F (AlternatesPopoverTest, DigitKeysPickRowsOnlyWithAChord)
{
    AlternatesPopover popover (itemsWithLabels ({ "C", "Am7/C", "Em" }), false, true);
    std::vector<Action> picks;
    popover.onPick = [&picks] (Action action, const ChordDefinition&) { picks.push_back (action); };

    // Digits count rows from 1, so '1' is row 0 and '3' is row 2. '4' is past the three rows and
    // '0' has no row. These and Escape return false, which in JUCE leaves the key for other
    // handlers.
    EXPECT_TRUE (popover.keyPressed (juce::KeyPress ('1')));
    EXPECT_TRUE (popover.keyPressed (juce::KeyPress ('3')));
    EXPECT_FALSE (popover.keyPressed (juce::KeyPress ('4')));
    EXPECT_FALSE (popover.keyPressed (juce::KeyPress ('0')));
    EXPECT_FALSE (popover.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    drainMessages();
    EXPECT_EQ (picks.size(), 2u);

    AlternatesPopover nothing ({}, false, false);
    EXPECT_FALSE (nothing.keyPressed (juce::KeyPress ('1')));
}

TEST_F (AlternatesPopoverTest, HoverFollowsTheMouseAndNeverLightsADisabledEdit)
{
    AlternatesPopover popover (itemsWithLabels ({ "C", "Am7/C" }), false, true);
    // The header's 28, two rows of 30 and 10 more give y 98, ten pixels into the footer.
    const auto footerY = 28 + 60 + 10;

    popover.mouseMove (mouseEventAt (popover, 20.0f, 40.0f));
    EXPECT_EQ (popover.getHoverIndex(), 0);
    popover.mouseMove (mouseEventAt (popover, (float) popover.getWidth() - 20.0f, (float) footerY));
    // This is the edit half, and the popover has no active label. The hover was 0 before, so -1
    // also shows that the old row is let go.
    EXPECT_EQ (popover.getHoverIndex(), -1);
    popover.mouseMove (mouseEventAt (popover, 20.0f, (float) footerY));
    EXPECT_EQ (popover.getHoverIndex(), -2);
    popover.mouseExit (mouseEventAt (popover, -5.0f, -5.0f));
    EXPECT_EQ (popover.getHoverIndex(), -1);
}

//==============================================================================
namespace
{
    // Adds a real widget to the chord fixture and records each request it sends. The base SetUp
    // has to run first, since it clears the definitions and computes the readings the tests
    // compare with.
    class ChordNamePopoverTest : public AlternatesPopoverTest
    {
    protected:
        void SetUp() override
        {
            AlternatesPopoverTest::SetUp();
            applyTheme (0, AccentPaint());
            widget = std::make_unique<ChordNameWidget>();
            widget->setSize (400, 200);
            widget->onChordLabelRequest = [this] (const VizWidget::ChordLabelRequest& r) { requests.push_back (r); };
        }

        void play (const Notes& notes)
        {
            widget->chordChanged (buildChordSnapshot (notes, notes, 0));
            widget->createComponentSnapshot (widget->getLocalBounds(), true, 1.0f); // places the label
        }

        std::unique_ptr<ChordNameWidget> widget;
        std::vector<VizWidget::ChordLabelRequest> requests;
    };
}

TEST_F (ChordNamePopoverTest, TheWidgetOpensRowsFromTheUsersDefinitionsAndSendsTheCapturedNotes)
{
    auto label = ChordDefinition::fromReading (readings[1], c6);
    // Set before the chord is played, so that the widget names it by the user's label from the
    // start.
    setActiveChordDefinitions ({ label });
    play (c6);
    ASSERT_EQ (widget->getSymbolText(), other); // the user's label is what shows

    auto popover = widget->makeAlternatesPopover();
    ASSERT_NE (popover, nullptr);
    EXPECT_TRUE (widget->isPopoverOpen());
    EXPECT_TRUE (popover->getHasChord());
    EXPECT_TRUE (popover->getHasActiveLabel());
    EXPECT_EQ (popover->getItems()[0].tag, "YOURS");
    EXPECT_TRUE (popover->getItems()[0].current);

    // A later chord changes neither the rows nor the notes the request carries.
    play ({ 62, 65, 69 });
    // Row 0 is the user's current label, which would only close the card; row 1 is the detected
    // reading.
    popover->activate (1);
    EXPECT_TRUE (requests.empty());
    drainMessages();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].action, VizWidget::ChordLabelRequest::UseDetected);
    // D F A is sounding by now, so notes read at the moment of the pick would differ from c6.
    EXPECT_EQ (requests[0].notes, c6);
    // The notes and the definition in one request must describe the same pitch classes, or a label
    // would be stored for the wrong chord.
    EXPECT_EQ (pitchClassMaskFromNotes (requests[0].notes), requests[0].definition.mask);

    popover.reset();
    // The widget counts the card as open until the popover object is destroyed, not just until a
    // pick is made.
    EXPECT_FALSE (widget->isPopoverOpen());
}

TEST_F (ChordNamePopoverTest, NothingSoundingOpensTheEmptyCard)
{
    play ({});
    ASSERT_FALSE (widget->getLabelBounds().isEmpty()); // the dashes are clickable

    auto popover = widget->makeAlternatesPopover();
    ASSERT_NE (popover, nullptr);
    EXPECT_FALSE (popover->getHasChord());
    EXPECT_EQ (popover->getBounds(), juce::Rectangle<int> (0, 0, 210, 102));

    // The request is sent even though there are no notes to go with it.
    popover->activate (-4);
    drainMessages();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].action, VizWidget::ChordLabelRequest::GoToDefinitions);
    EXPECT_TRUE (requests[0].notes.empty());
}

TEST_F (ChordNamePopoverTest, AWidgetDeletedMeanwhileGetsNothing)
{
    play (c6);
    auto popover = widget->makeAlternatesPopover();
    ASSERT_NE (popover, nullptr);

    // The test owns the popover, so it outlives the widget here. The pick made next must not reach
    // the deleted widget or its listener.
    widget.reset();
    popover->activate (-2);
    drainMessages();
    EXPECT_TRUE (requests.empty());
    popover.reset(); // the dismissal finds no widget and does nothing
}

TEST_F (ChordNamePopoverTest, PressesOutsideTheNameWithTheRightButtonOrWithoutAListenerOpenNothing)
{
    play (c6);
    const auto centre = widget->getLabelBounds().getCentre();

    // The second argument marks a right-button press. The same refusal is checked through
    // mouseDown, with the pointer on the name both times.
    EXPECT_FALSE (widget->openAlternates (centre, true));
    widget->mouseDown (mouseEventAt (*widget, (float) centre.x, (float) centre.y, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (widget->openAlternates ({ 2, 2 }, false));
    EXPECT_FALSE (widget->isPopoverOpen());

    // Without a listener a pick would have nowhere to go, so neither a press nor a direct call
    // creates a card.
    widget->onChordLabelRequest = nullptr;
    EXPECT_FALSE (widget->openAlternates (centre, false));
    EXPECT_EQ (widget->makeAlternatesPopover(), nullptr);
    EXPECT_FALSE (widget->isPopoverOpen());
}

TEST_F (ChordNamePopoverTest, ALeftPressOnTheNameShowsTheCardInACallOutBox)
{
    // The call-out box is looked for among the desktop's windows, which needs a real display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    widget->setTopLeftPosition (100, 100);
    widget->addToDesktop (0);
    widget->setVisible (true);
    play (c6);

    const auto centre = widget->getLabelBounds().getCentre();
    widget->mouseDown (mouseEventAt (*widget, (float) centre.x, (float) centre.y));
    // The widget counts as open as soon as the press returns; the box itself is then waited for
    // below.
    ASSERT_TRUE (widget->isPopoverOpen());

    AlternatesPopover* shown = nullptr;
    const auto found = runMessagesUntil ([&shown]
    {
        auto& desktop = juce::Desktop::getInstance();

        // Searches each call-out box on the desktop for a child of the popover type. The cast
        // result is stored in shown, which is therefore null again after a child of another type.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                for (auto* child : box->getChildren())
                    if ((shown = dynamic_cast<AlternatesPopover*> (child)) != nullptr)
                        return true;

        return false;
    }, 5000);

    ASSERT_TRUE (found);
    // The pick below needs row 1, as row 0 is the detected name now shown and would close the card
    // without a request.
    EXPECT_GT (shown->getItems().size(), 1u);

    // A pick closes the box first; the request follows.
    shown->activate (1);
    // Waits for both the closing and the request. The pointer in shown is not used again, as the
    // popover goes away with its box.
    ASSERT_TRUE (runMessagesUntil ([this] { return ! widget->isPopoverOpen() && ! requests.empty(); }, 5000));
    EXPECT_EQ (requests[0].notes, c6);

    widget->removeFromDesktop();
}
