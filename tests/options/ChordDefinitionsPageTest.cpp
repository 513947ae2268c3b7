/*
 * Checks the chord definitions page of the options panel: capturing a chord, labelling it, and
 * keeping the list of stored definitions. The DefinitionsPage helper opens the page with a
 * StubEditor that logs what the panel reports, and the tests work the page by calling button
 * callbacks, list model methods and mouse handlers directly. A capture goes from idle through
 * listening and captured to editing, and a save returns it to idle with a changed list. The later
 * tests cover the geometry of cards and rows and read painted pixels to check contrast and the
 * pulsing dots.
 */
#include "OptionsPanelHarness.h"
#include "StubEditor.h"

#include "theory/ChordNamer.h"
#include "ui/ColourContrast.h"

#include "support/MouseEvents.h"
#include "support/StringArrayPrinter.h"

using namespace tonefold::test;

namespace
{
    /** A stored definition of the shape of some notes. */
    ChordDefinition storedDefinition (const juce::String& id, std::vector<int> notes, bool on = true, bool session = false)
    {
        // The shape comes from reading the notes, and the other fields are then set by hand. Equal
        // notes under different ids therefore give definitions that compete for one shape.
        auto definition = ChordDefinition::fromReading (ChordNamer::recognise (notes), notes);
        definition.id = id;
        definition.on = on;
        definition.session = session;
        return definition;
    }

    // Writes the list in order as short texts, so one comparison covers order, switches and scope:
    // "c off session" is switched off and kept for the session, a bare "a" is on and stored.
    juce::StringArray idsOf (const std::vector<ChordDefinition>& list)
    {
        juce::StringArray ids;

        for (const auto& d : list)
            ids.add (d.id + (d.on ? "" : " off") + (d.session ? " session" : ""));

        return ids;
    }

    /** A panel on the Chord definitions page with the editor's stub behind it. */
    struct DefinitionsPage
    {
        explicit DefinitionsPage (int width = 820, int height = 640, int theme = 0)
            : setUp (width, height, theme)
        {
            // Runs after all members are built, so the stub is already in place when the page is
            // selected.
            panel.selectPage (OptionsPageId::chordDefinitions);
        }

        juce::String cardTitles() const
        {
            // The first card has no title, so the joined text starts with "|": "|Listening|Your
            // definitions" stands for three cards.
            juce::StringArray titles;

            for (const auto& card : panel.cards)
                titles.add (card.title);

            return titles.joinIntoString ("|");
        }

        /** The row component the list shows for a row. */
        ChordDefRowComponent* row (int index)
        {
            // Gives null when the list has no component for the row, for example past its end, so
            // callers check before they use it.
            return dynamic_cast<ChordDefRowComponent*> (panel.chordDefinitionsList.getComponentForRowNumber (index));
        }

        // A row acts on the release, so no press is sent. The area is in the row's own coordinates
        // and is passed by value, which keeps it usable when the click removes the row.
        void clickRow (ChordDefRowComponent& rowComponent, juce::Rectangle<int> area)
        {
            const auto p = area.getCentre();
            rowComponent.mouseUp (mouseEventAt (rowComponent, (float) p.x, (float) p.y));
        }

        // Has to come first: the panel reference is bound to a member of setUp, and the stub is
        // built on the panel.
        PanelSetUp<> setUp;
        OptionsPanel& panel = setUp.panel;
        StubEditor stub { panel };
    };

    const std::vector<int> cMajor { 60, 64, 67 };
    const std::vector<int> dMinor7 { 62, 65, 69, 72 };
}

// Walks one panel through the capture states, so the steps depend on their order and none can be
// moved alone.
TEST (ChordDefinitionsPageTest, CaptureCardStateMachine)
{
    DefinitionsPage page;
    auto& panel = page.panel;

    // One action and what it must leave behind. The calls are those of this step alone; the titles
    // include the untitled first card.
    struct Step
    {
        const char* name;
        std::function<void()> action;
        ChordCaptureState state;
        juce::StringArray calls;
        const char* titles;
        std::vector<juce::Component*> shown;
    };

    auto& editor = panel.chordLabelEditor;

    // A chord's arrival reports nothing. The editor hears onChordCaptureArmed (false) when the
    // user cancels or goes on to the label, and true when listening starts, also when it starts
    // again from the captured card or from the label editor.
    const std::vector<Step> steps {
        { "start", [&] { panel.addDefinitionButton.onClick(); }, ChordCaptureState::listening,
          { "onChordCaptureArmed (true)" }, "|Listening|Your definitions", { &panel.cancelCaptureButton } },
        { "stop", [&] { panel.cancelCaptureButton.onClick(); }, ChordCaptureState::idle,
          { "onChordCaptureArmed (false)" }, "|Your definitions", { &panel.addDefinitionButton } },
        { "start again", [&] { panel.addDefinitionButton.onClick(); }, ChordCaptureState::listening,
          { "onChordCaptureArmed (true)" }, "|Listening|Your definitions", {} },
        { "chord arrives", [&] { panel.setCapturedChord (cMajor); }, ChordCaptureState::captured, {}, "||Your definitions",
          { &panel.captureKeyboard, &panel.addLabelButton, &panel.cancelCaptureButton, &panel.recaptureButton } },
        { "capture again", [&] { panel.recaptureButton.onClick(); }, ChordCaptureState::listening,
          { "onChordCaptureArmed (true)" }, "|Listening|Your definitions", {} },
        { "chord arrives again", [&] { panel.setCapturedChord (cMajor); }, ChordCaptureState::captured, {},
          "||Your definitions", {} },
        { "cancel captured", [&] { panel.cancelCaptureButton.onClick(); }, ChordCaptureState::idle,
          { "onChordCaptureArmed (false)" }, "|Your definitions", {} },
        { "start for a label", [&] { panel.addDefinitionButton.onClick(); }, ChordCaptureState::listening,
          { "onChordCaptureArmed (true)" }, "|Listening|Your definitions", {} },
        { "chord for a label", [&] { panel.setCapturedChord (cMajor); }, ChordCaptureState::captured, {},
          "||Your definitions", {} },
        { "label it", [&] { panel.addLabelButton.onClick(); }, ChordCaptureState::editing,
          { "onChordCaptureArmed (false)" }, "|New definition|Your definitions", { &panel.chordLabelEditor } },
        { "editor recapture", [&] { editor.onRecapture(); }, ChordCaptureState::listening,
          { "onChordCaptureArmed (true)" }, "|Listening|Your definitions", {} },
        { "chord once more", [&] { panel.setCapturedChord (dMinor7); }, ChordCaptureState::captured, {},
          "||Your definitions", {} },
        { "label once more", [&] { panel.addLabelButton.onClick(); }, ChordCaptureState::editing,
          { "onChordCaptureArmed (false)" }, "|New definition|Your definitions", {} },
        // Leaving the editor never touches the capture.
        { "editor cancel", [&] { editor.onCancel(); }, ChordCaptureState::idle, {}, "|Your definitions", {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Drops the calls of the step before, so an extra call is blamed on the right step.
        page.stub.clear();
        step.action();

        EXPECT_EQ (panel.chordCaptureState, step.state);
        EXPECT_EQ (page.stub.texts(), step.calls);
        EXPECT_EQ (page.cardTitles(), step.titles);

        for (auto* component : step.shown)
            EXPECT_TRUE (component->isVisible());

        // The step's own list can show just that a control is missing. The checks from here on
        // work out every control's visibility from the state, so one left showing is found too.
        const auto listening = step.state == ChordCaptureState::listening;
        const auto captured = step.state == ChordCaptureState::captured;
        EXPECT_EQ (panel.addDefinitionButton.isVisible(), step.state == ChordCaptureState::idle);
        EXPECT_EQ (panel.cancelCaptureButton.isVisible(), listening || captured);
        EXPECT_EQ (panel.recaptureButton.isVisible(), captured);
        EXPECT_EQ (panel.addLabelButton.isVisible(), captured);
        EXPECT_EQ (panel.captureKeyboard.isVisible(), captured);
        EXPECT_EQ (panel.chordLabelEditor.isVisible(), step.state == ChordCaptureState::editing);
        // The capture card has an area while listening or captured and an empty one otherwise.
        EXPECT_EQ (panel.captureCardBounds.isEmpty(), ! (listening || captured));
    }
}

// The window is wide enough here for the captured card to hold its keyboard and buttons in one
// row; the narrow layout has its own test.
TEST (ChordDefinitionsPageTest, CardGeometryByState)
{
    DefinitionsPage page (1100, 700);
    auto& panel = page.panel;
    // A copy, because the cards are laid out again as the state changes below.
    const auto introCard = panel.cards[0].bounds;
    // 16 px of padding on either side.
    const auto rowWidth = introCard.getWidth() - 32;

    // Idle: the button takes the description's control area.
    EXPECT_EQ (panel.addDefinitionButton.getWidth(), juce::jlimit (120, 170, rowWidth / 3));
    EXPECT_EQ (panel.addDefinitionButton.getHeight(), 30);
    EXPECT_EQ (panel.addDefinitionButton.getRight(), introCard.getRight() - 16);

    panel.addDefinitionButton.onClick();
    EXPECT_EQ (panel.captureCardBounds.getHeight(), 74);
    EXPECT_EQ (panel.captureCardBounds.getWidth(), rowWidth);
    EXPECT_EQ (panel.cancelCaptureButton.getBounds().getWidth(), 110);
    EXPECT_EQ (panel.cancelCaptureButton.getRight(), panel.captureCardBounds.getRight());
    // While listening, Cancel sits below the card; once a chord is captured it moves inside.
    EXPECT_GT (panel.cancelCaptureButton.getY(), panel.captureCardBounds.getBottom());

    panel.setCapturedChord (cMajor);
    const auto card = panel.captureCardBounds;
    EXPECT_EQ (card.getHeight(), 64);
    // 15 px above and below the 34 px keyboard make up the card's height of 64.
    EXPECT_EQ (panel.captureKeyboard.getBounds(), juce::Rectangle<int> (card.getX(), card.getY() + 15, 196, 34));
    // The buttons are placed from the right edge inwards with 8 px between them: 116 for the
    // label, 88 for Cancel, 104 for capturing again. 17 px above and below their 30 px centre them
    // in the 64 px card.
    EXPECT_EQ (panel.addLabelButton.getBounds(), juce::Rectangle<int> (card.getRight() - 116, card.getY() + 17, 116, 30));
    EXPECT_EQ (panel.cancelCaptureButton.getBounds(),
               juce::Rectangle<int> (card.getRight() - 116 - 8 - 88, card.getY() + 17, 88, 30));
    EXPECT_EQ (panel.recaptureButton.getBounds(),
               juce::Rectangle<int> (card.getRight() - 116 - 8 - 88 - 8 - 104, card.getY() + 17, 104, 30));
    // The keyboard gets pitch classes and not the played notes: 60, 64 and 67 become 0, 4 and 7.
    EXPECT_EQ (panel.captureKeyboard.getNotes(), (std::set<int> { 0, 4, 7 }));

    panel.addLabelButton.onClick();
    EXPECT_EQ (panel.chordLabelEditor.getWidth(), rowWidth);
    // The height depends on the width, so it is asked for at the row width the editor really gets.
    EXPECT_EQ (panel.chordLabelEditor.getHeight(), panel.chordLabelEditor.preferredHeight (rowWidth));
    EXPECT_TRUE (panel.chordLabelEditor.hasRoundedCorners());
    EXPECT_TRUE (panel.chordLabelEditor.showsReadout());

    // The editor's growing grid lays the page out again.
    const auto before = panel.chordLabelEditor.getHeight();
    // Pressing the add chip makes the grid grow. The component's height can follow only if the
    // panel lays the page out again.
    panel.chordLabelEditor.mouseDown (mouseEventAt (panel.chordLabelEditor,
                                                    (float) panel.chordLabelEditor.layout.addChip.getCentreX(),
                                                    (float) panel.chordLabelEditor.layout.addChip.getCentreY()));
    EXPECT_GT (panel.chordLabelEditor.getHeight(), before);
    EXPECT_EQ (panel.chordLabelEditor.getHeight(), panel.chordLabelEditor.layout.height);
}

// A chord counts while the panel is listening. One that arrives when idle, captured or editing
// must change nothing.
TEST (ChordDefinitionsPageTest, LateCapturesAreIgnored)
{
    DefinitionsPage page;
    auto& panel = page.panel;

    // Nothing is armed yet, so the chord is dropped and no notes are kept.
    panel.setCapturedChord (cMajor);
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::idle);
    EXPECT_TRUE (panel.capturedNotes.empty());

    panel.addDefinitionButton.onClick();
    panel.setCapturedChord (cMajor);
    // The first chord stays: a second one must not replace it while the user looks at the card.
    panel.setCapturedChord (dMinor7);
    EXPECT_EQ (panel.capturedNotes, cMajor);

    panel.addLabelButton.onClick();
    // The editor already works on C major, so neither its model nor the state may change.
    panel.setCapturedChord (dMinor7);
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::editing);
    EXPECT_EQ (panel.chordLabelEditor.model.notes, cMajor);
    EXPECT_TRUE (page.stub.callsTo ("onChordDefinitionsChanged").empty());
}

// Leaving the page does not end a capture. The chord is taken, but the page's controls must not
// appear over the other page.
TEST (ChordDefinitionsPageTest, CaptureOnAnotherPageOnlyRepaints)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    panel.addDefinitionButton.onClick();
    // Still listening from here on, with another page in front.
    panel.selectPage (OptionsPageId::detection);

    panel.setCapturedChord (cMajor);
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::captured);
    EXPECT_FALSE (panel.addLabelButton.isVisible());

    // Shown without scrolling to the top: laid out in the captured state.
    panel.showChordDefinitionsPage();
    EXPECT_EQ (panel.currentPage, OptionsPageId::chordDefinitions);
    EXPECT_TRUE (panel.addLabelButton.isVisible());
}

// Saves a new label for a shape that already has a definition, and checks what happens to the old
// one.
TEST (ChordDefinitionsPageTest, SavingANewDefinition)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    // "a" has the shape captured below and "b" a different one, so the save may touch just "a".
    panel.setChordDefinitions ({ storedDefinition ("a", { 60, 64, 67 }), storedDefinition ("b", dMinor7) });

    panel.addDefinitionButton.onClick();
    panel.setCapturedChord ({ 60, 64, 67 });
    panel.addLabelButton.onClick();
    // Index 1 is the session scope, which shows up as " session" on the saved entry.
    panel.chordLabelEditor.scopeControl.onChange (1);
    // Read before saving, since the model already holds the id under which the definition will be
    // stored.
    const auto newId = panel.chordLabelEditor.model.definition.id;

    // A different label on C major's shape.
    panel.chordLabelEditor.mouseDown (mouseEventAt (panel.chordLabelEditor,
                                                    (float) panel.chordLabelEditor.model.cells[4].bounds.getCentreX(),
                                                    (float) panel.chordLabelEditor.model.cells[4].bounds.getCentreY()));
    // Arming and disarming have been logged by now; clearing leaves just the report of the save.
    page.stub.clear();
    panel.chordLabelEditor.saveButton.onClick();

    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::idle);
    EXPECT_TRUE (panel.editingDefinitionId.isEmpty());
    // The new definition goes to the front. "a" is switched off because one shape can have one
    // active definition, and "b" keeps its state.
    EXPECT_EQ (idsOf (panel.chordDefinitions), (juce::StringArray { newId + " session", "a off", "b" }));
    EXPECT_EQ (page.stub.texts(), juce::StringArray ("onChordDefinitionsChanged ([\"" + newId + "\", \"a\", \"b\"])"));
    EXPECT_EQ (page.cardTitles(), "|Your definitions (3)");
}

// Opens a stored definition in the editor and saves it again without a change.
TEST (ChordDefinitionsPageTest, EditLoadsFromTheMaskAndReplacesOnSave)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    auto session = storedDefinition ("s", { 60, 64, 67 }, true, true);
    // A voicing that differs from the plain stacking, to show below that loading does not use it.
    session.voicing = { 0, 7, 16 };
    panel.setChordDefinitions ({ storedDefinition ("a", dMinor7), session });
    page.stub.clear();

    panel.chordDefListModel.onEditRow (1);
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::editing);
    EXPECT_EQ (panel.editingDefinitionId, "s");
    // The notes are built from the shape upwards from 48: 0, 4 and 7 give 48, 52 and 55. Taken
    // from the voicing 0, 7, 16 they would be others.
    EXPECT_EQ (panel.capturedNotes, (std::vector<int> { 48, 52, 55 }));
    EXPECT_EQ (panel.chordLabelEditor.model.notes, (std::vector<int> { 48, 52, 55 }));
    // The control and the model both have to take the scope over, or the display and the saved
    // value would disagree.
    EXPECT_EQ (panel.chordLabelEditor.scopeControl.getSelectedIndex(), 1);
    EXPECT_TRUE (panel.chordLabelEditor.model.sessionOnly);
    EXPECT_EQ (page.cardTitles(), "|Editing|Your definitions (2)");
    EXPECT_TRUE (page.stub.texts().isEmpty());

    // Rows outside the list do nothing.
    panel.chordDefListModel.onEditRow (2);
    // -1 is below the list and 2, just above, is one past its end; the edit of "s" goes on.
    panel.chordDefListModel.onEditRow (-1);
    EXPECT_EQ (panel.editingDefinitionId, "s");

    panel.chordLabelEditor.saveButton.onClick();
    // Saved under the same id and on the same shape, "s" is replaced where it stood.
    EXPECT_EQ (idsOf (panel.chordDefinitions), (juce::StringArray { "a", "s session" }));
    EXPECT_EQ (page.stub.texts(), juce::StringArray ("onChordDefinitionsChanged ([\"a\", \"s\"])"));
}

// The id under edit has to live through a new capture; otherwise the save would add a second
// definition and leave the old one.
TEST (ChordDefinitionsPageTest, RecaptureWhileEditingRelabelsTheSameDefinition)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    // "s" is kept for the session, so the test can see whether its scope lasts through the new
    // capture.
    panel.setChordDefinitions ({ storedDefinition ("a", dMinor7), storedDefinition ("s", cMajor, true, true) });

    panel.chordDefListModel.onEditRow (1);
    // Goes back to listening but keeps the id, unlike a capture begun with the add button, which
    // makes a new definition.
    panel.chordLabelEditor.onRecapture();
    EXPECT_EQ (panel.editingDefinitionId, "s");

    // A new shape played for it: the card still edits "s", with its scope.
    panel.setCapturedChord ({ 60, 64, 67, 71 });
    panel.addLabelButton.onClick();
    EXPECT_EQ (page.cardTitles(), "|Editing|Your definitions (2)");
    EXPECT_EQ (panel.chordLabelEditor.model.definition.id, "s");
    EXPECT_TRUE (panel.chordLabelEditor.model.sessionOnly);
    EXPECT_EQ (panel.chordLabelEditor.model.definition.mask, pitchClassMaskFromNotes ({ 60, 64, 67, 71 }));

    page.stub.clear();
    panel.chordLabelEditor.saveButton.onClick();

    // Replaced, not duplicated: one "s", on the new shape.
    ASSERT_EQ (panel.chordDefinitions.size(), 2u);
    // With its new shape "s" comes out in front of "a", whereas in the test before, on its old
    // shape, it kept its place.
    EXPECT_EQ (idsOf (panel.chordDefinitions), (juce::StringArray { "s session", "a" }));
    EXPECT_EQ (panel.chordDefinitions[0].mask, pitchClassMaskFromNotes ({ 60, 64, 67, 71 }));
    EXPECT_EQ (page.stub.callsTo ("onChordDefinitionsChanged").size(), 1u);

    // An editing id whose definition has gone meanwhile loads as a new definition.
    panel.chordDefListModel.onEditRow (0);
    panel.recaptureButton.onClick(); // not shown in editing, but the action is the card's
    // "s" disappears while the panel is listening, so the id it still remembers no longer finds a
    // definition.
    panel.setChordDefinitions ({ storedDefinition ("a", dMinor7) });
    panel.setCapturedChord (cMajor);
    panel.addLabelButton.onClick();
    EXPECT_EQ (page.cardTitles(), "|New definition|Your definitions (1)");
    // A new id is given, so the save adds an entry beside "a" and the list grows from 1 to 2.
    EXPECT_NE (panel.chordLabelEditor.model.definition.id, "s");
    panel.chordLabelEditor.saveButton.onClick();
    EXPECT_EQ (panel.chordDefinitions.size(), 2u);
}

// Clicks the areas of real row components, so the way from mouse position through list model to
// panel is covered.
TEST (ChordDefinitionsPageTest, RowActions)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    // "a", "c" and "d" share one shape, with "d" an octave lower, and "b" has its own. "c" alone
    // is on among the three.
    panel.setChordDefinitions ({ storedDefinition ("a", cMajor, false), storedDefinition ("b", dMinor7),
                                 storedDefinition ("c", cMajor, true), storedDefinition ("d", { 48, 52, 55 }, false) });
    // Shows that the list has made its row components; the clicks below use them without a further
    // check.
    ASSERT_NE (page.row (0), nullptr);
    page.stub.clear();

    // Switching "a" on switches off every other row of its shape ("c", and "d" stays off).
    page.clickRow (*page.row (0), page.row (0)->switchBounds);
    EXPECT_EQ (idsOf (panel.chordDefinitions), (juce::StringArray { "a", "b", "c off", "d off" }));

    // Switching it off leaves the others off.
    page.clickRow (*page.row (0), page.row (0)->switchBounds);
    // A shape may be left with no active definition: nothing is switched back on in place of "a".
    EXPECT_EQ (idsOf (panel.chordDefinitions), (juce::StringArray { "a off", "b", "c off", "d off" }));

    // The switch answers 4 px outside itself.
    const auto sw = page.row (1)->switchBounds;
    // 3 px past the right edge, so within that margin.
    page.row (1)->mouseUp (mouseEventAt (*page.row (1), (float) sw.getRight() + 3, (float) sw.getCentreY()));
    EXPECT_EQ (idsOf (panel.chordDefinitions)[1], "b off");

    // The scope changes and the switch does not: "c" stays off and becomes a session definition.
    page.clickRow (*page.row (2), page.row (2)->scopeBounds);
    EXPECT_EQ (idsOf (panel.chordDefinitions)[2], "c off session");

    // Text does nothing.
    page.clickRow (*page.row (2), page.row (2)->textBounds);

    page.clickRow (*page.row (1), page.row (1)->deleteBounds);
    EXPECT_EQ (idsOf (panel.chordDefinitions), (juce::StringArray { "a off", "c off session", "d off" }));

    // Five reports for six clicks, since the one on the text makes none. Each names the ids of the
    // whole list and not the changed row, so just the delete alters the text.
    EXPECT_EQ (page.stub.texts(), (juce::StringArray {
                                      "onChordDefinitionsChanged ([\"a\", \"b\", \"c\", \"d\"])",
                                      "onChordDefinitionsChanged ([\"a\", \"b\", \"c\", \"d\"])",
                                      "onChordDefinitionsChanged ([\"a\", \"b\", \"c\", \"d\"])",
                                      "onChordDefinitionsChanged ([\"a\", \"b\", \"c\", \"d\"])",
                                      "onChordDefinitionsChanged ([\"a\", \"c\", \"d\"])" }));

    // The row shows its copy: the keyboard dims when off.
    EXPECT_NEAR (page.row (0)->keyboard.getAlpha(), 0.42f, 0.005f);
    // Row 1 is "c" now that "b" is gone. The tolerance is needed because JUCE keeps a component's
    // alpha in 8 bits: 0.42 becomes about 107/255.
    EXPECT_NEAR (page.row (1)->keyboard.getAlpha(), 0.42f, 0.005f);
    // Switching "c" on leaves "a" off, as it already was, and brings the keyboard back to full
    // strength.
    page.clickRow (*page.row (1), page.row (1)->switchBounds);
    EXPECT_EQ (page.row (1)->keyboard.getAlpha(), 1.0f);
    page.clickRow (*page.row (0), page.row (0)->editBounds);
    EXPECT_EQ (panel.editingDefinitionId, "a");
}

// A row can pass on an index the list no longer has, so each action of the model has to check it
// first.
TEST (ChordDefinitionsPageTest, StaleRowIndicesAreIgnored)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    panel.setChordDefinitions ({ storedDefinition ("a", cMajor), storedDefinition ("b", dMinor7) });

    auto& model = panel.chordDefListModel;
    page.stub.clear();

    // One past the end, well past it, and below zero.
    for (int stale : { 2, 5, -1 })
    {
        model.toggleOn (stale);
        model.toggleScope (stale);
        model.editRow (stale);
        model.deleteRow (stale);
    }

    EXPECT_TRUE (page.stub.texts().isEmpty());
    EXPECT_EQ (panel.chordCaptureState, ChordCaptureState::idle);

    // A row left over after the list shrank: its actions find nothing.
    auto* last = page.row (1);
    ASSERT_NE (last, nullptr);
    // Copied before the click. Afterwards the pointer leads to a component that is gone and must
    // not be used again.
    const auto deleteArea = last->deleteBounds;
    page.clickRow (*last, deleteArea); // deletes "b"; its component goes with it
    EXPECT_EQ (panel.chordDefinitions.size(), 1u);
    EXPECT_EQ (page.row (1), nullptr);
    // What a click on the removed row would still ask for: index 1 in a list that now has one
    // entry.
    model.deleteRow (1);
    EXPECT_EQ (panel.chordDefinitions.size(), 1u);

    // Without a list the model shows nothing.
    ChordDefListModel empty;
    EXPECT_EQ (empty.getNumRows(), 0);
    // By the rules of ListBoxModel the component passed in belongs to the model from then on,
    // which is why it can be created here without being kept.
    EXPECT_EQ (empty.refreshComponentForRow (0, false, new juce::Component()), nullptr);
}

TEST (ChordDefinitionsPageTest, ListCardHeightAndTitle)
{
    DefinitionsPage page;
    auto& panel = page.panel;

    // An empty list has no number in its title, and a text takes the place of the list.
    EXPECT_EQ (page.cardTitles(), "|Your definitions");
    EXPECT_TRUE (panel.emptyDefinitionsLabel.isVisible());
    EXPECT_FALSE (panel.chordDefinitionsList.isVisible());
    EXPECT_EQ (panel.emptyDefinitionsLabel.getText(),
               "Nothing yet. Press Add definition, or click the chord readout on the canvas and pick a reading.");

    struct Case
    {
        // The number of definitions and the height the list should have for it.
        int count, height;
    };

    // 44 px for each row and 2 more: one row gives 46, six give 6 * 44 + 2 = 266. Beyond six the
    // height stays, and the list has to scroll.
    for (const auto& c : { Case { 1, 46 }, Case { 6, 266 }, Case { 7, 266 }, Case { 12, 266 } })
    {
        SCOPED_TRACE (c.count);
        std::vector<ChordDefinition> list;

        for (int i = 0; i < c.count; ++i)
            list.push_back (storedDefinition (juce::String (i), { 60, 64 + i % 3, 67 + i }));

        panel.setChordDefinitions (list);
        EXPECT_EQ (page.cardTitles(), "|Your definitions (" + juce::String (c.count) + ")");
        EXPECT_TRUE (panel.chordDefinitionsList.isVisible());
        EXPECT_FALSE (panel.emptyDefinitionsLabel.isVisible());
        EXPECT_EQ (panel.chordDefinitionsList.getHeight(), c.height);
        EXPECT_EQ (panel.chordDefinitionsList.getRowHeight(), 44);
    }
}

// Setters carry values from the editor to the panel, so they must not report them back.
TEST (ChordDefinitionsPageTest, SettersAreSilent)
{
    DefinitionsPage page;
    auto& panel = page.panel;

    panel.setChordDefinitions ({ storedDefinition ("a", cMajor) });
    panel.setNoteNaming (1, 3);
    // The same values a second time, which must be just as harmless.
    panel.setNoteNaming (1, 3);
    panel.showChordDefinitionsPage();
    panel.addDefinitionButton.onClick();
    // The add button reports that capture is armed. The log starts afresh here, so the check below
    // covers the two setters that follow.
    page.stub.clear();
    panel.setCapturedChord (cMajor);
    panel.setChordDefinitions ({});

    EXPECT_TRUE (page.stub.texts().isEmpty());
    EXPECT_EQ (panel.chordNamingStyle, 1);
    EXPECT_EQ (panel.chordKeyIndex, 3);
    // Naming has to reach the panel, the list and the label editor, or the same chord would be
    // spelled differently in each.
    EXPECT_EQ (panel.chordDefListModel.namingStyle, 1);
    EXPECT_EQ (panel.chordLabelEditor.model.namingStyle, 1);
    EXPECT_EQ (panel.chordLabelEditor.model.keyIndex, 3);
}

// Showing the page again must lay it out without jumping to its top, as the user may be in the
// middle of it.
TEST (ChordDefinitionsPageTest, ShowingThePageKeepsTheScroll)
{
    // A low window, so that the list and the label editor together are taller than the view and
    // can be scrolled.
    DefinitionsPage page (820, 400);
    auto& panel = page.panel;
    std::vector<ChordDefinition> list;

    for (int i = 0; i < 8; ++i)
        list.push_back (storedDefinition (juce::String (i), { 60, 64, 67 + i }));

    panel.setChordDefinitions (list);
    panel.addDefinitionButton.onClick();
    panel.setCapturedChord (cMajor);
    panel.addLabelButton.onClick();
    panel.viewport.setViewPosition (0, 120);
    // The viewport limits positions to its content, so this shows that there was room to scroll
    // and that the last check means something.
    ASSERT_EQ (panel.viewport.getViewPositionY(), 120);

    panel.showChordDefinitionsPage();
    EXPECT_EQ (panel.viewport.getViewPositionY(), 120);
}

// Tells the two capture cards apart by whether painting them reads the clock.
TEST (ChordDefinitionsPageTest, CapturedCardPaintsWhatTheNamerSays)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    panel.addDefinitionButton.onClick();
    // C major with its E lowest, so the notes do not start on the root.
    panel.setCapturedChord ({ 64, 67, 72 });

    // Painting the captured card reads the chord; the listening card reads the clock.
    double clockReads = 0;
    panel.captureClock = [&clockReads] { ++clockReads; return 1.25; };
    // paintContent() draws into this image, so no window is needed.
    juce::Image image (juce::Image::ARGB, panel.content.getWidth(), panel.content.getHeight(), true);
    juce::Graphics g (image);
    panel.paintContent (g);
    EXPECT_EQ (clockReads, 0);

    // Back to listening, where the moving dots need the time: one read for one painting.
    panel.recaptureButton.onClick();
    panel.paintContent (g);
    EXPECT_EQ (clockReads, 1);
}

// The counterpart to the wide case in CardGeometryByState: the same sizes, but with the buttons in
// a row of their own.
TEST (ChordDefinitionsPageTest, NarrowCapturedCardMovesItsButtonsBelow)
{
    // At the window's usual width keyboard, buttons and the reading do not fit in one row.
    DefinitionsPage page (820, 640);
    auto& panel = page.panel;
    panel.addDefinitionButton.onClick();
    panel.setCapturedChord (cMajor);

    const auto card = panel.captureCardBounds;
    EXPECT_EQ (card.getHeight(), 64);
    EXPECT_EQ (panel.captureKeyboard.getBounds(), juce::Rectangle<int> (card.getX(), card.getY() + 15, 196, 34));
    // The card itself does not grow; the buttons start at its lower edge or further down.
    EXPECT_GE (panel.recaptureButton.getY(), card.getBottom());
    EXPECT_EQ (panel.addLabelButton.getRight(), card.getRight());
    EXPECT_EQ (panel.addLabelButton.getWidth(), 116);
    EXPECT_EQ (panel.cancelCaptureButton.getWidth(), 88);
    EXPECT_EQ (panel.recaptureButton.getWidth(), 104);
    EXPECT_EQ (panel.recaptureButton.getY(), panel.addLabelButton.getY());
}

// Works on a row without a list or a definition, so the numbers come from resized() alone.
TEST (ChordDefinitionsPageTest, RowLayout)
{
    ChordDefRowComponent row;

    row.setSize (700, 44);
    // 10 px of margin on the left. The switch ends at 48, and 12 px further on the keyboard starts
    // at 60.
    EXPECT_EQ (row.switchBounds, juce::Rectangle<int> (10, 11, 38, 21));
    EXPECT_EQ (row.keyboard.getBounds(), juce::Rectangle<int> (60, 7, 196, 30));
    // With 10 px of margin on the right the row ends at 690. From there inwards come delete (56),
    // a gap of 4, edit (40), a gap of 10 and the scope (78), 188 px in all.
    EXPECT_EQ (row.deleteBounds, juce::Rectangle<int> (690 - 56, 5, 56, 34));
    EXPECT_EQ (row.editBounds, juce::Rectangle<int> (690 - 56 - 4 - 40, 5, 40, 34));
    EXPECT_EQ (row.scopeBounds, juce::Rectangle<int> (690 - 100 - 10 - 78, 12, 78, 20));
    // The text starts 12 px after the keyboard, 60 + 196 + 12 = 268, and ends 10 px before the
    // scope, which leaves it 224 px.
    EXPECT_EQ (row.textBounds, juce::Rectangle<int> (268, 5, 690 - 188 - 10 - 268, 34));
    EXPECT_EQ (row.keyboard.getOctaveCount(), 3);

    // Narrow: the actions keep their size, the keyboard and the text give way.
    row.setSize (380, 44);
    EXPECT_EQ (row.deleteBounds.getWidth(), 56);
    EXPECT_EQ (row.editBounds.getWidth(), 40);
    EXPECT_EQ (row.scopeBounds.getWidth(), 78);
    // 20 for the margins, 50 for the switch and its gap, 198 for the actions and theirs: the
    // keyboard gets the remaining 112 px and the text none.
    EXPECT_EQ (row.keyboard.getWidth(), 380 - 20 - 50 - 198);
    EXPECT_EQ (row.textBounds.getWidth(), 0);

    // With no width at all the areas have to come out empty and not with a negative size.
    row.setSize (0, 44);
    EXPECT_TRUE (row.deleteBounds.isEmpty());
}

// Puts a long label, a chord of five notes and a short one together, as the longest text decides
// how much room the keyboards may take.
TEST (ChordDefinitionsPageTest, AtTheWindowsFirstSizeEveryRowShowsItsLabelAndDegreesWhole)
{
    DefinitionsPage page (820, 700);
    auto& panel = page.panel;

    // C6 played over its A, named by the user: kept as a shape, it reads 6/6 over 1 · 3 · 5 · 6.
    ChordDefinition sixOverSixth;
    sixOverSixth.id = "six";
    // The bits count semitones above the lowest note, A: 0 is A, 3 is C, 7 is E and 10 is G.
    sixOverSixth.mask = (PitchClassMask) ((1 << 0) | (1 << 3) | (1 << 7) | (1 << 10));
    // The root, C, lies 3 semitones above the A.
    sixOverSixth.root = 3;
    sixOverSixth.quality = ChordQuality::Major;
    // Counted from the root and not from the lowest note: C, E, G and A. The A closes the circle,
    // as 3 + 9 = 12 is the lowest note's own pitch class.
    sixOverSixth.intervals = { 0, 4, 7, 9 };
    sixOverSixth.normalise();
    ASSERT_EQ (sixOverSixth.suffixText(), "6/6");

    panel.setChordDefinitions ({ sixOverSixth, storedDefinition ("ninth", { 60, 64, 67, 70, 74 }),
                                 storedDefinition ("triad", cMajor) });

    // -1 means no row has been measured yet; the first one sets the width the others must match.
    int keyboardWidth = -1;

    for (int i = 0; i < 3; ++i)
    {
        auto* row = page.row (i);
        ASSERT_NE (row, nullptr);
        SCOPED_TRACE (row->definition.suffixText() + "  " + row->definition.degreesText());

        // The text needs its full measured width, or the label or the degrees would be cut off.
        EXPECT_GE (row->textBounds.getWidth(), ChordDefRowComponent::textWidthFor (row->definition));
        EXPECT_GE (row->keyboard.getWidth(), ChordDefRowComponent::smallestKeyboardWidth);

        // The keyboards line up from row to row.
        if (keyboardWidth < 0)
            keyboardWidth = row->keyboard.getWidth();

        EXPECT_EQ (row->keyboard.getWidth(), keyboardWidth);
    }
}

// Judges the painted picture and not the palette, so it also finds a fault in how the colours are
// used.
TEST (ChordDefinitionsPageTest, TheRowsKeyboardStandsOutInBothThemes)
{
    for (const auto theme : { 0, 1 })
    {
        SCOPED_TRACE (theme == 0 ? "dark" : "light");
        DefinitionsPage page (820, 700, theme);
        page.panel.setChordDefinitions ({ storedDefinition ("triad", cMajor) });

        auto* row = page.row (0);
        ASSERT_NE (row, nullptr);

        auto& list = page.panel.chordDefinitionsList;
        // Taken at scale 1, so a position in the list is the same position in the picture.
        const auto picture = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);
        // The keyboard's bounds belong to the row and have to be moved into the list's coordinates
        // before they can index pixels.
        const auto keys = list.getLocalArea (row, row->keyboard.getBounds());

        // Low on the keys, below the black ones, where only white keys and the gaps between them
        // are: the unlit keys (or their outlines) stand out from the row round the keyboard.
        const auto y = keys.getY() + keys.getHeight() * 4 / 5;
        // 4 px left of the keyboard lies the bare row, inside the gap between switch and keys.
        const auto background = picture.getPixelAt (keys.getX() - 4, y);
        // The three octaves have 3 * 7 = 21 white keys, so the second one starts a 21st of the
        // width in.
        const auto secondKeyStart = keys.getX() + (int) std::round ((float) keys.getWidth() / 21.0f);
        // 1 is the contrast of two equal colours, the lowest there is, so the search for the
        // highest can start from it.
        float standsOut = 1.0f;

        for (int x = keys.getX(); x < keys.getRight(); ++x)
            standsOut = juce::jmax (standsOut, contrastRatio (picture.getPixelAt (x, y), background));

        EXPECT_GE (standsOut, 3.0f) << "on " << background.toDisplayString (false);

        // The boundary between two white keys shows too: some pixel round it differs from the key.
        const auto keyInside = picture.getPixelAt (keys.getX() + 4, y);
        // Starts from no contrast as well; this time the pixels are compared with the inside of
        // the first key.
        float strongest = 1.0f;

        // Looks at four pixels round the computed edge, because rounding can put the painted line
        // slightly to one side.
        for (int x = secondKeyStart - 2; x <= secondKeyStart + 1; ++x)
            strongest = juce::jmax (strongest, contrastRatio (picture.getPixelAt (x, y), keyInside));

        EXPECT_GE (strongest, 1.4f);
    }
}

// Sets the clock by hand, which makes the animation repeatable and lets single moments be
// compared.
TEST (ChordDefinitionsPageTest, ListeningDotsPulseWithTheClock)
{
    DefinitionsPage page;
    auto& panel = page.panel;
    panel.addDefinitionButton.onClick();

    // The first dot sits 14 px left of the card's centre, 8 px below its top; it is fullest when
    // sin (4.4 t) = 1 and faintest when it is -1.
    const auto card = panel.captureCardBounds;
    // In the content's coordinates, which are also those of the image painted below.
    const juce::Point<int> firstDot (card.getCentreX() - 14, card.getY() + 8);

    // Paints the whole page at a given time and returns the colour at the first dot. The clock
    // stays in the panel after the call, so it keeps its own copy of the seconds.
    const auto dotAt = [&] (double seconds)
    {
        panel.captureClock = [seconds] { return seconds; };
        juce::Image image (juce::Image::ARGB, panel.content.getWidth(), panel.content.getHeight(), true);
        juce::Graphics g (image);
        panel.paintContent (g);
        return image.getPixelAt (firstDot.x, firstDot.y);
    };

    const auto pi = juce::MathConstants<double>::pi;
    // Solving 4.4 t = pi / 2 gives the moment of the highest sine, about 0.36 s; 3 pi / 2 in the
    // next line gives the lowest, about 1.07 s.
    const auto full = dotAt (pi / 2.0 / 4.4);
    const auto faint = dotAt (3.0 * pi / 2.0 / 4.4);
    const auto background = ThemePalette::wellBackground;

    EXPECT_GT (full.getRed(), faint.getRed());
    // Even at its faintest the dot must not vanish into the card.
    EXPECT_GT (faint.getRed(), background.getRed());
    // At the peak the accent colour is painted undiluted, which is why an exact comparison works.
    EXPECT_EQ (full, ThemePalette::accent);

    // The same time paints the same picture.
    EXPECT_EQ (dotAt (0.7), dotAt (0.7));
}
