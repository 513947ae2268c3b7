/*
 * Exercises the Detection page of the options panel from two sides: clicks on switches or their
 * rows, as a user makes them, and setter calls, as the editor makes them. A click flips a switch,
 * lays the page out again if the set of rows depends on it, and then reports the new state, which
 * the stub records as text. Setters update the switches and rows but report nothing. The hold
 * switches decide which rows exist, while a hidden switch keeps its state, so tests compare the
 * laid-out rows and the switch states separately.
 */
#include "OptionsPanelHarness.h"
#include "StubEditor.h"

#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    const juce::String closingText ("Disagree with a name it lands on? Click the chord readout on the canvas, or add a "
                                    "definition on the next tab.");

    /** Counts the page layouts, so a test can tell when the page was laid out again. */
    class CountingPanel final : public OptionsPanel
    {
    public:
        int layouts = 0;

    protected:
        void layoutPageContents (CardBuilder& builder) override
        {
            // The count goes up before the base class builds the rows. The call to the base must
            // stay, because it fills the lists of cards, text items and rows that the tests read.
            ++layouts;
            OptionsPanel::layoutPageContents (builder);
        }
    };

    /** A panel on the Detection page with the editor's stub behind it. */
    struct DetectionPage
    {
        // The members are built before this body runs, so the stub is already attached when the
        // page is selected and would record a callback fired by that selection.
        explicit DetectionPage (int width = 820, int height = 640)
            : setUp (width, height)
        {
            panel.selectPage (OptionsPageId::detection);
        }

        // The order of these members matters, since C++ initialises them as declared: the set-up
        // owns the panel, the reference binds to it, and the stub is then given that reference.
        PanelSetUp<CountingPanel> setUp;
        CountingPanel& panel = setUp.panel;
        StubEditor stub { panel };

        // Lists the five switches from top to bottom, whether or not they are visible, so indices
        // match panel.toggleRows when all five rows show.
        std::vector<ToggleSwitch*> switches() const
        {
            return { &panel.sustainPedalSwitch, &panel.holdLastChordSwitch, &panel.holdLabelOnlySwitch,
                     &panel.fadeHeldNotesSwitch, &panel.keepBassNoteSwitch };
        }

        /** The toggle rows' titles, top to bottom. */
        juce::StringArray rowTitles() const
        {
            // Reads the text items left by the latest layout, not the visibility of the switches.
            // A page that was not laid out after a change would therefore still give the old
            // titles.
            juce::StringArray titles;
            for (const auto& item : panel.textItems)
                if (item.kind == TextItem::toggleText)
                    titles.add (item.title);
            return titles;
        }

        /** A click on the text of a switch's row, as the user clicks the row's title. */
        void clickRowOf (ToggleSwitch& toggle)
        {
            for (const auto& row : panel.toggleRows)
            {
                if (row.toggle == &toggle)
                {
                    // The press goes to the content component, 10 px in and 18 px down from the
                    // row's corner, so it tests the row's own click handling and not the switch's.
                    panel.content.mouseDown (mouseEventAt (panel.content, (float) row.bounds.getX() + 10.0f,
                                                           (float) row.bounds.getY() + 18.0f));
                    // Leaving at once is needed: the click can lay the page out and change
                    // toggleRows while this loop is still iterating over it.
                    return;
                }
            }

            // A hidden switch has no row, so asking for it is recorded as a test failure instead
            // of passing silently. The test itself continues.
            ADD_FAILURE() << "no row for that switch";
        }
    };

    // Sends the mouse-up straight to the switch, bypassing both the row and any check of whether
    // the switch is visible.
    void clickSwitch (ToggleSwitch& toggle)
    {
        toggle.mouseUp (mouseEventAt (toggle, 10.0f, 10.0f));
    }

    // The two rows that show in every state of the hold switches, and so the start of each
    // expected list.
    const juce::StringArray sustainAndHold { "Sustain pedal", "Hold last chord" };
}

TEST (DetectionPageTest, RowsShowByTheHoldSwitches)
{
    // Each combination of the three hold switches, set by the editor while the page shows.
    for (int bits = 0; bits < 8; ++bits)
    {
        // Bit 0 is hold, bit 1 label only and bit 2 fade. With bits at 5, hold and fade are on and
        // all five rows show; with 3, hold and label only are on and the fade row is missing; with
        // an even value, hold is off and two rows remain.
        const bool hold = (bits & 1) != 0, labelOnly = (bits & 2) != 0, fade = (bits & 4) != 0;
        SCOPED_TRACE (juce::String (bits));
        DetectionPage page;
        auto& panel = page.panel;

        panel.setHoldOptions (hold, labelOnly, fade);

        auto expected = sustainAndHold;
        if (hold)
        {
            expected.add ("Only hold the label");
            if (! labelOnly)
                expected.add ("Fade held notes");
            expected.add ("Keep bass note");
        }

        EXPECT_EQ (page.rowTitles(), expected);
        EXPECT_TRUE (panel.sustainPedalSwitch.isVisible());
        EXPECT_TRUE (panel.holdLastChordSwitch.isVisible());
        EXPECT_EQ (panel.holdLabelOnlySwitch.isVisible(), hold);
        // The fade row depends on two switches: it needs hold on and label only off. Its own state
        // plays no part in whether it shows.
        EXPECT_EQ (panel.fadeHeldNotesSwitch.isVisible(), hold && ! labelOnly);
        EXPECT_EQ (panel.keepBassNoteSwitch.isVisible(), hold);

        // One card; the closing text is its last row, under every switch.
        ASSERT_EQ (panel.cards.size(), 1u);
        EXPECT_EQ (panel.cards[0].title, "Reading what you play");
        ASSERT_FALSE (panel.textItems.empty());
        const auto& closing = panel.textItems.back();
        EXPECT_EQ (closing.kind, TextItem::rowText);
        EXPECT_EQ (closing.text, closingText);
        // The card extends 10 px below its last row, so a closing text followed by another row
        // would fail here.
        EXPECT_EQ (closing.bounds.getBottom(), panel.cards[0].bounds.getBottom() - 10);

        for (const auto& row : panel.toggleRows)
            EXPECT_LE (row.bounds.getBottom(), closing.bounds.getY());

        // A divider above every switch row but the first, none above the text.
        EXPECT_EQ (panel.cards[0].dividerYs.size(), (size_t) expected.size() - 1);

        // The hidden switches keep what the editor set.
        EXPECT_EQ (panel.holdLabelOnlySwitch.isOn(), labelOnly);
        // Both states are checked even when their rows are hidden, for example at bits 6, where
        // hold is off and both must still read as on.
        EXPECT_EQ (panel.fadeHeldNotesSwitch.isOn(), fade);
        EXPECT_TRUE (page.stub.calls.empty());
    }
}

TEST (DetectionPageTest, TitlesAndDescriptions)
{
    DetectionPage page;
    auto& panel = page.panel;
    // Hold on with label only off is the combination that shows all five rows, which the full list
    // below needs.
    panel.setHoldOptions (true, false, false);

    const juce::StringArray expected {
        "Sustain pedal|Hold notes lit while the pedal is down.",
        "Hold last chord|Keep the last chord on screen after you let go, until you play again.",
        "Only hold the label|Freeze just the chord name. The keys, notes and staff keep following your hands.",
        "Fade held notes|Draw the held notes paler, the way sustained notes fade, so you can see nothing is being pressed.",
        "Keep bass note|Play a bass note on its own, then a chord above it, and the bass stays in the chord. Single "
        "notes played one after another are left alone.",
    };

    juce::StringArray shown;
    for (const auto& item : panel.textItems)
        if (item.kind == TextItem::toggleText)
            shown.add (item.title + "|" + item.text);

    EXPECT_EQ (shown, expected);
    EXPECT_EQ (panel.pageTitleText, "Detection");
    EXPECT_EQ (panel.pageSubtitleText, "How what you play becomes a chord name.");

    // Each switch sits in its own row, in member order, the rows clickable across their text.
    ASSERT_EQ (panel.toggleRows.size(), 5u);
    const auto switches = page.switches();
    for (size_t i = 0; i < switches.size(); ++i)
    {
        // Pairs row and switch by index, so two switches swapped between rows would be caught even
        // if the titles were right.
        EXPECT_EQ (panel.toggleRows[i].toggle, switches[i]);
        // The switch sits 12 px below the top of its row, whatever the height of the description.
        EXPECT_EQ (switches[i]->getY(), panel.toggleRows[i].bounds.getY() + 12);
    }
}

TEST (DetectionPageTest, EachSwitchReportsItsNewStateOnce)
{
    // The switches are named by pointer to member, because a new panel is made for every run and
    // each entry must be resolved against that panel.
    const struct
    {
        const char* name;
        ToggleSwitch OptionsPanel::*toggle;
        const char* callback;
        bool relaysOut;
    } cases[] {
        { "sustain", &OptionsPanel::sustainPedalSwitch, "onSustainPedalChanged", false },
        { "hold", &OptionsPanel::holdLastChordSwitch, "onHoldLastChordChanged", true },
        { "label only", &OptionsPanel::holdLabelOnlySwitch, "onHoldLabelOnlyChanged", true },
        { "fade", &OptionsPanel::fadeHeldNotesSwitch, "onFadeHeldNotesChanged", false },
        { "keep bass", &OptionsPanel::keepBassNoteSwitch, "onKeepBassNoteChanged", false },
    };

    for (const auto& c : cases)
    {
        for (const bool byRow : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (byRow ? " by its row" : " by the switch"));
            DetectionPage page;
            auto& panel = page.panel;
            // Shows all five rows first, since clickRowOf needs a row to click. It runs before the
            // layout count is taken, so its own layout is not counted.
            panel.setHoldOptions (true, false, false);
            auto& toggle = panel.*(c.toggle);

            // Stays at -1 if the callback does not arrive, which makes the later comparison with
            // panel.layouts fail.
            int layoutsAtCall = -1;
            // Stores the layout count as it stands inside the callback, which is what lets the
            // test tell a layout before the report from one after it.
            page.stub.onCall = [&] (const StubEditor::Call&) { layoutsAtCall = panel.layouts; };
            const auto layoutsBefore = panel.layouts;

            const auto click = [&] { byRow ? page.clickRowOf (toggle) : clickSwitch (toggle); };
            const auto describe = [&] (bool on) { return juce::String (c.callback) + (on ? " (true)" : " (false)"); };
            // The switches do not all start in the same state: hold was just turned on, so its
            // first click reports false, while label only starts off and reports true.
            const auto first = ! toggle.isOn();
            click();
            EXPECT_EQ (page.stub.texts(), juce::StringArray { describe (first) });
            EXPECT_EQ (toggle.isOn(), first);

            // The two switches that change the rows lay the page out before the editor hears of
            // it; the others fire without a layout.
            EXPECT_EQ (layoutsAtCall - layoutsBefore > 0, c.relaysOut);
            // The count has not moved since the callback, so no layout follows the report.
            EXPECT_EQ (panel.layouts, layoutsAtCall);

            page.stub.clear();
            // The second click must reverse the first. The row clicked is still there, because a
            // switch does not remove its own row: turning hold off removes the rows below it.
            click();
            EXPECT_EQ (page.stub.texts(), juce::StringArray { describe (! first) });
            EXPECT_EQ (toggle.isOn(), ! first);
        }
    }
}

TEST (DetectionPageTest, TheRowsAlreadyMatchWhenTheCallbackArrives)
{
    DetectionPage page;
    auto& panel = page.panel;
    juce::StringArray rowsAtCall;
    bool fadeVisibleAtCall = false;
    page.stub.onCall = [&] (const StubEditor::Call&)
    {
        // Copies the rows while the callback is running. Reading them after the click would also
        // pass if the layout came after the report.
        rowsAtCall = page.rowTitles();
        fadeVisibleAtCall = panel.fadeHeldNotesSwitch.isVisible();
    };

    // Hold starts off on a new page, so this click turns it on and brings in the three rows that
    // depend on it.
    page.clickRowOf (panel.holdLastChordSwitch);
    EXPECT_EQ (rowsAtCall, (juce::StringArray { "Sustain pedal", "Hold last chord", "Only hold the label",
                                                "Fade held notes", "Keep bass note" }));
    EXPECT_TRUE (fadeVisibleAtCall);

    page.clickRowOf (panel.holdLabelOnlySwitch);
    EXPECT_EQ (rowsAtCall, (juce::StringArray { "Sustain pedal", "Hold last chord", "Only hold the label",
                                                "Keep bass note" }));
    EXPECT_FALSE (fadeVisibleAtCall);

    clickSwitch (panel.holdLabelOnlySwitch);
    EXPECT_TRUE (fadeVisibleAtCall);

    clickSwitch (panel.holdLastChordSwitch);
    EXPECT_EQ (rowsAtCall, sustainAndHold);

    // The positions seen inside the callback are those of the new layout: the closing text sits
    // right under the last row shown, and the card ends under it.
    page.stub.onCall = [&] (const StubEditor::Call&)
    {
        // The text begins exactly where the last row ends. Positions left over from the old layout
        // would break this as soon as the number of rows changes.
        EXPECT_EQ (panel.textItems.back().bounds.getY(), panel.toggleRows.back().bounds.getBottom());
        EXPECT_EQ (panel.cards.at (0).bounds.getBottom(), panel.textItems.back().bounds.getBottom() + 10);
        rowsAtCall = page.rowTitles();
    };
    page.clickRowOf (panel.holdLastChordSwitch);
    // Label only was switched off again above, so turning hold on brings back all five rows, the
    // fade row included.
    EXPECT_EQ (rowsAtCall.size(), 5);
    page.clickRowOf (panel.holdLastChordSwitch);
    EXPECT_EQ (rowsAtCall, sustainAndHold);

    // The stub was not cleared in between and its log goes on across both handlers, so the six
    // clicks appear as six calls in the order they were made.
    EXPECT_EQ (page.stub.texts(), (juce::StringArray { "onHoldLastChordChanged (true)", "onHoldLabelOnlyChanged (true)",
                                                       "onHoldLabelOnlyChanged (false)", "onHoldLastChordChanged (false)",
                                                       "onHoldLastChordChanged (true)",
                                                       "onHoldLastChordChanged (false)" }));
}

TEST (DetectionPageTest, HiddenSwitchesKeepTheirStatesAndFireNothing)
{
    DetectionPage page;
    auto& panel = page.panel;
    // Fade and keep bass are turned on first, so that a state lost while its row is hidden would
    // show up as off.
    panel.setHoldOptions (true, false, true);
    panel.setKeepBassNote (true);

    // Label-only on hides "Fade held notes"; off again shows it with its state.
    page.clickRowOf (panel.holdLabelOnlySwitch);
    EXPECT_FALSE (panel.fadeHeldNotesSwitch.isVisible());
    EXPECT_TRUE (panel.fadeHeldNotesSwitch.isOn());
    page.clickRowOf (panel.holdLabelOnlySwitch);
    EXPECT_TRUE (panel.fadeHeldNotesSwitch.isVisible());
    EXPECT_TRUE (panel.fadeHeldNotesSwitch.isOn());

    // Hold off hides rows 3 to 5 with their states; clicks where they were reach nothing.
    page.clickRowOf (panel.holdLabelOnlySwitch);
    // The bounds are copied while the row still exists, at index 2 below sustain and hold. The
    // next click removes the row from the list.
    const auto labelOnlyRow = panel.toggleRows.at (2).bounds;
    page.clickRowOf (panel.holdLastChordSwitch);

    for (auto* hidden : { &panel.holdLabelOnlySwitch, &panel.fadeHeldNotesSwitch, &panel.keepBassNoteSwitch })
        EXPECT_FALSE (hidden->isVisible());

    EXPECT_TRUE (panel.holdLabelOnlySwitch.isOn());
    EXPECT_TRUE (panel.fadeHeldNotesSwitch.isOn());
    EXPECT_TRUE (panel.keepBassNoteSwitch.isOn());

    // Presses the middle of the place where the label-only row used to be. A row left over from
    // the old layout would flip the switch here and add a call to the log.
    panel.content.mouseDown (mouseEventAt (panel.content, (float) labelOnlyRow.getCentreX(), (float) labelOnlyRow.getCentreY()));
    EXPECT_TRUE (panel.holdLabelOnlySwitch.isOn());

    EXPECT_EQ (page.stub.texts(), (juce::StringArray { "onHoldLabelOnlyChanged (true)", "onHoldLabelOnlyChanged (false)",
                                                       "onHoldLabelOnlyChanged (true)",
                                                       "onHoldLastChordChanged (false)" }));

    // Back on: they show again as they were, label-only still hiding the fade row.
    page.stub.clear();
    page.clickRowOf (panel.holdLastChordSwitch);
    // Four rows, not five: label only was left on before hold was turned off, and that remembered
    // state hides the fade row again.
    EXPECT_EQ (page.rowTitles(), (juce::StringArray { "Sustain pedal", "Hold last chord", "Only hold the label",
                                                      "Keep bass note" }));
    EXPECT_TRUE (panel.keepBassNoteSwitch.isOn());
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onHoldLastChordChanged (true)" });
}

TEST (DetectionPageTest, SwitchesThatChangeTheRowsKeepTheScrollPosition)
{
    DetectionPage page (820, 300);
    auto& panel = page.panel;
    panel.setHoldOptions (true, false, false);
    // The low panel leaves more than 200 px to scroll. Without that slack the viewport could be
    // forced to move when the content gets shorter, and the check of the offset would say nothing
    // about the switches.
    ASSERT_GT (panel.content.getHeight() - panel.viewport.getHeight(), 200);

    panel.viewport.setViewPosition (0, 150);
    page.clickRowOf (panel.holdLabelOnlySwitch);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 150);
    EXPECT_FALSE (panel.fadeHeldNotesSwitch.isVisible());

    // Covers the other direction, where the content grows because the fade row comes back.
    page.clickRowOf (panel.holdLabelOnlySwitch);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 150);
}

TEST (DetectionPageTest, SettersFireNothingAndRepaintASwitchOnlyWhenItChanges)
{
    DetectionPage page;
    auto& panel = page.panel;
    SwitchRepaintWatch watch (page.switches());
    panel.refresh();

    // The calls run in sequence on one page, so whether an entry counts as a change depends on
    // those before it. The third repeats the second and must repaint nothing. Moving or removing
    // an entry can invalidate the notes beside the others.
    const std::function<void()> calls[] {
        [&] { panel.setSustainPedal (false); },                     // unchanged
        [&] { panel.setSustainPedal (true); },
        [&] { panel.setSustainPedal (true); },
        [&] { panel.setHoldOptions (false, false, false); },        // unchanged
        [&] { panel.setHoldOptions (true, false, false); },         // shows three rows
        [&] { panel.setHoldOptions (true, false, false); },
        [&] { panel.setHoldOptions (true, false, true); },
        [&] { panel.setKeepBassNote (true); },
        [&] { panel.setKeepBassNote (true); },
        [&] { panel.setHoldOptions (true, true, true); },           // hides the fade row
        [&] { panel.setHoldOptions (true, true, false); },          // hidden: changes without showing
        [&] { panel.setHoldOptions (true, false, false); },
        [&] { panel.setKeepBassNote (false); },
        [&] { panel.setHoldOptions (false, true, true); },          // hides three rows
    };

    for (size_t i = 0; i < std::size (calls); ++i)
    {
        SCOPED_TRACE (i);
        watch.expectRepaintsOnlyOnChange (calls[i]);
        // Checked after every call, so a setter that reports back is traced to its index.
        EXPECT_TRUE (page.stub.calls.empty());
    }

    // The rows follow the last call; the hidden switches hold its values.
    EXPECT_EQ (page.rowTitles(), sustainAndHold);
    // The last setHoldOptions call turned hold off but the other two on, and both values are kept
    // although their rows are hidden.
    EXPECT_TRUE (panel.holdLabelOnlySwitch.isOn());
    EXPECT_TRUE (panel.fadeHeldNotesSwitch.isOn());
    EXPECT_FALSE (panel.keepBassNoteSwitch.isOn());
    EXPECT_TRUE (panel.sustainPedalSwitch.isOn());
}

TEST (DetectionPageTest, SettersOnAnotherPageLayNothingOut)
{
    DetectionPage page;
    auto& panel = page.panel;
    panel.selectPage (OptionsPageId::metronome);
    // Taken after the page change, so a layout caused by selecting the other page is not held
    // against the setters.
    const auto layouts = panel.layouts;

    panel.setHoldOptions (true, true, true);
    panel.setSustainPedal (true);
    panel.setKeepBassNote (true);
    EXPECT_EQ (panel.layouts, layouts);
    // Hold is now on, yet the switch stays hidden because its page is not the one showing.
    EXPECT_FALSE (panel.holdLabelOnlySwitch.isVisible());

    // Coming back shows the rows the switches ask for.
    panel.selectPage (OptionsPageId::detection);
    // Hold and label only were both set while the page was away, which gives four rows and no fade
    // row.
    EXPECT_EQ (page.rowTitles(), (juce::StringArray { "Sustain pedal", "Hold last chord", "Only hold the label",
                                                      "Keep bass note" }));
    // Neither the three setters nor the two page changes reported anything to the editor.
    EXPECT_TRUE (page.stub.calls.empty());
}
