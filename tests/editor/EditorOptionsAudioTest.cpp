/*
 * Calls the audio and MIDI callbacks that the editor puts on its options panel, and follows each
 * change to where it is kept. Source settings go to the processor's source bus and into a layout
 * save that waits 500 ms; MIDI input choices, the output device and the driver go to the
 * preferences file; the sustain, tempo, input device and MIDI output settings go only into the
 * processor state. Each test builds its own rig, fires a callback as a row of the panel would, and
 * then checks both the place that must change and the places that must not.
 */
#include "editor/EditorHarness.h"

#include "processor/StandaloneHooks.h"
#include "processor/TonefoldPrefs.h"
#include "support/FakeAudioDevices.h"
#include "support/LogCapture.h"
#include "support/RepaintCounter.h"
#include "support/StringArrayPrinter.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** An editor on a plug-in or an application processor (which writes the sources into its layouts)
    whose millisecond counter moves only when the test says. */
struct AudioOptionsRig
{
    // Opening the editor can itself arm a save, mark the preset or write preferences. The body
    // therefore clears the first two after opening and reads the preferences text last, so what a
    // test sees afterwards comes from the callback it fired.
    explicit AudioOptionsRig (bool standalone = false)
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        harness.skipFactoryLayouts();
        harness.openEditor (time.clocks());
        editor().pendingLayoutSaveAt = 0;
        editor().markLayoutDirty (false);
        prefsBefore = prefsText();
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }
    OptionsPanel& panel()                       { return harness.editor->optionsPanel; }

    juce::String prefsText() const              { return harness.file ("prefs.xml").loadFileAsString(); }
    bool prefsUnchanged() const                 { return prefsText() == prefsBefore; }
    bool dirtyMarker() const                    { return harness.file ("active-preset-dirty").existsAsFile(); }
    // True only while the clock still stands where the last change happened. A change at 1000 arms
    // 1500, and once the test moves the clock to 1001 this compares with 1501 and is false, so ask
    // before advancing time.
    bool deferredSaveArmed() const              { return harness.editor->pendingLayoutSaveAt == time.now + 500; }

    /** The frame tick that performs the deferred save, and the "Audio" element it wrote. */
    std::unique_ptr<juce::XmlElement> savedAudio()
    {
        // Lands exactly on the deadline, which is enough for the tick to save. The clock has moved
        // after this, so deferredSaveArmed() has to be checked before savedAudio() is called.
        time.now += 500;
        editor().timerCallback();
        auto layout = juce::parseXML (harness.file ("layout.xml"));

        // A null result covers a layout that is absent, one that does not parse and one without
        // the element. Callers assert on it before they read an attribute.
        if (layout == nullptr || layout->getChildByName ("Audio") == nullptr)
            return nullptr;

        // The child belongs to the parsed document, which is destroyed on return, so the caller
        // gets a copy of its own.
        return std::make_unique<juce::XmlElement> (*layout->getChildByName ("Audio"));
    }

    // Declared before the harness because the editor runs on clocks taken from it. Members are
    // destroyed in reverse order, so the counter outlives the editor that reads it.
    ManualMillisecondCounter time;
    EditorHarness harness;
    juce::String prefsBefore;
};

// Loads the file again at every call, so a check made through this sees what was really written
// and not the preferences the processor holds in memory.
TonefoldPrefs prefsOnDisk (const TonefoldProcessor& p)
{
    TonefoldPrefs prefs;
    prefs.load (p.prefsFile());
    return prefs;
}
} // namespace

//==============================================================================
TEST (EditorOptionsAudioTest, EveryAudioCallbackIsAssigned)
{
    AudioOptionsRig rig;
    auto& panel = rig.panel();

    // Calling an empty std::function throws, and the tests below call the panel's members without
    // looking first. A callback the editor forgot to assign is named here and does not surface as
    // an exception elsewhere.
    EXPECT_NE (panel.onMidiInputEnabledChanged, nullptr);
    EXPECT_NE (panel.isMidiInputListening, nullptr);
    EXPECT_NE (panel.isMidiInputSilenced, nullptr);
    EXPECT_NE (panel.onMidiInputSilencedChanged, nullptr);
    EXPECT_NE (panel.onMidiOutChanged, nullptr);
    EXPECT_NE (panel.onSourceEnabledChanged, nullptr);
    EXPECT_NE (panel.onSourceGainChanged, nullptr);
    EXPECT_NE (panel.onSourceTracksChanged, nullptr);
    EXPECT_NE (panel.onSourceMonoChanged, nullptr);
    EXPECT_NE (panel.onInputDeviceChanged, nullptr);
    EXPECT_NE (panel.onOutputDeviceChanged, nullptr);
    EXPECT_NE (panel.onAudioDriverChanged, nullptr);
    EXPECT_NE (panel.onSustainPedalChanged, nullptr);
    EXPECT_NE (panel.onFollowMidiFileTempoChanged, nullptr);
}

TEST (EditorOptionsAudioTest, SourceRowsChangeTheBusAndArmOneDeferredLayoutSave)
{
    struct Case
    {
        const char* name;
        std::function<void (OptionsPanel&)> fire;
        // Asked directly after the callback, before any tick, so the processor has to hold the new
        // value at once and not only when the layout is saved.
        std::function<bool (const TonefoldProcessor&)> stored;
        const char* attribute;   // in the saved "Audio" element; null: nothing to read there
        const char* value;
    };

    // Slots 0, 1 and 2 are the app, the desktop and the input. Rows with slots 5, 8, -1 and 12
    // must leave the bus alone, which shows as the app slot keeping gain 1 and mask 1, yet they
    // still arm a save. Track masks hold one bit per track and keep the low four: 0x1F is 11111 in
    // binary and is stored as 1111, or 15, while 6 is 110, the second and third track. Mono
    // belongs to the input alone, so the app row cannot switch it off.
    const Case cases[] = {
        { "app off", [] (OptionsPanel& o) { o.onSourceEnabledChanged (0, false); },
          [] (const TonefoldProcessor& p) { return ! p.sourceBus.isEnabled (SourceBus::appSlot); }, "appOn", "0" },
        { "unknown source on", [] (OptionsPanel& o) { o.onSourceEnabledChanged (5, true); },
          [] (const TonefoldProcessor& p) { return ! p.sourceBus.isEnabled (5); }, nullptr, nullptr },
        { "desktop off", [] (OptionsPanel& o) { o.onSourceEnabledChanged (1, false); },
          [] (const TonefoldProcessor& p) { return ! p.isDesktopCaptureEnabled(); }, "desktopOn", "0" },
        { "input off", [] (OptionsPanel& o) { o.onSourceEnabledChanged (2, false); },
          [] (const TonefoldProcessor& p) { return ! p.inputTap.isOpen(); }, "inputOn", "0" },
        { "app gain", [] (OptionsPanel& o) { o.onSourceGainChanged (0, 0.5f); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getGain (SourceBus::appSlot) == 0.5f; }, "appGain", "0.5" },
        { "input gain", [] (OptionsPanel& o) { o.onSourceGainChanged (2, 1.75f); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getGain (SourceBus::inputSlot) == 1.75f; }, "inputGain", "1.75" },
        { "gain of slot 8", [] (OptionsPanel& o) { o.onSourceGainChanged (8, 0.1f); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getGain (SourceBus::appSlot) == 1.0f; }, "appGain", "1" },
        { "gain of slot -1", [] (OptionsPanel& o) { o.onSourceGainChanged (-1, 0.1f); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getGain (SourceBus::appSlot) == 1.0f; }, nullptr, nullptr },
        { "desktop tracks 0x1F", [] (OptionsPanel& o) { o.onSourceTracksChanged (1, 0x1F); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getTrackMask (SourceBus::desktopSlot) == 0xF; }, "desktopTracks", "15" },
        { "app tracks 2 and 3", [] (OptionsPanel& o) { o.onSourceTracksChanged (0, 6); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getTrackMask (SourceBus::appSlot) == 6; }, "appTracks", "6" },
        { "tracks of slot 12", [] (OptionsPanel& o) { o.onSourceTracksChanged (12, 3); },
          [] (const TonefoldProcessor& p) { return p.sourceBus.getTrackMask (SourceBus::appSlot) == 1; }, "appTracks", "1" },
        { "mono on the app row", [] (OptionsPanel& o) { o.onSourceMonoChanged (0, false); },
          [] (const TonefoldProcessor& p) { return p.inputMono && p.inputTap.isMono(); }, "inputMono", "1" },
        { "input stereo", [] (OptionsPanel& o) { o.onSourceMonoChanged (2, false); },
          [] (const TonefoldProcessor& p) { return ! p.inputMono && ! p.inputTap.isMono(); }, "inputMono", "0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built anew for each row, so no row inherits a gain, a mask or an armed save from the one
        // before.
        AudioOptionsRig rig (true);
        // Mono is set in the processor and in the tap before the callback. The stereo row then has
        // something to change in both, and the row that sends mono for the app slot can show that
        // both stay as they were.
        rig.processor().inputMono = true;
        rig.processor().inputTap.setMono (true);

        c.fire (rig.panel());
        EXPECT_TRUE (c.stored (rig.processor()));
        EXPECT_TRUE (rig.deferredSaveArmed());
        EXPECT_FALSE (rig.editor().activePresetDirty) << "a source setting does not mark the preset changed";
        EXPECT_FALSE (rig.dirtyMarker());
        EXPECT_TRUE (rig.prefsUnchanged());

        const auto audio = rig.savedAudio();
        ASSERT_NE (audio, nullptr);
        // Zero stands for no save waiting. The tick has to clear the deadline, or later ticks
        // would find it passed and save again.
        EXPECT_EQ (rig.editor().pendingLayoutSaveAt, 0u);

        if (c.attribute != nullptr)
        {
            // Compared as text, so the written form counts too: a gain of 1.0f has to appear as
            // "1" and a switched-off flag as "0".
            EXPECT_EQ (audio->getStringAttribute (c.attribute), c.value);
        }
    }
}

// With the first change at time T the save is due at T + 500. The second change, at T + 400, moves
// it to T + 900. The tick at T + 899 is well past the first deadline and must still write nothing;
// the one at T + 900 writes the later gain.
TEST (EditorOptionsAudioTest, RepeatedSourceChangesMoveTheOneDeferredSave)
{
    AudioOptionsRig rig (true);
    const auto layout = rig.harness.file ("layout.xml");
    // Removed so that the file's mere existence tells whether a tick has saved.
    layout.deleteFile();

    rig.panel().onSourceGainChanged (0, 0.25f);
    rig.time.now += 400;
    rig.panel().onSourceGainChanged (0, 0.75f);
    EXPECT_TRUE (rig.deferredSaveArmed());

    rig.time.now += 499;
    rig.editor().timerCallback();
    EXPECT_FALSE (layout.existsAsFile());

    rig.time.now += 1;
    rig.editor().timerCallback();
    ASSERT_TRUE (layout.existsAsFile());
    EXPECT_TRUE (layout.loadFileAsString().contains ("appGain=\"0.75\""));
}

TEST (EditorOptionsAudioTest, SourceSettingsComeBackWithTheWorkingLayout)
{
    AudioOptionsRig rig (true);
    auto& panel = rig.panel();
    // Each value differs from what a fresh processor would show, so a setting that was not read
    // back cannot pass. The mask 0x15 is 10101 in binary; only its low four bits are kept, which
    // is why 0x5 is expected at the end.
    panel.onSourceGainChanged (1, 0.3f);
    panel.onSourceTracksChanged (2, 0x15);
    panel.onSourceMonoChanged (2, false);
    panel.onSourceEnabledChanged (0, false);
    ASSERT_NE (rig.savedAudio(), nullptr);

    // Another processor and editor on the same folder read the working layout.
    rig.harness.closeEditor();
    // An editor must be gone before its processor is destroyed, hence the order. The panel
    // reference taken above belonged to that editor and must not be used from here on.
    rig.harness.processor.reset();
    // JUCE keeps this type in a static that the next processor reads when it is constructed. It is
    // set just before and put back just after, so that processors made later do not turn into
    // applications by accident.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    rig.harness.processor = std::make_unique<TonefoldProcessor> (rig.harness.folder.get());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    rig.harness.openEditor();

    const auto& p = *rig.harness.processor;
    // The gain has been through text in the layout file, so it is compared with a tolerance and
    // not bit for bit.
    EXPECT_FLOAT_EQ (p.sourceBus.getGain (SourceBus::desktopSlot), 0.3f);
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::inputSlot), 0x5);
    EXPECT_FALSE (p.inputMono);
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::appSlot));
}

TEST (EditorOptionsAudioTest, TracksAreNotReroutedWhileATakeRunsButTheSummaryAndSaveStill)
{
    AudioOptionsRig rig;
    auto& p = rig.processor();
    p.recorder.setOutputFolder (rig.harness.folder.get().getChildFile ("recordings"));
    // The masks 1, 0 and 2 together use bits 0 and 1, which are the same tracks, 0 and 1, that the
    // take below is started with.
    p.sourceBus.setTrackMask (SourceBus::appSlot, 1);
    p.sourceBus.setTrackMask (SourceBus::desktopSlot, 0);
    p.sourceBus.setTrackMask (SourceBus::inputSlot, 2);
    p.updateRecordTracks();
    ASSERT_TRUE (p.recorder.startTake (48000.0, { 0, 1 }, 2));

    // Empties the summary by hand. If the callback did not refresh it, the list would still be
    // empty and the check for tracks 0 and 1 would fail.
    rig.panel().setRecordTrackSummary ({});
    rig.panel().onSourceTracksChanged (0, 0xC);
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::appSlot), 1) << "a running take keeps its routing";
    EXPECT_EQ (rig.panel().recordTracks, (juce::Array<int> { 0, 1 })) << "the summary shows the routing in force";
    EXPECT_TRUE (rig.deferredSaveArmed());

    p.stopAudioTake();

    // Between takes the same change is stored, and the summary follows it.
    rig.panel().onSourceTracksChanged (0, 0xC);
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::appSlot), 0xC);
    // The app mask 0xC gives tracks 2 and 3, the input's mask 2 adds track 1 and the desktop adds
    // none, so the union is tracks 1, 2 and 3 and the count is 3.
    EXPECT_EQ (rig.panel().recordTracks, (juce::Array<int> { 1, 2, 3 }));
    EXPECT_EQ (p.recordTrackCount, 3);
}

//==============================================================================
TEST (EditorOptionsAudioTest, ProcessorStateSettingsTravelInTheStateOnly)
{
    struct Case
    {
        const char* name;
        std::function<void (OptionsPanel&)> fire;
        // Used twice for each row, on the processor that was changed and on a second one made from
        // it, so it may look only at what the state carries.
        std::function<bool (const TonefoldProcessor&)> stored;
    };

    // The last two rows show that the identifier and the name of a MIDI output change together. An
    // identifier that no present device has is kept as chosen, but there is no name to go with it,
    // and the old name must not stay beside it.
    const Case cases[] = {
        { "sustain on", [] (OptionsPanel& o) { o.onSustainPedalChanged (true); },
          [] (const TonefoldProcessor& p) { return p.sustainEnabled.load(); } },
        { "follow the MIDI file's tempo off", [] (OptionsPanel& o) { o.onFollowMidiFileTempoChanged (false); },
          [] (const TonefoldProcessor& p) { return ! p.playerSyncMetronomeTempo.load(); } },
        { "input device", [] (OptionsPanel& o) { o.onInputDeviceChanged ("USB Mic"); },
          [] (const TonefoldProcessor& p) { return p.inputDevice.get() == "USB Mic"; } },
        { "no MIDI output", [] (OptionsPanel& o) { o.onMidiOutChanged ({}); },
          [] (const TonefoldProcessor& p) { return p.hardwareMidiOutId.get().isEmpty() && p.hardwareMidiOutName.get().isEmpty(); } },
        { "a MIDI output nobody carries", [] (OptionsPanel& o) { o.onMidiOutChanged ("gone-port"); },
          [] (const TonefoldProcessor& p) { return p.hardwareMidiOutId.get() == "gone-port" && p.hardwareMidiOutName.get().isEmpty(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioOptionsRig rig;
        // Old values are planted so that the MIDI output rows prove a replacement. With both
        // fields empty from the start, the row for no output would pass even if the callback did
        // nothing.
        rig.processor().hardwareMidiOutId = "old-port";
        rig.processor().hardwareMidiOutName = "Old Port";

        c.fire (rig.panel());
        EXPECT_TRUE (c.stored (rig.processor()));
        EXPECT_TRUE (rig.prefsUnchanged());
        // Unlike the source rows, these settings arm no layout save at all: neither the layout,
        // the preset nor the preferences take part in keeping them.
        EXPECT_EQ (rig.editor().pendingLayoutSaveAt, 0u);
        EXPECT_FALSE (rig.editor().activePresetDirty);
        EXPECT_FALSE (rig.dirtyMarker());

        Reloaded copy (rig.processor());
        EXPECT_TRUE (c.stored (copy.processor));
    }
}

TEST (EditorOptionsAudioTest, ChoosingNoMidiOutputLeavesNoPortOpen)
{
    AudioOptionsRig rig;
    rig.panel().onMidiOutChanged ({});
    EXPECT_FALSE (rig.processor().hardwareMidiOut.isOpen());
    EXPECT_TRUE (rig.processor().hardwareMidiOut.getDeviceName().isEmpty());
}

TEST (EditorOptionsAudioTest, AnInputDeviceChosenWhileTheInputIsClosedIsOnlyStored)
{
    AudioOptionsRig rig (true);
    // The point is that choosing a device does not open it, so the test stops here if the input is
    // open already.
    ASSERT_FALSE (rig.processor().inputTap.isOpen());

    rig.panel().onInputDeviceChanged ("Line In");
    EXPECT_EQ (rig.processor().inputDevice.get(), "Line In");
    EXPECT_FALSE (rig.processor().inputTap.isOpen());
    EXPECT_FALSE (rig.processor().sourceBus.isEnabled (SourceBus::inputSlot));
}

TEST (EditorOptionsAudioTest, TheSustainPedalDrivesTheStatusBarToggleOnlyOnAChange)
{
    AudioOptionsRig rig;
    auto& e = rig.editor();
    auto& toggle = e.statusBar.getSustainButton();
    // take() returns the repaints since the previous take and starts again from zero, so each step
    // below judges only the repaints it caused itself.
    auto& toggleRepaints = RepaintCounter::installOn (toggle);
    auto& canvasRepaints = RepaintCounter::installOn (*e.canvas);
    // The first call has to be a real change from off to on; the repeat further down then sends
    // the value that is already there.
    ASSERT_FALSE (e.statusBar.isSustainOn());

    rig.panel().onSustainPedalChanged (true);
    EXPECT_TRUE (rig.processor().sustainEnabled.load());
    EXPECT_TRUE (e.statusBar.isSustainOn());
    EXPECT_EQ (toggle.getStyle(), IconTextButton::accentOutline);
    EXPECT_GT (toggleRepaints.take(), 0);
    EXPECT_GT (canvasRepaints.take(), 0);

    // The value the bar already shows: the canvas repaints, the toggle is left alone.
    rig.panel().onSustainPedalChanged (true);
    EXPECT_EQ (toggleRepaints.take(), 0);
    EXPECT_GT (canvasRepaints.take(), 0);

    rig.panel().onSustainPedalChanged (false);
    EXPECT_FALSE (rig.processor().sustainEnabled.load());
    EXPECT_FALSE (e.statusBar.isSustainOn());
    EXPECT_EQ (toggle.getStyle(), IconTextButton::field);
    EXPECT_GT (toggleRepaints.take(), 0);
}

//==============================================================================
TEST (EditorOptionsAudioTest, SilencedMeansListedByIdentifierOrByNameWhenNoDeviceCarriesIt)
{
    AudioOptionsRig rig;
    auto& prefs = rig.processor().prefs;
    prefs.silentMidiInputs.add (juce::MidiDeviceInfo ("Ghost Keys", "unplugged-id"));
    prefs.silentMidiInputs.add (juce::MidiDeviceInfo ("Pads", "pads-id"));

    struct Case { const char* identifier; const char* name; bool silenced; };

    // The identifier decides first: "pads-id" is silenced even under another name. The name counts
    // when the listed identifier belongs to no present device, so "Ghost Keys" matches under
    // "new-id" because "unplugged-id" is not there. An empty pair matches nothing.
    const Case cases[] = {
        { "unplugged-id", "Ghost Keys", true },
        { "new-id", "Ghost Keys", true },      // listed by name only: no present device has its identifier
        { "pads-id", "Renamed", true },
        { "other-id", "Keystation", false },
        { "", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.identifier) + " / " + c.name);
        EXPECT_EQ (rig.panel().isMidiInputSilenced (c.identifier, c.name), c.silenced);
        // The panel's own query has to give the same answer as the callback behind it.
        EXPECT_EQ (rig.panel().queryMidiInputSilenced (c.identifier, c.name), c.silenced);
    }
}

TEST (EditorOptionsAudioTest, SilencingAnInputIsSavedInThePreferencesAndReleasesNotes)
{
    AudioOptionsRig rig;
    auto& p = rig.processor();
    const juce::MidiDeviceInfo keys ("Keystation", "keys-id");
    LogCapture lines;

    rig.panel().onMidiInputSilencedChanged (keys, true);
    EXPECT_TRUE (p.isMidiInputSilent ("keys-id", "Keystation"));
    EXPECT_TRUE (rig.panel().isMidiInputSilenced ("keys-id", "Keystation"));
    EXPECT_TRUE (p.releaseAllNotesRequest.load()) << "notes that sounded through it would hang";
    EXPECT_TRUE (lines.contains ("MIDI: 'Keystation' is now SILENT (visualised, not routed to the instrument)"));
    ASSERT_EQ (prefsOnDisk (p).silentMidiInputs.size(), 1);
    // Equality of two device infos covers the name and the identifier, so both have to survive the
    // trip through the file.
    EXPECT_EQ (prefsOnDisk (p).silentMidiInputs[0], keys);
    EXPECT_EQ (rig.editor().pendingLayoutSaveAt, 0u);
    EXPECT_FALSE (rig.dirtyMarker());

    // Audible again; the preferences lose the entry.
    p.releaseAllNotesRequest = false;
    rig.panel().onMidiInputSilencedChanged (keys, false);
    EXPECT_FALSE (rig.panel().isMidiInputSilenced ("keys-id", "Keystation"));
    EXPECT_FALSE (p.releaseAllNotesRequest.load());
    EXPECT_TRUE (lines.contains ("MIDI: 'Keystation' is now audible"));
    EXPECT_TRUE (prefsOnDisk (p).silentMidiInputs.isEmpty());
}

TEST (EditorOptionsAudioTest, InThePlugInNoInputListensAndEnablingChangesNothing)
{
    AudioOptionsRig rig;
    EXPECT_FALSE (rig.panel().isMidiInputListening ("keys-id", "Keystation"));
    EXPECT_FALSE (rig.panel().queryMidiInputListening ("keys-id", "Keystation"));

    // Disabling is the direction that would add an entry to the list, so this is the call that can
    // show the plug-in ignoring the request, both in memory and on disk.
    rig.panel().onMidiInputEnabledChanged ("keys-id", false);
    EXPECT_TRUE (rig.processor().prefs.disabledMidiInputs.isEmpty());
    EXPECT_TRUE (rig.prefsUnchanged());
}

//==============================================================================
namespace
{
/** The application's device manager for one test: two drivers, and the hook that hands it out. */
struct StandaloneDevices
{
    // The tests create this before the rig, so the hook is in place when the editor opens, and the
    // manager is still alive when the rig is destroyed.
    StandaloneDevices()
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (FakeAudioDeviceType::withOutputs ("Fake", { "Speakers", "Headphones" }));
        types.push_back (FakeAudioDeviceType::withOutputs ("Other", { "Interface" }));
        manager = std::make_unique<FakeAudioDeviceManager> (std::move (types));
        // Asks for no input and two output channels, with no saved setup and no fallback to a
        // default device.
        manager->initialise (0, 2, nullptr, false);
        current = manager.get();
        // The lambda captures nothing and reaches the manager through the static pointer. Only one
        // of these objects may therefore exist at a time.
        standaloneDeviceManagerHook = [] { return (juce::AudioDeviceManager*) current; };
    }

    ~StandaloneDevices()
    {
        // The hook goes first, so that it can never hand out a cleared pointer. The manager itself
        // is a member and is destroyed only after this body has run.
        standaloneDeviceManagerHook = nullptr;
        current = nullptr;
    }

    static inline FakeAudioDeviceManager* current = nullptr;
    std::unique_ptr<FakeAudioDeviceManager> manager;
};
} // namespace

TEST (EditorOptionsAudioTest, TheOutputDeviceAndDriverGoToThePreferences)
{
    StandaloneDevices devices;
    AudioOptionsRig rig (true);
    auto& p = rig.processor();
    ASSERT_NE (rig.editor().audioOutputPin.getDeviceManager(), nullptr);
    // Begun once the editor is open, so lines logged while it was opening cannot satisfy or spoil
    // the checks below.
    LogCapture lines;

    rig.panel().onOutputDeviceChanged ("Headphones");
    EXPECT_EQ (prefsOnDisk (p).audioOutputDevicePin, "Headphones");
    EXPECT_EQ (prefsOnDisk (p).audioOutputDeviceType, "Fake");
    ASSERT_NE (devices.manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.manager->getCurrentAudioDevice()->getName(), "Headphones");

    // A driver that is not offered changes nothing.
    rig.panel().onAudioDriverChanged ("Missing");
    EXPECT_EQ (prefsOnDisk (p).audioOutputDeviceType, "Fake");
    EXPECT_FALSE (lines.contains ("Audio output: driver -> Missing (chosen)"));

    // A driver that does not list the pinned device clears the pin.
    rig.panel().onAudioDriverChanged ("Other");
    EXPECT_TRUE (lines.contains ("Audio output: driver -> Other (chosen)"));
    EXPECT_EQ (prefsOnDisk (p).audioOutputDeviceType, "Other");
    // "Other" offers only "Interface", so the pin on "Headphones" cannot be kept under it and is
    // emptied together with the change of driver.
    EXPECT_TRUE (prefsOnDisk (p).audioOutputDevicePin.isEmpty());
    EXPECT_EQ (devices.manager->getCurrentAudioDeviceType(), "Other");

    // Following the system default again.
    rig.panel().onOutputDeviceChanged ({});
    EXPECT_TRUE (prefsOnDisk (p).audioOutputDevicePin.isEmpty());
    EXPECT_EQ (rig.editor().pendingLayoutSaveAt, 0u);
    EXPECT_FALSE (rig.dirtyMarker());

    // Closes the editor while the log capture, the manager and the hook all still exist. Left to
    // the destructors, the log capture would go first, being declared last.
    rig.harness.closeEditor();
}

TEST (EditorOptionsAudioTest, InTheApplicationTurningAnInputOffIsSavedInThePreferences)
{
    StandaloneDevices devices;
    AudioOptionsRig rig (true);
    auto& p = rig.processor();
    LogCapture lines;

    rig.panel().onMidiInputEnabledChanged ("keys-id", false);
    EXPECT_TRUE (lines.contains ("MIDI: user disabled input 'keys-id'"));
    // Asserted and not merely expected, because the next line reads the first entry and an empty
    // list has none.
    ASSERT_EQ (prefsOnDisk (p).disabledMidiInputs.size(), 1);
    EXPECT_EQ (prefsOnDisk (p).disabledMidiInputs[0].identifier, "keys-id");
    // Asked with an empty name: the identifier alone is enough to find the disabled input.
    EXPECT_FALSE (rig.panel().isMidiInputListening ("keys-id", {}));

    rig.panel().onMidiInputEnabledChanged ("keys-id", true);
    EXPECT_TRUE (lines.contains ("MIDI: user enabled input 'keys-id'"));
    EXPECT_TRUE (prefsOnDisk (p).disabledMidiInputs.isEmpty());
    EXPECT_EQ (rig.editor().pendingLayoutSaveAt, 0u);
    EXPECT_FALSE (rig.dirtyMarker());

    rig.harness.closeEditor();
}
