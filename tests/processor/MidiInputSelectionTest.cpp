/*
 * Checks how a MidiInputSelection decides which MIDI inputs play the instrument, which are merely
 * visualised and which stay closed, and how its menus pass choices on. The tests script fake
 * devices, run reconcileMidiInputs, which weighs the connected inputs against the preferences, and
 * compare log lines, device manager state and callbacks. A decided input is settled, and is not
 * decided afresh until it disappears, is forgotten, a long gap passes or the user changes it, so
 * the order of steps matters. The menu tests feed in result numbers or press keys in a shown menu,
 * and also cover pinning an audio output.
 */
#include "processor/MidiInputSelection.h"

#include "engine/SilentMidiInputs.h"
#include "processor/AudioOutputPin.h"
#include "processor/TonefoldProcessor.h"
#include "processor/StandaloneHooks.h"
#include "ui/MenuModel.h"

#include "support/FakeAudioDevices.h"
#include "support/FakeMidiInputDevices.h"
#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/OpenMenus.h"
#include "tests/instruments/FakeMidiOutputDevices.h"
#include "tests/processor/FakeStandaloneMidiDeviceManager.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
    // Built with fromUTF8 because a juce::String made from a plain char literal expects ASCII.
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** A processor, a selection on scripted MIDI inputs, outputs and device manager, and the log
        lines written since the last look. */
    struct Selection
    {
        // The selection owns the fakes it is given, but each fake shares its state with the test
        // through a shared_ptr, so a test can still plug devices in and out afterwards. Lines
        // logged while building are dropped, so the first takeLines shows the test's own steps.
        Selection()
        {
            auto devices = MidiInputSelection::Devices();
            devices.inputs = std::make_unique<FakeMidiInputDevices> (inputs);
            devices.outputs = std::make_unique<FakeMidiOutputDevices> (outputs);
            devices.deviceManager = std::make_unique<FakeStandaloneMidiDeviceManager> (dm);
            // Passed as a plain pointer: silent stays owned by this struct, so that the tests can
            // ask which inputs it has open.
            devices.silentInputs = &silent;
            selection = std::make_unique<MidiInputSelection> (processor, pin, std::move (devices));
            selection->onSourceStatusChanged = [this] { ++statusUpdates; };
            selection->onDeviceWatchReset = [this] { ++watchResets; };
            logged.clear();
        }

        /** The lines logged since the previous call. */
        juce::StringArray takeLines()
        {
            auto lines = logged.lines();
            logged.clear();
            return lines;
        }

        // Reads the file on disk and not the prefs in memory, to show that a change was saved; the
        // text is empty while no file exists.
        juce::String savedPrefsText() const   { return (folder / "prefs.xml").loadFileAsString(); }

        TempFolder folder;
        TonefoldProcessor processor { folder.get() };
        juce::AudioDeviceManager* audio = nullptr;   // the application's device manager; none in the plug-in
        // The lambda reads audio at each call, so a test can supply or remove the device manager
        // after the pin is built.
        AudioOutputPin pin { processor, { [this] { return audio; }, {} } };
        std::shared_ptr<FakeMidiInputLog> inputs = std::make_shared<FakeMidiInputLog>();
        std::shared_ptr<FakeMidiOutputLog> outputs = std::make_shared<FakeMidiOutputLog>();
        std::shared_ptr<FakeMidiDeviceManagerState> dm = std::make_shared<FakeMidiDeviceManagerState>();
        // Uses the same input log as the selection's own devices, so one plugIn is seen by both.
        // Members are initialised in declaration order, so this has to come after inputs.
        SilentMidiInputs silent { std::make_unique<FakeMidiInputDevices> (inputs) };
        LogCapture logged;
        // Declared after the objects it is given, so that it is destroyed before them.
        std::unique_ptr<MidiInputSelection> selection;
        // Count the two callbacks, whose lambdas capture this; the struct must therefore stay
        // where it was built.
        int statusUpdates = 0, watchResets = 0;
    };

    juce::MidiDeviceInfo info (const juce::String& name, const juce::String& identifier)   { return { name, identifier }; }
}

//==============================================================================
TEST (MidiInputSelectionTest, NewInputsAreEnabledOnceAndSettled)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.inputs->plugIn ("Pads", "p");

    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'Keystation'", "MIDI: enabled input 'Pads'" }));
    EXPECT_EQ (s.dm->enabled, (juce::StringArray { "k", "p" }));
    EXPECT_EQ (s.selection->getSettledMidiInputs(), (juce::StringArray { "k", "p" }));
    EXPECT_EQ (s.selection->getAutoEnabledMidiInputs(), (juce::StringArray { "k", "p" }));
    // Two inputs opened in one pass give a single update: the callback goes with the pass, not
    // with the input.
    EXPECT_EQ (s.statusUpdates, 1);
    EXPECT_TRUE (s.selection->isMidiInputListening (info ("Keystation", "k")));

    // Nothing new: the pass is quiet.
    s.selection->reconcileMidiInputs();
    EXPECT_TRUE (s.takeLines().isEmpty());
    EXPECT_EQ (s.statusUpdates, 1);
    // The list covers both passes, so a second pass that enabled the inputs again without logging
    // it would show here.
    EXPECT_EQ (s.dm->calls, (juce::StringArray { "enable k", "enable p" }));
}

TEST (MidiInputSelectionTest, ADefaultMidiOutputIsCleared)
{
    Selection s;
    s.dm->defaultOutput = "loopMIDI-1";

    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "MIDI: clearing a default MIDI output ('loopMIDI-1') -- Tonefold does not use one, and it forms a feedback loop through a loopback port" }));
    EXPECT_TRUE (s.dm->defaultOutput.isEmpty());

    // With the output already empty there is nothing to clear, so the line is not repeated at each
    // pass.
    s.selection->reconcileMidiInputs();
    EXPECT_TRUE (s.takeLines().isEmpty());
}

TEST (MidiInputSelectionTest, AUserDisabledInputStaysClosedWhenTheFrameworkReopensIt)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.selection->reconcileMidiInputs();
    s.takeLines();
    s.statusUpdates = 0;

    s.selection->setMidiInputEnabled ("k", false);
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: user disabled input 'k'" }));
    EXPECT_FALSE (s.dm->enabled.contains ("k"));
    ASSERT_EQ (s.processor.prefs.disabledMidiInputs.size(), 1);
    // The call was given the identifier alone; the saved entry also has the device's name, by
    // which an entry can match later.
    EXPECT_EQ (s.processor.prefs.disabledMidiInputs[0], info ("Keystation", "k"));
    EXPECT_TRUE (s.savedPrefsText().contains ("<disabledMidiInputs>"));
    // The two lists part here. The auto-enabled one holds inputs the pass opened and that are
    // still meant to be open; the settled one holds inputs already decided about. Disabling is a
    // decision, so the input leaves the first and stays in the second.
    EXPECT_TRUE (s.selection->getAutoEnabledMidiInputs().isEmpty());
    EXPECT_TRUE (s.selection->getSettledMidiInputs().contains ("k"));
    EXPECT_FALSE (s.selection->isMidiInputListening (info ("Keystation", "k")));
    EXPECT_EQ (s.statusUpdates, 1);

    // Plays the part of JUCE opening the device without the selection knowing. Being settled does
    // not exempt an input from the check against the disabled list.
    s.dm->reopenBehindTheProgramsBack ("k");
    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "MIDI: re-asserting user-disabled input 'k' -- JUCE re-opened it on a device-list change" }));
    EXPECT_FALSE (s.dm->enabled.contains ("k"));

    // Enabling takes it off the list and the same pass opens it.
    s.selection->setMidiInputEnabled ("k", true);
    // The pass runs inside the call, before the user's own line is logged, hence the order of the
    // two lines.
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'Keystation'", "MIDI: user enabled input 'k'" }));
    EXPECT_TRUE (s.dm->enabled.contains ("k"));
    EXPECT_TRUE (s.processor.prefs.disabledMidiInputs.isEmpty());
    // An empty list is left out of the saved file altogether.
    EXPECT_FALSE (s.savedPrefsText().contains ("disabledMidiInputs"));
    EXPECT_TRUE (s.selection->isMidiInputListening (info ("Keystation", "k")));

    // An empty identifier does nothing.
    s.selection->setMidiInputEnabled ({}, false);
    EXPECT_TRUE (s.takeLines().isEmpty());
}

TEST (MidiInputSelectionTest, ADisabledEntrySavedByNameMatchesTheDeviceUnderAnyIdentifier)
{
    Selection s;
    // The entry has no identifier, so the name decides, and the device matches although it reports
    // k2.
    s.processor.prefs.disabledMidiInputs.add (info ("Keystation", {}));
    s.inputs->plugIn ("Keystation", "k2");
    s.inputs->plugIn ("Other", "o");

    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'Other'" }));
    EXPECT_EQ (s.dm->enabled, (juce::StringArray { "o" }));
    // k2 is settled without having been opened: leaving a disabled input closed is a decision too.
    EXPECT_EQ (s.selection->getSettledMidiInputs(), (juce::StringArray { "k2", "o" }));
    EXPECT_FALSE (s.selection->isMidiInputListening (info ("Keystation", "k2")));
}

TEST (MidiInputSelectionTest, SilencingMovesAnInputToTheSilentInputsAndReleasesHeldNotes)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.inputs->plugIn ("Pads", "p");
    s.selection->reconcileMidiInputs();
    s.takeLines();
    s.statusUpdates = 0;
    // Cleared first, so that a true value below can come from the silencing alone.
    s.processor.releaseAllNotesRequest.store (false);

    s.selection->setMidiInputSilenced (info ("Keystation", "k"), true);
    // Silencing leaves the work to the ordinary pass, so the first line has the same wording as
    // for a device that JUCE opened again.
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "MIDI: re-asserting silenced input 'Keystation' out of the device manager -- JUCE re-opened it on a device-list change",
        "MIDI: 1 silenced input(s) open (visualised, never routed to the instrument)",
        "MIDI: 'Keystation' is now SILENT (visualised, not routed to the instrument)" }));
    EXPECT_TRUE (s.processor.releaseAllNotesRequest.load());
    EXPECT_FALSE (s.dm->enabled.contains ("k"));
    EXPECT_TRUE (s.silent.isOpen ("k"));
    EXPECT_TRUE (s.inputs->isRunning ("k"));
    EXPECT_EQ (s.processor.prefs.silentMidiInputs.size(), 1);
    EXPECT_TRUE (s.savedPrefsText().contains ("<silentMidiInputs>"));
    EXPECT_EQ (s.selection->getAutoEnabledMidiInputs(), (juce::StringArray { "p" }));
    EXPECT_TRUE (s.selection->isMidiInputListening (info ("Keystation", "k")));
    EXPECT_EQ (s.statusUpdates, 2);   // the pass opened a silent input, then the change itself

    // A silenced input the framework opens again goes back out of the device manager.
    s.dm->reopenBehindTheProgramsBack ("k");
    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "MIDI: re-asserting silenced input 'Keystation' out of the device manager -- JUCE re-opened it on a device-list change" }));
    EXPECT_TRUE (s.silent.isOpen ("k"));

    // Audible again: closed as a silent input and enabled as a new one; no notes are released.
    s.processor.releaseAllNotesRequest.store (false);
    s.selection->setMidiInputSilenced (info ("Keystation", "k"), false);
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "MIDI: enabled input 'Keystation'",
        "MIDI: 0 silenced input(s) open (visualised, never routed to the instrument)",
        "MIDI: 'Keystation' is now audible" }));
    EXPECT_FALSE (s.processor.releaseAllNotesRequest.load());
    EXPECT_FALSE (s.silent.isOpen ("k"));
    EXPECT_TRUE (s.dm->enabled.contains ("k"));
    EXPECT_TRUE (s.processor.prefs.silentMidiInputs.isEmpty());
}

TEST (MidiInputSelectionTest, ASilencedInputThatIsAlsoDisabledIsNotOpenedAtAll)
{
    Selection s;
    // With the same input on both lists the disabled list wins: the pass neither opens it as a
    // silent input nor enables it, and logs nothing.
    s.processor.prefs.silentMidiInputs.add (info ("Keystation", "k"));
    s.processor.prefs.disabledMidiInputs.add (info ("Keystation", "k"));
    s.inputs->plugIn ("Keystation", "k");

    s.selection->reconcileMidiInputs();
    EXPECT_TRUE (s.takeLines().isEmpty());
    EXPECT_FALSE (s.silent.isOpen ("k"));
    EXPECT_TRUE (s.dm->enabled.isEmpty());
    EXPECT_FALSE (s.selection->isMidiInputListening (info ("Keystation", "k")));
}

TEST (MidiInputSelectionTest, ThePortTheProgramTransmitsToIsNeverEnabled)
{
    Selection s;
    // The port shows up as an output and as an input under different identifiers, so the guard has
    // to go by name: hardwareMidiOutId leads to the output, and the output's name to the input.
    s.outputs->plugIn ("loopMIDI Port", "out-loop");
    s.processor.hardwareMidiOutId = "out-loop";
    s.inputs->plugIn ("loopMIDI Port", "in-loop");
    s.inputs->plugIn ("Keystation", "k");

    const juce::String guard ("MIDI: not auto-enabling 'loopMIDI Port' -- it is the port Tonefold transmits to (feedback loop guard)");

    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { guard, "MIDI: enabled input 'Keystation'" }));
    EXPECT_EQ (s.dm->enabled, (juce::StringArray { "k" }));

    // The refusal settles the input, so the guard line is not logged at each pass.
    s.selection->reconcileMidiInputs();
    EXPECT_TRUE (s.takeLines().isEmpty());

    // The user's enable only makes the pass refuse it again.
    s.selection->setMidiInputEnabled ("in-loop", true);
    EXPECT_EQ (s.takeLines(), (juce::StringArray { guard, "MIDI: user enabled input 'in-loop'" }));
    EXPECT_FALSE (s.dm->enabled.contains ("in-loop"));

    // Unplugged and back: refused again, once.
    s.inputs->unplug ("in-loop");
    s.selection->reconcileMidiInputs();
    s.inputs->plugIn ("loopMIDI Port", "in-loop");
    s.selection->reconcileMidiInputs();
    // Covers both passes since the last look. The pass without the port logs no release, since the
    // port had not been opened.
    EXPECT_EQ (s.takeLines(), (juce::StringArray { guard }));

    // Once the program sends elsewhere the port is an ordinary new input... after it comes back.
    s.processor.hardwareMidiOutId = "gone";
    s.inputs->unplug ("in-loop");
    s.selection->reconcileMidiInputs();
    s.inputs->plugIn ("loopMIDI Port", "in-loop");
    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'loopMIDI Port'" }));
}

TEST (MidiInputSelectionTest, AnInputThatFailsToOpenIsRetriedOnEveryPass)
{
    Selection s;
    s.dm->unopenable.add ("k");
    s.inputs->plugIn ("Keystation", "k");

    // A failed input is not settled, so each pass takes it up again, and each attempt gives a
    // status update: three passes, three updates.
    for (int pass = 0; pass < 3; ++pass)
    {
        s.selection->reconcileMidiInputs();
        EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: FAILED to open input 'Keystation' -- will retry" }));
        EXPECT_FALSE (s.selection->getSettledMidiInputs().contains ("k"));
    }

    EXPECT_EQ (s.statusUpdates, 3);
    EXPECT_TRUE (s.selection->getAutoEnabledMidiInputs().isEmpty());

    s.dm->unopenable.clear();
    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'Keystation'" }));
    EXPECT_TRUE (s.selection->getSettledMidiInputs().contains ("k"));
}

TEST (MidiInputSelectionTest, AnUnpluggedInputIsReleasedAndEnabledAgainWhenItReturns)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.selection->reconcileMidiInputs();
    s.takeLines();

    s.inputs->unplug ("k");
    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: input gone, released 'k'" }));
    EXPECT_TRUE (s.selection->getSettledMidiInputs().isEmpty());
    EXPECT_TRUE (s.selection->getAutoEnabledMidiInputs().isEmpty());
    // The release reaches the device manager too, so its enabled list does not keep a device that
    // has gone.
    EXPECT_EQ (s.dm->calls, (juce::StringArray { "enable k", "disable k" }));

    s.inputs->plugIn ("Keystation", "k");
    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'Keystation'" }));
    EXPECT_TRUE (s.dm->enabled.contains ("k"));
}

TEST (MidiInputSelectionTest, AfterALongGapNotesAreReleasedAndEveryInputIsDecidedAfresh)
{
    Selection s;
    s.processor.prefs.silentMidiInputs.add (info ("Pads", "p"));
    s.inputs->plugIn ("Keystation", "k");
    s.inputs->plugIn ("Pads", "p");
    s.selection->reconcileMidiInputs();
    ASSERT_TRUE (s.silent.isOpen ("p"));
    s.takeLines();
    s.processor.releaseAllNotesRequest.store (false);

    // The gap is given in milliseconds and logged in seconds with one decimal: 7000.0 becomes 7.0
    // s, and 12345.0 below becomes 12.3 s.
    s.selection->handleResumeAfterGap (7000.0);
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "Resumed after a 7.0 s gap (sleep or stall) -- releasing notes and re-reconciling devices" }));
    EXPECT_TRUE (s.processor.releaseAllNotesRequest.load());
    EXPECT_EQ (s.watchResets, 1);
    // Handling the gap forgets the decisions and closes the silent inputs, but does not run the
    // pass itself: Pads stays closed until the reconcile below. The auto-enabled list is kept, so
    // what the program had opened is still on record.
    EXPECT_TRUE (s.selection->getSettledMidiInputs().isEmpty());
    EXPECT_EQ (s.selection->getAutoEnabledMidiInputs(), (juce::StringArray { "k" }));
    EXPECT_EQ (s.silent.getNumOpenInputs(), 0);

    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "MIDI: enabled input 'Keystation'",
        "MIDI: 1 silenced input(s) open (visualised, never routed to the instrument)" }));
    EXPECT_TRUE (s.silent.isOpen ("p"));
    EXPECT_EQ (s.selection->getSettledMidiInputs(), (juce::StringArray { "k", "p" }));

    s.selection->handleResumeAfterGap (12345.0);
    EXPECT_EQ (s.takeLines(), (juce::StringArray {
        "Resumed after a 12.3 s gap (sleep or stall) -- releasing notes and re-reconciling devices" }));
}

TEST (MidiInputSelectionTest, InThePlugInOnlyTheSilenceListChanges)
{
    Selection s;
    // Stands for the plug-in, where there is no application device manager. Enabling or disabling
    // then has no effect and is not saved, while the silence list is still changed and saved,
    // although no silent input is opened.
    s.dm->exists = false;
    s.inputs->plugIn ("Keystation", "k");

    s.selection->reconcileMidiInputs();
    EXPECT_TRUE (s.takeLines().isEmpty());
    EXPECT_TRUE (s.selection->getSettledMidiInputs().isEmpty());
    EXPECT_FALSE (s.selection->isMidiInputListening (info ("Keystation", "k")));

    s.selection->setMidiInputEnabled ("k", false);
    EXPECT_TRUE (s.processor.prefs.disabledMidiInputs.isEmpty());
    EXPECT_TRUE (s.takeLines().isEmpty());

    s.selection->setMidiInputSilenced (info ("Keystation", "k"), true);
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: 'Keystation' is now SILENT (visualised, not routed to the instrument)" }));
    EXPECT_EQ (s.processor.prefs.silentMidiInputs.size(), 1);
    EXPECT_TRUE (s.savedPrefsText().contains ("<silentMidiInputs>"));
    EXPECT_FALSE (s.silent.isOpen ("k"));
    EXPECT_TRUE (s.dm->calls.isEmpty());
}

TEST (MidiInputSelectionTest, TheHookedDeviceManagerDoesNothingWithoutTheApplication)
{
    // Created while no hook is set and used again after one is: the object asks the hook at each
    // call instead of keeping a manager. Without a hook the setters do nothing and the getters
    // give false or an empty string.
    auto hooked = StandaloneMidiDeviceManager::createFromHook();
    ASSERT_EQ (standaloneDeviceManagerHook, nullptr);
    EXPECT_FALSE (hooked->exists());
    EXPECT_FALSE (hooked->isMidiInputDeviceEnabled ("k"));
    EXPECT_TRUE (hooked->getDefaultMidiOutputIdentifier().isEmpty());
    hooked->setMidiInputDeviceEnabled ("k", true);
    hooked->setDefaultMidiOutputDevice ("x");

    // With the application's manager: a device that is not there does not open.
    static juce::AudioDeviceManager* manager = nullptr;
    juce::AudioDeviceManager real;
    manager = &real;
    standaloneDeviceManagerHook = [] { return manager; };

    EXPECT_TRUE (hooked->exists());
    hooked->setMidiInputDeviceEnabled ("tonefold-test-no-such-input", true);
    EXPECT_FALSE (hooked->isMidiInputDeviceEnabled ("tonefold-test-no-such-input"));
    EXPECT_TRUE (hooked->getDefaultMidiOutputIdentifier().isEmpty());

    // The hook is global and real is about to be destroyed, so it is cleared here; the assertion
    // at the top of this test also relies on finding it null.
    standaloneDeviceManagerHook = nullptr;
    manager = nullptr;
}

//==============================================================================
TEST (MidiInputSelectionTest, TheInputsMenuShowsListeningSilenceAndWhatPlaysTheInstrument)
{
    Selection s;
    // One input in each state: Keystation listens and plays, Pads is silenced, Mixer is disabled.
    s.processor.prefs.silentMidiInputs.add (info ("Pads", "p"));
    s.processor.prefs.disabledMidiInputs.add (info ("Mixer", "m"));
    s.inputs->plugIn ("Keystation", "k");
    s.inputs->plugIn ("Pads", "p");
    s.inputs->plugIn ("Mixer", "m");
    s.selection->reconcileMidiInputs();

    const auto menu = s.selection->buildMidiInputsMenu (s.inputs->available);
    EXPECT_EQ (menu.getTexts(), (juce::StringArray { "Keystation", "Pads  " + dash + "  silent", "Mixer", "---", "Plays the instrument" }));

    struct Row
    {
        int id;
        bool enabled, ticked;
    };

    // Numbers from 100 toggle listening and numbers from 200 playing the instrument, each plus the
    // input's place in the list. Pads is silenced but open, so 101 is ticked and 201 is not; Mixer
    // is closed but not silenced, so 102 is unticked and 202 is ticked.
    for (const auto& row : { Row { 100, true, true }, Row { 101, true, true }, Row { 102, true, false },
                             Row { 200, true, true }, Row { 201, true, false }, Row { 202, true, true } })
    {
        SCOPED_TRACE (row.id);
        const auto* item = menu.findItem (row.id);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->enabled, row.enabled);
        EXPECT_EQ (item->ticked, row.ticked);
    }

    const auto* plays = menu.findItemByText ("Plays the instrument");
    ASSERT_NE (plays, nullptr);
    ASSERT_TRUE (plays->isSubMenu());
    ASSERT_EQ (plays->subItems.size(), 3u);
    // In the submenu the name has no silent suffix; there the tick tells the two states apart.
    EXPECT_EQ (plays->subItems[1].text, "Pads");
}

TEST (MidiInputSelectionTest, TheInputsMenuWithoutInputsAndInThePlugIn)
{
    Selection s;
    auto empty = s.selection->buildMidiInputsMenu ({});
    ASSERT_EQ (empty.size(), 1);
    // The notice is number 1, outside the ranges from 100 and 200 that stand for a choice.
    EXPECT_EQ (empty.getItems()[0].id, 1);
    EXPECT_EQ (empty.getItems()[0].text, "No MIDI inputs");
    EXPECT_FALSE (empty.getItems()[0].enabled);

    s.dm->exists = false;
    s.inputs->plugIn ("Keystation", "k");
    const auto plugIn = s.selection->buildMidiInputsMenu (s.inputs->available);
    // Without a device manager the names are still listed but cannot be chosen, and the separator
    // and the submenu are left out.
    EXPECT_EQ (plugIn.getTexts(), (juce::StringArray { "Keystation" }));
    EXPECT_FALSE (plugIn.getItems()[0].enabled);
    EXPECT_FALSE (plugIn.getItems()[0].ticked);

    EXPECT_EQ (s.selection->buildMidiInputsMenu ({}).getTexts(), (juce::StringArray { "No MIDI inputs" }));
}

TEST (MidiInputSelectionTest, InputsMenuResultsToggleAndIgnoreWhatIsOutOfRange)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.inputs->plugIn ("Pads", "p");
    s.selection->reconcileMidiInputs();

    // A menu's result arrives after the menu was built, so the capture ties the numbers to a
    // selection and a list of inputs. A copy has to act just like the capture it was made from.
    const MidiInputSelection::MidiInputMenuCapture capture (*s.selection, s.inputs->available);
    const auto copy = capture;
    s.takeLines();

    // With two inputs the numbers in use are 100, 101, 200 and 201. 102 and 202 are one past the
    // end, and 0 is what JUCE reports for a dismissed menu.
    for (int ignored : { 0, 1, 99, 102, 150, 199, 202, 300, -5 })
        capture.handleResult (ignored);

    EXPECT_TRUE (s.takeLines().isEmpty());

    // The action follows the state at the time of the call, so the same number turns the input off
    // and then on again.
    capture.handleResult (100);   // listening: turn it off
    EXPECT_FALSE (s.dm->enabled.contains ("k"));
    EXPECT_EQ (s.processor.prefs.disabledMidiInputs.size(), 1);
    copy.handleResult (100);      // and on again
    EXPECT_TRUE (s.dm->enabled.contains ("k"));
    EXPECT_TRUE (s.processor.prefs.disabledMidiInputs.isEmpty());

    capture.handleResult (201);   // plays the instrument: make it silent
    EXPECT_TRUE (s.silent.isOpen ("p"));
    capture.handleResult (201);   // and audible again
    EXPECT_FALSE (s.silent.isOpen ("p"));
    EXPECT_TRUE (s.dm->enabled.contains ("p"));

    // Once the selection is gone, a late result does nothing.
    s.selection.reset();
    s.takeLines();
    capture.handleResult (100);
    copy.handleResult (200);
    EXPECT_TRUE (s.takeLines().isEmpty());
    // The earlier steps left both lists empty, so an entry here could come only from a late
    // result.
    EXPECT_TRUE (s.processor.prefs.disabledMidiInputs.isEmpty());
    EXPECT_TRUE (s.processor.prefs.silentMidiInputs.isEmpty());
}

TEST (MidiInputSelectionTest, InThePlugInMenuResultsDoNothing)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.dm->exists = false;
    const MidiInputSelection::MidiInputMenuCapture capture (*s.selection, s.inputs->available);

    // Calling setMidiInputSilenced directly would save the choice even without a device manager; a
    // menu result stops before that.
    capture.handleResult (200);
    EXPECT_TRUE (s.processor.prefs.silentMidiInputs.isEmpty());
}

//==============================================================================
namespace
{
    /** An application's device manager with one driver and its outputs, the default output open. */
    struct AudioDevices
    {
        explicit AudioDevices (Selection& s, juce::StringArray outputs = { "Speakers", "Headphones", "USB Interface" })
        {
            auto fake = FakeAudioDeviceType::withOutputs ("ALSA", outputs);
            // Ownership moves on to the manager; the raw pointer is kept for scripting the driver
            // and is valid as long as the manager exists.
            type = fake.get();
            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.push_back (std::move (fake));
            manager = std::make_unique<FakeAudioDeviceManager> (std::move (types));
            // Asks for no input channels and two output channels, with no saved setup to restore.
            manager->initialise (0, 2, nullptr, false);
            // From here on the pin finds a device manager, as it would in the application.
            s.audio = manager.get();
        }

        FakeAudioDeviceType* type = nullptr;
        std::unique_ptr<FakeAudioDeviceManager> manager;
    };
}

TEST (MidiInputSelectionTest, TheAudioDeviceMenuOffersTheSystemDefaultAndEveryOutput)
{
    Selection s;
    AudioDevices devices (s);
    devices.type->defaultOutput = "Headphones";
    // Building the menu has to scan again, so that devices connected since the last scan are
    // offered.
    const auto scans = devices.type->scans;

    auto menu = s.selection->buildAudioDeviceMenu();
    EXPECT_GT (devices.type->scans, scans);
    EXPECT_EQ (menu.getTexts(), (juce::StringArray { "System default (Headphones)", "---", "Speakers", "Headphones", "USB Interface" }));

    struct Row
    {
        int id;
        bool ticked;
    };

    // 99 stands for following the system default and 100 onwards for the listed outputs. Without a
    // pin 99 is the ticked item; Headphones at 101 is not, although it is the current default.
    for (const auto& row : { Row { 99, true }, Row { 100, false }, Row { 101, false }, Row { 102, false } })
    {
        SCOPED_TRACE (row.id);
        ASSERT_NE (menu.findItem (row.id), nullptr);
        EXPECT_TRUE (menu.findItem (row.id)->enabled);
        EXPECT_EQ (menu.findItem (row.id)->ticked, row.ticked);
    }

    // With a pin, its device is ticked instead; a default the driver does not list has no name.
    s.processor.prefs.audioOutputDevicePin = "USB Interface";
    devices.type->defaultOutput = "Gone";
    menu = s.selection->buildAudioDeviceMenu();
    EXPECT_EQ (menu.getTexts()[0], "System default");
    EXPECT_FALSE (menu.findItem (99)->ticked);
    EXPECT_TRUE (menu.findItem (102)->ticked);
    EXPECT_FALSE (menu.findItem (100)->ticked);
}

TEST (MidiInputSelectionTest, TheAudioDeviceMenuInThePlugInAndWithoutADriver)
{
    Selection s;
    // No manager at all means the host is in charge and gives a disabled notice; a manager without
    // a driver gives an empty menu.
    const auto plugIn = s.selection->buildAudioDeviceMenu();
    ASSERT_EQ (plugIn.size(), 1);
    EXPECT_EQ (plugIn.getItems()[0].id, 1);
    EXPECT_EQ (plugIn.getItems()[0].text, "Audio device is managed by the host");
    EXPECT_FALSE (plugIn.getItems()[0].enabled);

    FakeAudioDeviceManager noDrivers ({});
    s.audio = &noDrivers;
    EXPECT_TRUE (s.selection->buildAudioDeviceMenu().isEmpty());
    // noDrivers is declared after s and so destroyed first; the pointer is cleared while it is
    // still valid.
    s.audio = nullptr;
}

TEST (MidiInputSelectionTest, AudioDeviceMenuResultsPinADeviceOrFollowTheDefault)
{
    Selection s;
    AudioDevices devices (s);
    // The default entry and the separator are left out, so place 0 in the list belongs to number
    // 100.
    const auto listed = MidiInputSelection::listedOutputNames (s.selection->buildAudioDeviceMenu());
    ASSERT_EQ (listed.size(), 3);
    const MidiInputSelection::AudioDeviceMenuCapture capture (*s.selection, listed);
    s.takeLines();

    capture.handleResult (102);
    EXPECT_EQ (s.processor.prefs.audioOutputDevicePin, "USB Interface");
    EXPECT_EQ (s.processor.prefs.audioOutputDeviceType, "ALSA");
    EXPECT_EQ (devices.manager->getCurrentAudioDevice()->getName(), "USB Interface");
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "Audio output: Speakers -> USB Interface (pinned, di=-1, 3 outputs)" }));

    // 98 and 103 lie just outside the numbers in use, which are 99 for the default and 100 to 102
    // for the three outputs.
    for (int ignored : { 0, 1, 98, 103, 250 })
        capture.handleResult (ignored);

    EXPECT_EQ (s.processor.prefs.audioOutputDevicePin, "USB Interface");
    EXPECT_TRUE (s.takeLines().isEmpty());

    capture.handleResult (99);
    EXPECT_TRUE (s.processor.prefs.audioOutputDevicePin.isEmpty());
    EXPECT_EQ (devices.manager->getCurrentAudioDevice()->getName(), "Speakers");

    // The list changed while the menu was open: the item pins the device it showed.
    devices.type->connectedOutputs = { "Headphones", "USB Interface" };
    devices.type->noticeDeviceChanges();
    capture.handleResult (100);
    EXPECT_EQ (s.processor.prefs.audioOutputDevicePin, listed[0]);

    // After the selection is gone nothing happens.
    s.selection.reset();
    // 99 would clear the pin if it still reached the selection.
    capture.handleResult (99);
    EXPECT_EQ (s.processor.prefs.audioOutputDevicePin, listed[0]);
    s.audio = nullptr;
}

//==============================================================================
namespace
{
    /** A button-sized window the menus open from, in front so that its menus stay open. */
    struct Anchor
    {
        Anchor()
        {
            component.setBounds (100, 100, 80, 24);
            component.addToDesktop (0);
            component.setVisible (true);
            component.toFront (true);
            runMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 5000);
        }

        ~Anchor()
        {
            // The menus are closed, and the messages this causes are delivered, while the
            // component they opened from still exists; members are destroyed after this body has
            // run.
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        juce::Component component;
    };

    using tonefold::test::openMenuWindow;
    using tonefold::test::pressKeys;
}

TEST (MidiInputSelectionTest, AChoiceInTheShownInputsMenuReachesTheSelection)
{
    Selection s;
    s.inputs->plugIn ("Keystation", "k");
    s.selection->reconcileMidiInputs();
    Anchor anchor;

    // Dismissed: nothing changes.
    s.selection->showMidiInputsMenu (anchor.component);
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    juce::PopupMenu::dismissAllActiveMenus();
    // Gives a result time to arrive; a check made at once would pass whatever the dismissal did.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (s.dm->enabled.contains ("k"));

    // The first item, ticked while it listens: choosing it turns listening off.
    s.selection->showMidiInputsMenu (anchor.component);
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    // Down moves to the first item and return chooses it. The result comes through the message
    // loop, so the test waits for its effect instead of checking at once.
    pressKeys (*openMenuWindow(), { juce::KeyPress::downKey, juce::KeyPress::returnKey });
    ASSERT_TRUE (runMessagesUntil ([&] { return ! s.dm->enabled.contains ("k"); }, 5000));
    EXPECT_EQ (s.processor.prefs.disabledMidiInputs.size(), 1);
}

TEST (MidiInputSelectionTest, AChoiceInTheShownAudioDeviceMenuPinsThatDevice)
{
    Selection s;
    AudioDevices devices (s);
    Anchor anchor;

    // System default, then (past the separator) Speakers, then Headphones.
    s.selection->showAudioDeviceMenu (anchor.component);
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    pressKeys (*openMenuWindow(), { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey,
                                    juce::KeyPress::returnKey });
    ASSERT_TRUE (runMessagesUntil ([&] { return s.processor.prefs.audioOutputDevicePin.isNotEmpty(); }, 5000));
    EXPECT_EQ (s.processor.prefs.audioOutputDevicePin, "Headphones");
    EXPECT_EQ (devices.manager->getCurrentAudioDevice()->getName(), "Headphones");
    s.audio = nullptr;
}

//==============================================================================
TEST (MidiInputSelectionTest, AChosenMidiOutputIsStoredWithTheNameOfItsLastListedPort)
{
    struct Case { const char* identifier; const char* name; };

    // An identifier that no output reports is stored as it is, with an empty name, and an empty
    // identifier empties both fields; in each case the values set beforehand are replaced.
    const Case cases[] = {
        { "out-b", "Second Name" },   // two ports report this identifier: the last one names it
        { "out-a", "Synth A" },
        { "nobody", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        Selection s;
        s.outputs->plugIn ("Synth A", "out-a");
        s.outputs->plugIn ("First Name", "out-b");
        s.outputs->plugIn ("Second Name", "out-b");
        s.processor.hardwareMidiOutId = "before";
        s.processor.hardwareMidiOutName = "Before";
        // Taken before the call, so that any write to the prefs file would show as a difference.
        const auto prefsBefore = s.savedPrefsText();

        s.selection->setMidiOutput (c.identifier);
        EXPECT_EQ (s.processor.hardwareMidiOutId.get(), c.identifier);
        EXPECT_EQ (s.processor.hardwareMidiOutName.get(), c.name);
        EXPECT_EQ (s.savedPrefsText(), prefsBefore) << "the choice travels in the processor state";
    }
}

TEST (MidiInputSelectionTest, ForgettingThePortSentToLetsThePassConsiderItAgain)
{
    Selection s;
    s.outputs->plugIn ("loopMIDI Port", "out-loop");
    s.processor.hardwareMidiOutId = "out-loop";
    s.inputs->plugIn ("loopMIDI Port", "in-loop");
    s.inputs->plugIn ("Keystation", "k");

    s.selection->reconcileMidiInputs();
    // The refused port is settled, so a later pass would not take it up again by itself.
    ASSERT_TRUE (s.selection->getSettledMidiInputs().contains ("in-loop"));
    ASSERT_FALSE (s.dm->enabled.contains ("in-loop"));

    // An empty name, or one no input carries, forgets nothing.
    s.selection->forgetMidiInputsNamed ({});
    s.selection->forgetMidiInputsNamed ("Other Port");
    EXPECT_EQ (s.selection->getSettledMidiInputs(), (juce::StringArray { "in-loop", "k" }));

    // The program now sends elsewhere: the same-named input is decided afresh, and enabled.
    s.processor.hardwareMidiOutId = juce::String();
    // Has the effect of unplugging and reconnecting the port, but the input stays connected
    // throughout.
    s.selection->forgetMidiInputsNamed ("loopMIDI Port");
    EXPECT_EQ (s.selection->getSettledMidiInputs(), (juce::StringArray { "k" }));
    s.takeLines();

    s.selection->reconcileMidiInputs();
    EXPECT_EQ (s.takeLines(), (juce::StringArray { "MIDI: enabled input 'loopMIDI Port'" }));
    EXPECT_TRUE (s.dm->enabled.contains ("in-loop"));
}
