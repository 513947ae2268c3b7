/*
 * Pins down the contract between the options panel and the editor that fills in its callbacks. A
 * stub editor takes the editor's place: it assigns the members, records each call as text and
 * gives answers that a test can set. The tests check the layout of the callback block, the
 * fallbacks for members left empty, the order of destruction and the way the panel follows a
 * device manager. Several depend on the order in which their locals are declared, since that
 * decides what outlives the panel.
 */
#include "OptionsPanelHarness.h"
#include "StubEditor.h"

#include "support/MouseEvents.h"

#include <set>

using namespace tonefold::test;

namespace
{
    /** Counts the page layouts, so tests can tell whether a change laid the page out again. */
    class CountingPanel final : public OptionsPanel
    {
    public:
        int layouts = 0;

    protected:
        void layoutPageContents (CardBuilder& builder) override
        {
            // Counts and then forwards to the real layout, so the panel otherwise behaves as
            // usual.
            ++layouts;
            OptionsPanel::layoutPageContents (builder);
        }
    };

    // Sends only the release, at (10, 10) in the switch's own coordinates, with no press before
    // it.
    void clickSwitch (ToggleSwitch& toggle)
    {
        toggle.mouseUp (mouseEventAt (toggle, 10.0f, 10.0f));
    }
}

TEST (OptionsContractTest, TheStubAssignsSixtySixMembersInDeclarationOrder)
{
    PanelSetUp<> setUp;
    StubEditor stub (setUp.panel);

    // Every member has the size of one std::function, so the block holds exactly 66 of them...
    EXPECT_EQ (sizeof (OptionsPanelCallbacks), 66 * sizeof (std::function<void()>));
    // An assertion, not an expectation, because the checks below index up to 65 and take the front
    // and back of the lists.
    ASSERT_EQ (stub.boundNames.size(), 66);

    // ...and the stub, which walks them in the order the editor's table lists them, met each one
    // once at rising offsets: the declaration follows the table and nothing is left unassigned.
    std::set<juce::String> names (stub.boundNames.begin(), stub.boundNames.end());
    // A set drops duplicates, so 66 names here means that no member was bound twice under the same
    // name.
    EXPECT_EQ (names.size(), 66u);
    EXPECT_TRUE (std::is_sorted (stub.boundOffsets.begin(), stub.boundOffsets.end()));
    // Offsets are in bytes from the start of the block: the first member sits at 0 and the last,
    // number 65 counting from 0, at 65 times the size of one std::function.
    EXPECT_EQ (stub.boundOffsets.front(), 0);
    EXPECT_EQ (stub.boundOffsets.back(), (std::ptrdiff_t) (65 * sizeof (std::function<void()>)));

    // Spot checks tie positions to names, so inserting, removing or moving a member ahead of one
    // of these shows up here.
    EXPECT_EQ (stub.boundNames[0], "onThemeModeChanged");
    EXPECT_EQ (stub.boundNames[30], "onSustainPedalChanged");
    EXPECT_EQ (stub.boundNames[40], "onFollowMidiFileTempoChanged");
    EXPECT_EQ (stub.boundNames[45], "getClipFilesForDrag");
    EXPECT_EQ (stub.boundNames[65], "onClose");
}

TEST (OptionsContractTest, TheStubRecordsEachCallWithItsArguments)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    StubEditor stub (panel);

    AccentPaint paint;
    paint.colour = 0xFF3DDC8Au;
    SavedGradient gradient { "g-1", "Dusk", {} };
    ChordDefinition definition;
    definition.id = "def-1";

    // The members are called directly, with no control involved, so this checks the recording
    // alone.
    panel.onSourceGainChanged (2, 0.5f);
    panel.onBackdropDimChanged (0.35f);
    panel.onAccentColourChanged (0xFFFF5B5Bu);
    panel.onSavedColoursChanged ({ 0xFF101010u, 0xFF202020u });
    panel.onAccentPaintChanged (paint, true);
    panel.onSavedGradientsChanged ({ gradient });
    panel.onChordDefinitionsChanged ({ definition });
    panel.onMidiInputSilencedChanged (juce::MidiDeviceInfo ("Keys", "hw:1"), true);
    panel.onMidiOutChanged ("");
    panel.onClipFilesDragged ({ juce::File ("/tmp/a.wav") });
    panel.onClose();

    // The format other tests compare against: the name, then the arguments in parentheses. Strings
    // are quoted, lists stand in brackets, colours become eight hex digits, and a gradient or
    // chord definition is reduced to its id.
    EXPECT_EQ (stub.texts(), (juce::StringArray {
                                 "onSourceGainChanged (2, 0.5)",
                                 "onBackdropDimChanged (0.35)",
                                 "onAccentColourChanged (\"FFFF5B5B\")",
                                 "onSavedColoursChanged ([\"FF101010\", \"FF202020\"])",
                                 "onAccentPaintChanged (\"FF3DDC8A\", true)",
                                 "onSavedGradientsChanged ([\"g-1\"])",
                                 "onChordDefinitionsChanged ([\"def-1\"])",
                                 "onMidiInputSilencedChanged ([\"Keys\", \"hw:1\"], true)",
                                 "onMidiOutChanged (\"\")",
                                 "onClipFilesDragged ([\"/tmp/a.wav\"])",
                                 "onClose ()" }));

    // Calls can also be looked up by name, with arguments kept as values; a name that was not
    // called gives an empty list.
    ASSERT_EQ (stub.callsTo ("onSourceGainChanged").size(), 1u);
    EXPECT_EQ ((int) stub.callsTo ("onSourceGainChanged")[0].arguments[0], 2);
    EXPECT_TRUE (stub.callsTo ("onReportBug").empty());

    // The queries answer what the stub is told and are recorded too.
    stub.clear();
    stub.listeningAnswer = false;
    stub.silencedAnswer = true;
    stub.clipFilesAnswer = { juce::File ("/tmp/clip.wav") };
    EXPECT_FALSE (panel.isMidiInputListening ("id", "Keys"));
    EXPECT_TRUE (panel.isMidiInputSilenced ("id", "Keys"));
    EXPECT_EQ (panel.getClipFilesForDrag(), stub.clipFilesAnswer);
    EXPECT_EQ (stub.texts(), (juce::StringArray { "isMidiInputListening (\"id\", \"Keys\")",
                                                  "isMidiInputSilenced (\"id\", \"Keys\")", "getClipFilesForDrag ()" }));
}

TEST (OptionsContractTest, TheCallbacksAreDestroyedAfterEveryControl)
{
    // Whatever a callback holds is released only once the panel's components are all gone.
    struct Witness
    {
        // A SafePointer turns null when its component is destroyed, so the destructor can tell
        // which of these are still alive.
        juce::Component::SafePointer<juce::Component> panel, content, doneButton, sustainSwitch;
        // Points to a flag outside the witness, which no longer exists when the result is read.
        bool* everythingGoneFirst = nullptr;

        // Runs when the callback holding the last reference is destroyed. The panel pointer is
        // null only once the panel's Component base is gone, so the callbacks have to be stored in
        // something destroyed even later.
        ~Witness()
        {
            *everythingGoneFirst = panel == nullptr && content == nullptr && doneButton == nullptr
                                   && sustainSwitch == nullptr;
        }
    };

    bool everythingGoneFirst = false;

    {
        auto panel = std::make_unique<OptionsPanel>();
        auto witness = std::make_shared<Witness>();
        witness->panel = panel.get();
        witness->content = &panel->content;
        witness->doneButton = &panel->doneButton;
        witness->sustainSwitch = &panel->sustainPedalSwitch;
        witness->everythingGoneFirst = &everythingGoneFirst;
        panel->onClose = [witness] {};
        // Leaves the copy captured by onClose as the only owner, so the witness dies together with
        // that member.
        witness.reset();
    }

    // The flag starts as false, so this also fails if the witness is never destroyed.
    EXPECT_TRUE (everythingGoneFirst);
}

TEST (OptionsContractTest, QueriesFallBackWhenTheEditorLeftThemEmpty)
{
    PanelSetUp<CountingPanel> setUp;
    auto& panel = setUp.panel;

    // Nothing assigned, no device manager.
    EXPECT_FALSE (panel.queryMidiInputListening ("hw:1", "Keys"));
    EXPECT_FALSE (panel.queryMidiInputSilenced ("hw:1", "Keys"));
    EXPECT_TRUE (panel.queryClipFilesForDrag().isEmpty());

    // With a device manager its enabled state stands in; it has enabled nothing here.
    juce::AudioDeviceManager manager;
    panel.setDeviceManager (&manager);
    EXPECT_EQ (panel.deviceManager, &manager);
    EXPECT_FALSE (panel.queryMidiInputListening ("hw:1", "Keys"));
    EXPECT_EQ (panel.queryMidiInputListening ("hw:1", "Keys"), manager.isMidiInputDeviceEnabled ("hw:1"));
    EXPECT_FALSE (panel.queryMidiInputSilenced ("hw:1", "Keys"));

    // Assigned members win over the fallbacks, device manager or not, and get both arguments.
    StubEditor stub (panel);
    // The stub answers true by default while the fallback gave false, so this value can only come
    // from the assigned member.
    EXPECT_TRUE (panel.queryMidiInputListening ("hw:1", "Keys"));
    stub.silencedAnswer = true;
    EXPECT_TRUE (panel.queryMidiInputSilenced ("hw:2", "Pads"));
    stub.clipFilesAnswer = { juce::File ("/tmp/T1.wav"), juce::File ("/tmp/T2.wav") };
    EXPECT_EQ (panel.queryClipFilesForDrag().size(), 2);
    // The exact texts show that the identifier is passed first and the name second.
    EXPECT_EQ (stub.texts(), (juce::StringArray { "isMidiInputListening (\"hw:1\", \"Keys\")",
                                                  "isMidiInputSilenced (\"hw:2\", \"Pads\")", "getClipFilesForDrag ()" }));

    // The manager is declared after the panel and so is destroyed before it; detaching here keeps
    // the panel from holding on to it. The assigned query goes on answering without a manager.
    panel.setDeviceManager (nullptr);
    EXPECT_TRUE (panel.queryMidiInputListening ("hw:1", "Keys"));
}

TEST (OptionsContractTest, ThePanelFollowsItsDeviceManagerUntilReplacedOrGone)
{
    // Declared outside the block, so both managers outlive the panel and can still broadcast after
    // it has gone.
    juce::AudioDeviceManager first, second;

    {
        PanelSetUp<CountingPanel> setUp;
        auto& panel = setUp.panel;
        StubEditor stub (panel);

        // The synchronous message reaches listeners before it returns, so the difference in the
        // count is the number of layouts this one message caused.
        const auto layoutsAfter = [&] (juce::AudioDeviceManager& manager)
        {
            const auto before = panel.layouts;
            manager.sendSynchronousChangeMessage();
            return panel.layouts - before;
        };

        panel.setDeviceManager (&first);
        // Asks only for some layout, so the panel is free to lay out more than once per message.
        EXPECT_GT (layoutsAfter (first), 0);
        EXPECT_EQ (layoutsAfter (second), 0);

        panel.setDeviceManager (&second);
        EXPECT_EQ (layoutsAfter (first), 0);
        EXPECT_GT (layoutsAfter (second), 0);

        // Setting the same one again lays the page out once more.
        const auto before = panel.layouts;
        panel.setDeviceManager (&second);
        EXPECT_GT (panel.layouts, before);
        // Setting the same manager again must not end the subscription.
        EXPECT_GT (layoutsAfter (second), 0);

        panel.setDeviceManager (nullptr);
        EXPECT_EQ (layoutsAfter (second), 0);

        // Leaves the panel attached on purpose, so that its destructor has a manager to detach
        // from.
        panel.setDeviceManager (&first);
        // Changing or following a manager neither notifies nor queries the editor.
        EXPECT_TRUE (stub.calls.empty());
    }

    // The panel stopped listening when it was destroyed.
    first.sendSynchronousChangeMessage();
    // There is no value to compare: a panel still registered would be called here after its
    // destruction.
    second.sendSynchronousChangeMessage();
}

TEST (OptionsContractTest, UnsetMembersAreSkippedWithoutACrash)
{
    // Declared before the panel, so that it outlives the panel that points to it.
    Metronome metronome;
    PanelSetUp<> setUp (820, 900);
    auto& panel = setUp.panel;
    panel.setMetronome (&metronome, true);

    // Every switch of both pages, by itself and through its row, with nothing assigned.
    for (auto page : { OptionsPageId::detection, OptionsPageId::metronome })
    {
        panel.selectPage (page);

        for (int round = 0; round < 2; ++round)
        {
            // Loops over a copy, so a click that rebuilds toggleRows cannot invalidate the
            // iteration. The row is pressed at its centre, in the content's coordinates.
            for (const auto& row : std::vector<ToggleRowHit> (panel.toggleRows))
                panel.content.mouseDown (mouseEventAt (panel.content, (float) row.bounds.getCentreX(),
                                                       (float) row.bounds.getCentreY()));
            // These are clicked directly, whichever of the two pages is selected.
            for (auto* toggle : { &panel.sustainPedalSwitch, &panel.holdLastChordSwitch, &panel.holdLabelOnlySwitch,
                                  &panel.fadeHeldNotesSwitch, &panel.keepBassNoteSwitch, &panel.followMidiFileSwitch })
                clickSwitch (*toggle);
        }
    }

    panel.cancelButton.triggerClick();
    panel.doneButton.triggerClick();
    panel.footerReportBugButton.triggerClick();
    panel.setUpdateState (true, false);
    panel.checkForUpdatesButton.triggerClick();
    // triggerClick() only posts a message, so the button handlers run here and not at the calls
    // above.
    deliverMessages();

    EXPECT_FALSE (panel.queryMidiInputListening ("x", "y"));
    // The text for a check in progress, set through setUpdateState, is still there after the click
    // that had no handler to call.
    EXPECT_EQ (panel.checkForUpdatesButton.getButtonText(), "Checking...");
}
