/*
 * Checks, within one process, what the options panel shows and how its window opens, closes and
 * follows the rest of the editor. Every test builds an OptionsRig, which swaps the processor's
 * capture back ends and the editor's display area and MIDI outputs for fakes. A test typically
 * sets state on the processor or editor, lets openOptionsWindow, updateLiveOutputStatus or
 * timerCallback carry it to the panel, and reads the panel's controls back. The panel is a member
 * of the editor, not of the window, so it can also be inspected while no window is open. Timer
 * ticks are made by calling timerCallback directly, which keeps the order of steps fixed.
 */
#include "editor/EditorHarness.h"
#include "editor/LookGlobalsScope.h"

#include "capture/LiveOutput.h"
#include "editor/SourceMenus.h"
#include "options/OptionsPages.h"
#include "ui/AccentPaint.h"
#include "ui/ThemePalette.h"

#include "support/FakeCapture.h"
#include "support/RepaintCounter.h"
#include "tests/instruments/FakeMidiOutputDevices.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A window handle stand-in: the fakes only pass it along. */
struct FakeWindowHandle
{
    // The result serves only as a non-null address. No ComponentPeer lives there, so calling a
    // member through it would be undefined behaviour.
    juce::ComponentPeer* peer() { return reinterpret_cast<juce::ComponentPeer*> (&storage); }

    // Aligned for any scalar type, so the cast address is suitably aligned for a pointer to a
    // class type.
    alignas (std::max_align_t) char storage[16] {};
};

/** An editor of the chosen wrapper whose processor makes fake live outputs and video recorders,
    with a main display of a chosen height. */
struct OptionsRig
{
    // The processor's fakes go in before openEditor(), so the editor never sees the real back
    // ends. The display area and the MIDI outputs belong to the editor and can only be replaced
    // after it exists. Several lambdas hold this, so the rig must stay at one address for as long
    // as the processor may call them.
    explicit OptionsRig (bool standalone, int displayHeight = 1080)
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        harness.skipFactoryLayouts();
        auto& p = *harness.processor;
        // Reads the member on each call, so a test can still turn support off after the rig is
        // built.
        p.captureBackends.isLiveOutputSupported = [this] { return liveSupported; };
        // Ownership goes to the caller and the rig keeps a plain pointer to steer the fake. That
        // pointer is null until an output has been created, and is good only while that output
        // lives.
        p.captureBackends.createLiveOutput = [this]
        {
            auto fake = std::make_unique<FakeLiveOutput>();
            live = fake.get();
            return std::unique_ptr<LiveOutput> (std::move (fake));
        };
        p.captureBackends.createVideoRecorder = [this]
        {
            auto fake = std::make_unique<FakeVideoRecorder>();
            // Stopping a take does not end it here: the tests call onFinished themselves and so
            // decide when the end is reported.
            fake->finishOnStop = false;
            video = fake.get();
            return std::unique_ptr<VideoRecorder> (std::move (fake));
        };
        // An empty list keeps the results independent of the codecs installed on the machine that
        // runs the tests.
        p.captureBackends.alphaVideoCodecs = [] { return juce::Array<AlphaVideoCodec>(); };
        // A fixed, large answer, so that a nearly full disk on the test machine cannot influence a
        // take.
        p.freeDiskSpace = [] (const juce::File&) { return (juce::int64) 100'000'000'000; };
        p.videoSaveDir = harness.folder.get().getChildFile ("videos").getFullPathName();

        auto& e = harness.openEditor();
        // The height is captured by value because the lambda outlives the constructor's parameter.
        // It has to be set before the options window opens for the window's height to follow it.
        e.mainDisplayArea = [displayHeight] { return juce::Rectangle<int> (0, 0, 1920, displayHeight); };

        // The log is shared with the fake devices. The selection takes ownership of the device
        // object, and the rig can still plug devices in through its own reference to the log.
        midiOutputs = std::make_shared<FakeMidiOutputLog>();
        e.midiInputSelection.setOutputDevices (std::make_unique<FakeMidiOutputDevices> (midiOutputs));
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }
    OptionsPanel& panel()                        { return harness.editor->optionsPanel; }

    EditorHarness harness;
    FakeWindowHandle window;
    // Neither this pointer nor the next one owns its fake. Both stay null until the matching
    // factory above has run.
    FakeLiveOutput* live = nullptr;
    FakeVideoRecorder* video = nullptr;
    bool liveSupported = true;
    std::shared_ptr<FakeMidiOutputLog> midiOutputs;
};
} // namespace

//==============================================================================
TEST (EditorOptionsWindowTest, OneWindowWithItsSizeLimitsOnTopOnlyInThePlugIn)
{
    // The heights follow from the display: 600 gives 552, which is 48 less. 400 would give 352 by
    // the same sum, but the window never goes below 480. 1440 is capped at 700, and an empty
    // display area of height 0 also gives 700 rather than the lower bound.
    struct Case
    {
        bool standalone;
        int displayHeight;
        int minimumHeight;
        int height;
    };

    // The window opens at its smallest height: on a low display that leaves the title bar room
    // on the display, and on any other it is what the window manager would raise it to.
    const Case cases[] {
        { true, 600, 552, 552 },
        { true, 400, 480, 480 },
        { false, 1440, 700, 700 },
        { false, 0, 700, 700 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.standalone ? "standalone " : "plug-in ") + juce::String (c.displayHeight));
        OptionsRig rig (c.standalone, c.displayHeight);
        auto& editor = rig.editor();

        editor.openOptionsWindow();
        auto* window = editor.optionsWindow.get();
        ASSERT_NE (window, nullptr);

        EXPECT_EQ (window->getName(), "Options");
        EXPECT_EQ (window->getContentComponent(), &editor.optionsPanel);
        EXPECT_TRUE (editor.optionsPanel.isVisible());
        EXPECT_TRUE (window->isVisible());
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_EQ (window->getWidth(), 820);
        EXPECT_EQ (window->getHeight(), c.height);
        EXPECT_EQ (window->isAlwaysOnTop(), ! c.standalone);
        EXPECT_TRUE (window->isResizable());
        EXPECT_EQ (window->isUsingNativeTitleBar(), true);

        // The width limits and the greatest height are the same in all four cases. Only the
        // smallest height depends on the display.
        auto* limits = window->getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), 660);
        EXPECT_EQ (limits->getMaximumWidth(), 1100);
        EXPECT_EQ (limits->getMinimumHeight(), c.minimumHeight);
        EXPECT_EQ (limits->getMaximumHeight(), 1000);

        // A second opening syncs again and keeps the one window.
        editor.openOptionsWindow();
        EXPECT_EQ (editor.optionsWindow.get(), window);
    }
}

// Each way of closing gets a full round: open, set the page, search and scroll, close, open again
// and compare.
TEST (EditorOptionsWindowTest, AnyClosingKeepsPageSearchAndScroll)
{
    OptionsRig rig (true);
    auto& editor = rig.editor();
    auto& panel = rig.panel();

    // These are the title bar's button, the Done button and the panel's own callback. triggerClick
    // only posts a message, so the second one has to run the message loop briefly before the click
    // takes effect. The other two act at once.
    const std::function<void()> closings[] {
        [&] { editor.optionsWindow->closeButtonPressed(); },
        [&] { panel.doneButton.triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (50); },
        [&] { callIfSet (panel.onClose); },
    };

    for (size_t i = 0; i < std::size (closings); ++i)
    {
        SCOPED_TRACE ((int) i);
        editor.openOptionsWindow();
        ASSERT_NE (editor.optionsWindow, nullptr);

        panel.selectPage (OptionsPageId::videoStreaming);
        panel.searchBox.setText ("video", true);
        panel.viewport.setViewPosition (0, 40);
        // The values are read back instead of being assumed, because a viewport limits its
        // position to its content and may not keep the 40 asked for.
        const auto page = panel.currentPage;
        const auto search = panel.searchBox.getText();
        const auto scroll = panel.viewport.getViewPositionY();

        closings[i]();

        EXPECT_EQ (editor.optionsWindow, nullptr);
        // Closing destroys the window and merely detaches the panel. That is why the panel's page,
        // search text and scroll position can survive without being stored anywhere else.
        EXPECT_EQ (panel.getParentComponent(), nullptr);

        editor.openOptionsWindow();
        EXPECT_EQ (panel.currentPage, page);
        EXPECT_EQ (panel.searchBox.getText(), search);
        EXPECT_EQ (panel.viewport.getViewPositionY(), scroll);

        // Leaves no window behind, so the next way of closing is tried on a newly made one.
        editor.closeOptionsWindow();
    }
}

TEST (EditorOptionsWindowTest, TheSettingsButtonAndTheMoreMenuOpenIt)
{
    OptionsRig rig (false);
    auto& editor = rig.editor();

    ASSERT_TRUE (editor.settingsButton.isEnabled());
    // Checked first because calling an empty std::function would throw. Calling onClick directly
    // runs the handler at once, without a message loop.
    ASSERT_NE (editor.settingsButton.onClick, nullptr);
    editor.settingsButton.onClick();
    ASSERT_NE (editor.optionsWindow, nullptr);

    // Without this the last check would pass on the window that the settings button opened.
    editor.closeOptionsWindow();
    editor.handleMainMenuResult (sourcemenus::settingsId, {});
    EXPECT_NE (editor.optionsWindow, nullptr);
}

TEST (EditorOptionsWindowTest, TheEditorsDestructorTakesTheWindowAlong)
{
    OptionsRig rig (true);
    rig.editor().openOptionsWindow();
    // A SafePointer turns null when its component is deleted, so the window can be checked after
    // the editor that owned it has gone.
    juce::Component::SafePointer<juce::Component> window (rig.editor().optionsWindow.get());
    ASSERT_NE (window.getComponent(), nullptr);

    rig.harness.closeEditor();
    EXPECT_EQ (window.getComponent(), nullptr);
}

//==============================================================================
TEST (EditorOptionsWindowTest, OpeningShowsTheSavedColoursAndRemembersANewSolidAccent)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    auto& panel = rig.panel();

    // Keeps each announced list, so the test can check how often the panel announced a change as
    // well as what it sent.
    std::vector<std::vector<juce::uint32>> announced;
    panel.onSavedColoursChanged = [&] (const std::vector<juce::uint32>& colours) { announced.push_back (colours); };

    // Thirteen saved colours: only twelve are shown.
    p.savedAccents.clear();

    for (juce::uint32 i = 0; i < 13; ++i)
        p.savedAccents.add (0xff102030u + i);

    // A preset swatch is not added.
    p.accentPaint = {};
    // The accent equals a colour the panel already offers as a preset, so opening must neither
    // save it nor announce anything.
    p.accentColour = panel.accentPresets.front();
    rig.editor().openOptionsWindow();
    EXPECT_TRUE (announced.empty());
    ASSERT_EQ (panel.savedColours.size(), 12u);
    EXPECT_EQ (panel.savedColours.front(), 0xff102030u);

    // A new solid accent goes to the front; the twelfth saved colour drops off.
    p.accentColour = 0xff13579bu;
    // The window is still open from before, so this call only syncs the panel again, and that is
    // enough to pick up the new accent.
    rig.editor().openOptionsWindow();
    ASSERT_EQ (announced.size(), 1u);
    ASSERT_EQ (announced[0].size(), 12u);
    EXPECT_EQ (announced[0].front(), 0xff13579bu);
    // The new accent takes one of the twelve places and leaves eleven for the old colours,
    // 0xff102030 to 0xff10203a. The former twelfth, 0xff10203b, is gone.
    EXPECT_EQ (announced[0].back(), 0xff102030u + 10);
    EXPECT_EQ (panel.accentColour, 0xff13579bu);
}

// Fills the processor and editor with a mix of valid, out-of-range and unknown values before a
// single opening, then checks that each control shows a value it can represent.
TEST (EditorOptionsWindowTest, OpeningClampsAndFallsBack)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    auto& editor = rig.editor();
    auto& panel = rig.panel();

    // Beyond the last choice: the fit of 7 must show as index 3. In the same way the dim of 3.0
    // shows as 0.8, the note names of 9 as row 2 and the interface size of 7 as index 2.
    p.canvasBgFit = 7;
    p.canvasBgDim = 3.0f;
    p.glowEnabled = false;
    p.glowAmount = 0.4f;
    p.vizColorMap = 2;
    p.globalFont = "No Such Family Anywhere";
    p.noteNames = 9;
    p.prefs.holdLastChord = true;
    p.prefs.holdLabelOnly = true;
    p.prefs.keepBassNote = true;
    p.sustainEnabled = true;
    editor.uiSize = 7;
    editor.canvas->setGutter (12);
    p.videoMaxSizeMB = 77;      // no such item
    p.videoTargetSeconds = 0;   // none: one minute
    p.captureSyncMs = 35;
    p.statusBarVisible = false;
    p.statusBarItem = { true, false, true, false, true, false, true };
    p.copyRecordingToClipboard = false;
    p.playerSyncMetronomeTempo = false;

    editor.openOptionsWindow();

    EXPECT_EQ (panel.fitControl.getSelectedIndex(), 3);
    EXPECT_FLOAT_EQ ((float) panel.dimSlider.getValue(), 0.8f);
    EXPECT_FALSE (panel.glowSwitch.isOn());
    EXPECT_NEAR (panel.glowAmountSlider.getValue(), 0.4, 1.0e-6);
    // The row is one higher than the stored colour map of 2.
    EXPECT_EQ (panel.meterGradientRow, 3);
    // A font family that is not found falls back to the box's item with id 1, rather than leaving
    // the box without a selection.
    EXPECT_EQ (panel.interfaceFontBox.getSelectedId(), 1);
    EXPECT_EQ (panel.noteNamesRow, 2);
    EXPECT_TRUE (panel.holdLastChordSwitch.isOn());
    EXPECT_TRUE (panel.holdLabelOnlySwitch.isOn());
    EXPECT_TRUE (panel.keepBassNoteSwitch.isOn());
    EXPECT_TRUE (panel.sustainPedalSwitch.isOn());
    EXPECT_EQ (panel.uiSizeControl.getSelectedIndex(), 2);
    EXPECT_EQ ((int) panel.gutterSlider.getValue(), 12);
    // 77 matches no item, so the box falls back to id 1. The target length below has seconds as
    // its ids, and the stored 0 becomes 60.
    EXPECT_EQ (panel.videoMaxSizeBox.getSelectedId(), 1);
    EXPECT_EQ (panel.videoTargetLengthBox.getSelectedId(), 60);
    EXPECT_EQ ((int) panel.captureSyncSlider.getValue(), 35);
    EXPECT_FALSE (panel.showStatusBarSwitch.isOn());
    // With the status bar hidden the first item's switch is disabled, yet the switches go on
    // showing the stored choices: the second is off and the third on, as in the array set above.
    EXPECT_FALSE (panel.statusItemSwitches[0].isEnabled());
    EXPECT_FALSE (panel.statusItemSwitches[1].isOn());
    EXPECT_TRUE (panel.statusItemSwitches[2].isOn());
    EXPECT_FALSE (panel.copyToClipboardSwitch.isOn());
    EXPECT_FALSE (panel.followMidiFileSwitch.isOn());
    EXPECT_TRUE (panel.videoRecordingAvailable);

    // The metronome preview is made once, on the processor's metronome.
    auto* preview = panel.metronomePreview.get();
    ASSERT_NE (preview, nullptr);
    EXPECT_EQ (preview->getParentComponent(), &panel.content);
    editor.openOptionsWindow();
    // Comparing addresses shows that the second opening kept the preview and did not build a new
    // one.
    EXPECT_EQ (panel.metronomePreview.get(), preview);
    EXPECT_EQ (panel.metronome, &p.metronome);
    EXPECT_FALSE (panel.hostedInstance);
}

TEST (EditorOptionsWindowTest, TheMidiOutputChoiceSkipsNamelessDevicesAndSelectsTheStoredOne)
{
    struct Case
    {
        const char* stored;
        const char* selectedText;   // "" for no selection
    };

    // An empty stored id means no output and selects "None". An id whose device is absent selects
    // nothing, so the missing device is not mistaken for a deliberate "None".
    const Case cases[] {
        { "", "None" },
        { "b-id", "Beta" },
        { "gone-id", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        OptionsRig rig (true);
        // The devices are plugged in before the window opens, since opening is what fills the box.
        rig.midiOutputs->plugIn ("Alpha", "a-id");
        rig.midiOutputs->plugIn ("", "blank-id");
        rig.midiOutputs->plugIn ("Beta", "b-id");
        rig.processor().hardwareMidiOutId.set (c.stored);

        rig.editor().openOptionsWindow();
        auto& box = rig.panel().midiOutBox;

        EXPECT_EQ (box.getItemText (0), "None");
        // "None", "Alpha" and "Beta": the device with the empty name gets no item.
        EXPECT_EQ (box.getNumItems(), 3);
        EXPECT_EQ (box.getText(), juce::String (c.selectedText));

        if (juce::String (c.selectedText).isEmpty())
        {
            // A ComboBox reports id 0 when nothing is selected, which tells this case apart from
            // an item that happens to have no text.
            EXPECT_EQ (box.getSelectedId(), 0);
        }
    }
}

TEST (EditorOptionsWindowTest, ThePlugInOffersNoInputsNoWindowVideoAndTheHostsMetronome)
{
    OptionsRig rig (false);
    // A stored input device must not bring an entry into the plug-in's input box.
    rig.processor().inputDevice.set ("Some Input");
    rig.editor().openOptionsWindow();
    auto& panel = rig.panel();

    EXPECT_EQ (panel.inputBox.getNumItems(), 0);
    EXPECT_EQ (panel.deviceManager, nullptr);
    EXPECT_FALSE (panel.videoRecordingAvailable);
    EXPECT_TRUE (panel.hostedInstance);
    EXPECT_FALSE (panel.transparentAvailable);
}

//==============================================================================
TEST (EditorOptionsWindowTest, TheLiveOutputStatusFollowsTheOutput)
{
    const juce::String both ("\"Tonefold\" + \"Tonefold Premultiplied\"");

    // Only one reason is shown at a time. A plug-in or a missing server explains itself first, a
    // start error replaces "Off.", and a running output says "Starting" until it is announced.
    // After that the text names what is published.
    struct Case
    {
        const char* name;
        bool standalone;
        bool supported;
        bool start;            // the output is started (and so exists)
        // receivers matters only when reportsReceivers is set. Without such reports the text ends
        // after the names and claims nothing about a connection.
        bool announced, reportsReceivers, receivers;
        // 0 publishes the plain name, 1 the premultiplied one and 2 both.
        int alphaMode;
        const char* error;
        juce::String expected;
    };

    const Case cases[] {
        { "plug-in", false, true, false, false, false, false, 2, "", "Not available in this build." },
        { "no server", true, false, false, false, false, false, 2, "", "Live output needs a running PipeWire server." },
        { "error", true, true, false, false, false, false, 2, "Could not start PipeWire.", "Could not start PipeWire." },
        { "no output", true, true, false, false, false, false, 2, "", "Off." },
        { "starting", true, true, true, false, false, false, 2, "", "Starting - capturing, server not announced yet." },
        { "both, no receiver reports", true, true, true, true, false, false, 2, "", "Publishing as " + both + "." },
        { "straight, connected", true, true, true, true, true, true, 0, "",
          "Publishing as \"Tonefold\" - connected." },
        { "premultiplied, waiting", true, true, true, true, true, false, 1, "",
          "Publishing as \"Tonefold Premultiplied\" - waiting for an app to connect." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OptionsRig rig (c.standalone);
        // Has to be set before updateLiveOutputStatus asks whether live output is supported.
        rig.liveSupported = c.supported;
        auto& p = rig.processor();
        p.syphonEnabled = true;
        p.syphonAlphaMode = c.alphaMode;

        if (c.start)
        {
            juce::String error;
            // Starting is what creates the fake, so rig.live may only be used after this succeeds.
            ASSERT_TRUE (p.startLiveOutput (rig.window.peer(), 0, error));
            rig.live->announced = c.announced;
            rig.live->reportsReceivers = c.reportsReceivers;
            rig.live->receivers = c.receivers;
        }

        // The error is put in place directly, so its wording can be tested without making a start
        // fail.
        rig.editor().liveOutputError = c.error;
        rig.editor().updateLiveOutputStatus();
        auto& panel = rig.panel();

        EXPECT_EQ (panel.liveStatusLabel.getText(), c.expected);
        EXPECT_EQ (panel.liveOutputAvailable, c.standalone && c.supported);
        EXPECT_EQ (panel.liveOutputUnavailableText.isNotEmpty(), c.standalone && ! c.supported)
            << "only the standalone program explains; a plug-in has no live output";
        EXPECT_TRUE (panel.liveOutputSwitch.isOn());
        // The ids are one higher than the modes because a ComboBox keeps id 0 for "nothing
        // selected".
        EXPECT_EQ (panel.liveAlphaModeBox.getSelectedId(), c.alphaMode + 1);
    }
}

TEST (EditorOptionsWindowTest, TheStatusNamesTheSendersTheOutputReallyPublished)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    p.syphonEnabled = true;
    p.syphonAlphaMode = 0;

    juce::String error;
    ASSERT_TRUE (p.startLiveOutput (rig.window.peer(), 0, error));
    rig.live->announced = true;
    // The status must quote the name the output reports, not one worked out from the alpha mode
    // alone.
    rig.live->senderName = "Tonefold (2)";   // another program already had the plain name

    rig.editor().updateLiveOutputStatus();
    EXPECT_EQ (rig.panel().liveStatusLabel.getText(), "Publishing as \"Tonefold (2)\".");
}

TEST (EditorOptionsWindowTest, TheAlphaModeIsClampedAndTheSwitchFollowsTheSetting)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    p.syphonEnabled = false;
    // The highest mode is 2, so 9 is treated as 2 and the box selects id 3.
    p.syphonAlphaMode = 9;

    rig.editor().updateLiveOutputStatus();
    EXPECT_FALSE (rig.panel().liveOutputSwitch.isOn());
    EXPECT_EQ (rig.panel().liveAlphaModeBox.getSelectedId(), 3);
    EXPECT_EQ (rig.panel().liveStatusLabel.getText(), "Off.");
}

//==============================================================================
TEST (EditorOptionsWindowTest, TheSourceRowsComeFromTheSourceBusAndLockDuringATake)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    auto& bus = p.sourceBus;
    // The three slots get different track masks, and the two enabled ones different gains, so rows
    // that were swapped or filled from the wrong slot would fail the checks.
    bus.setEnabled (SourceBus::appSlot, true);
    bus.setGain (SourceBus::appSlot, 0.5f);
    bus.setTrackMask (SourceBus::appSlot, 0b0001);
    bus.setEnabled (SourceBus::desktopSlot, false);
    bus.setTrackMask (SourceBus::desktopSlot, 0b0100);
    bus.setEnabled (SourceBus::inputSlot, true);
    bus.setGain (SourceBus::inputSlot, 1.25f);
    bus.setTrackMask (SourceBus::inputSlot, 0b0010);
    p.inputMono = false;

    rig.editor().openOptionsWindow();
    auto& panel = rig.panel();
    ASSERT_NE (panel.audioSourceModel, nullptr);
    // This reference is good only while the panel keeps this model. The checks after the timer
    // ticks fetch the rows from the panel again.
    const auto& rows = panel.audioSourceModel->rows;
    ASSERT_EQ (rows.size(), 3u);

    EXPECT_EQ (rows[0].label, "App audio (synth)");
    EXPECT_EQ (rows[1].label, "Desktop audio");
    EXPECT_EQ (rows[2].label, "Microphone / audio input");

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rows[(size_t) i].sourceId, i);
        EXPECT_TRUE (rows[(size_t) i].available);
        EXPECT_FALSE (rows[(size_t) i].tracksLocked);
    }

    EXPECT_TRUE (rows[0].enabled);
    EXPECT_FLOAT_EQ (rows[0].gain, 0.5f);
    EXPECT_EQ (rows[0].trackMask, 0b0001);
    EXPECT_FALSE (rows[0].monoAvailable);
    EXPECT_FALSE (rows[1].enabled);
    EXPECT_EQ (rows[1].trackMask, 0b0100);
    EXPECT_TRUE (rows[2].monoAvailable);
    EXPECT_FALSE (rows[2].mono);
    EXPECT_FLOAT_EQ (rows[2].gain, 1.25f);
    EXPECT_EQ (panel.recordTracks, p.getRecordTracks());

    // A window video take locks the rows from the tick that sees it, and frees them at its end.
    ASSERT_TRUE (p.startVideoRecording (rig.window.peer(), 0));
    // Starting a take on the processor does not touch the panel. The editor notices it on its next
    // tick.
    rig.editor().timerCallback();
    EXPECT_TRUE (panel.audioSourceModel->rows[0].tracksLocked);

    p.stopVideoRecording();
    // The recorder does not finish on stop, so the end of the take has to be reported here before
    // a tick can unlock the rows.
    rig.video->onFinished (juce::File(), false, false);
    rig.editor().timerCallback();
    EXPECT_FALSE (panel.audioSourceModel->rows[0].tracksLocked);
}

//==============================================================================
TEST (EditorOptionsWindowTest, TheStatusBarsSustainReachesThePanel)
{
    OptionsRig rig (false);
    auto& panel = rig.panel();

    // Calls the status bar's callback as a click would. No options window is open, yet the panel
    // must follow, so that it is right when it is next shown.
    rig.editor().statusBar.onSustainToggled (true);
    EXPECT_TRUE (panel.sustainPedalSwitch.isOn());

    rig.editor().statusBar.onSustainToggled (false);
    EXPECT_FALSE (panel.sustainPedalSwitch.isOn());
}

TEST (EditorOptionsWindowTest, SavedTakesAreNamedOnTheirPages)
{
    OptionsRig rig (true);
    auto& panel = rig.panel();
    const auto wav = rig.harness.file ("take.wav");
    const auto mov = rig.harness.file ("take.mov");
    ASSERT_TRUE (wav.replaceWithText ("x"));
    ASSERT_TRUE (mov.replaceWithText ("x"));
    rig.processor().copyRecordingToClipboard = false;

    // With 0 the file is named on the take line and the video note stays as it was. With 1,
    // further down, it is named in the video note.
    rig.editor().announceSavedFiles ({ wav.getFullPathName() }, 0);
    EXPECT_TRUE (panel.takeLineShowsFile);
    EXPECT_TRUE (panel.takeLineLabel.getText().contains ("take.wav"));
    EXPECT_FALSE (panel.videoNoteShowsFile);

    rig.editor().announceSavedFiles ({ mov.getFullPathName() }, 1);
    EXPECT_TRUE (panel.videoNoteShowsFile);
    EXPECT_TRUE (panel.videoNoteLabel.getText().contains ("take.mov"));
}

TEST (EditorOptionsWindowTest, TheVideoPageFollowsTheTakeAndItsErrors)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    auto& panel = rig.panel();

    ASSERT_TRUE (p.startVideoRecording (rig.window.peer(), 0));
    rig.editor().timerCallback();
    EXPECT_EQ (panel.recordVideoButton.getButtonText(), "Stop video");

    // The failure arrives while the take is still running. The next tick shows its text as a
    // warning, and the button only changes back after onFinished has reported the end.
    p.reportVideoFailure ("The encoder stopped.");
    rig.editor().timerCallback();
    EXPECT_EQ (panel.videoStatusLabel.getText(), "The encoder stopped.");
    EXPECT_TRUE (panel.videoStatusWarning);

    p.stopVideoRecording();
    rig.video->onFinished (juce::File(), false, false);
    rig.editor().timerCallback();
    EXPECT_EQ (panel.recordVideoButton.getButtonText(), "Record video");
}

TEST (EditorOptionsWindowTest, TheAudioPageFollowsTheRecordCommand)
{
    OptionsRig rig (false);
    auto& p = rig.processor();
    p.recordFormat = 0;
    p.copyRecordingToClipboard = false;
    // Set before recording starts, so that the take is written inside the harness's own folder.
    p.recorder.setOutputFolder (rig.harness.folder.get().getChildFile ("recordings"));

    // The button's caption must change within the command itself: no timer tick comes between the
    // call and the check.
    rig.editor().toggleRecording();
    ASSERT_TRUE (p.recorder.isTakeRunning());
    EXPECT_EQ (rig.panel().recordButton.getButtonText(), "Stop");

    rig.editor().toggleRecording();
    EXPECT_FALSE (p.recorder.isTakeRunning());
    EXPECT_EQ (rig.panel().recordButton.getButtonText(), "Record");
}

//==============================================================================
TEST (EditorOptionsWindowTest, TheFrameTimerKeepsTheLiveOutputStatusCurrent)
{
    OptionsRig rig (true);
    auto& p = rig.processor();
    auto& editor = rig.editor();
    auto& panel = rig.panel();
    editor.windowAttached = true;   // the live output publishes the application's window
    p.syphonEnabled = true;
    p.syphonAlphaMode = 0;

    // Without a window to publish the start fails, and the status says why.
    editor.timerCallback();
    EXPECT_EQ (panel.liveStatusLabel.getText(), "Could not start PipeWire.");

    // Once running, the receivers' coming and going is shown while the panel is on screen.
    juce::String error;
    // Clears the error and the retry state of the failed attempt, so that the status below is
    // decided by the running output alone.
    editor.liveOutputError.clear();
    editor.liveOutputFailures = 0;
    editor.liveOutputRetryAtMs = 0;
    ASSERT_TRUE (p.startLiveOutput (rig.window.peer(), 0, error));
    // The output was started on the processor and not by the editor, so the editor's own record of
    // the mode is brought in line with syphonAlphaMode.
    editor.liveOutputAlphaMode = 0;
    rig.live->announced = true;
    rig.live->reportsReceivers = true;
    editor.openOptionsWindow();
    ASSERT_TRUE (panel.isShowing());
    EXPECT_EQ (panel.liveStatusLabel.getText(), "Publishing as \"Tonefold\" - waiting for an app to connect.");

    // Only the fake changes here and nothing is notified, so the new text shows that the tick asks
    // the output for its state.
    rig.live->receivers = true;
    editor.timerCallback();
    EXPECT_EQ (panel.liveStatusLabel.getText(), "Publishing as \"Tonefold\" - connected.");

    // Switched off: stopped on the next tick, and the status follows.
    p.syphonEnabled = false;
    // The setting alone stops nothing. The tick compares it with the running output and acts on
    // it.
    editor.timerCallback();
    EXPECT_EQ (panel.liveStatusLabel.getText(), "Off.");
}

TEST (EditorOptionsWindowTest, ThePanelIsRepaintedEveryFrameWhileACaptureWaits)
{
    OptionsRig rig (true);
    auto& editor = rig.editor();
    auto& counter = RepaintCounter::installOn (editor.optionsPanel);

    // Armed, but no window: nothing to repaint.
    editor.chordRoad.armCapture (ChordRoad::optionsCaptureCard);
    editor.timerCallback();
    EXPECT_EQ (counter.take(), 0);

    editor.openOptionsWindow();
    // Throws away the repaints caused by opening the window, so the loop counts only those that
    // the ticks bring about.
    counter.take();

    // Each tick is counted by itself, because a single repaint at the start would not keep a
    // waiting capture animated.
    for (int tick = 0; tick < 3; ++tick)
    {
        editor.timerCallback();
        EXPECT_GT (counter.take(), 0);
    }

    editor.chordRoad.disarmCapture();
    editor.timerCallback();
    // The window is still open, so it is the disarming that ends the repaints.
    EXPECT_EQ (counter.take(), 0);
}

//==============================================================================
namespace
{
// Gives 0 for black and 1 for white and ignores alpha. The channels are made linear before they
// are added, because the weights, which sum to 1, apply to linear light only.
double relativeLuminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 value)
    {
        const auto v = value / 255.0;
        // The darkest values follow a straight line instead of the power curve. 10 / 255 is about
        // 0.0392 and takes the line, while 11 / 255 is about 0.0431 and takes the curve.
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}
} // namespace

TEST (EditorOptionsWindowTest, AThemeSwitchRecoloursTheOpenWindowAtOnce)
{
    // The theme's colours are shared by the whole process. Declared outside the loop, this scope
    // outlives both rigs.
    LookGlobalsScope globals;

    for (const auto to : { 1, 0 })
    {
        SCOPED_TRACE (to == 1 ? "dark to light" : "light to dark");
        OptionsRig rig (true);
        auto& editor = rig.editor();
        // Starts from the opposite theme, since 1 - to swaps 0 and 1, so the switch below really
        // changes the colours.
        rig.harness.applyTheme (1 - to);
        editor.openOptionsWindow();
        ASSERT_NE (editor.optionsWindow, nullptr);
        auto& panel = rig.panel();
        panel.selectPage (OptionsPageId::textNotes);
        // With false no change message is sent, so the text is there to be drawn but does not
        // start a search from here.
        panel.searchBox.setText ("font", false);

        // The user picks the other theme on the open window.
        ASSERT_NE (panel.onThemeModeChanged, nullptr);
        // No messages are run between this call and the snapshot, so the new colours must be in
        // place when the callback returns.
        panel.onThemeModeChanged (to);

        // What the window shows now: the search field on the field colour of the new theme, its
        // text readable on it, and every list box with readable text on its own fill.
        const auto picture = editor.optionsWindow->createComponentSnapshot (editor.optionsWindow->getLocalBounds(), true, 1.0f);
        // Converted to the window's coordinates because the picture is of the whole window. At
        // scale 1.0 one unit is one pixel.
        const auto field = editor.optionsWindow->getLocalArea (&panel.searchBox, panel.searchBox.getLocalBounds());
        // Sampled near the right end and just under the top edge, away from the short search text
        // at the left.
        const auto fieldPixel = picture.getPixelAt (field.getRight() - 6, field.getY() + 4);
        // fieldBackground is read after the switch, so it is the new theme's colour. The small
        // tolerance allows for slight differences in how the field is painted.
        EXPECT_LT (contrast (fieldPixel, ThemePalette::fieldBackground), 1.2) << fieldPixel.toDisplayString (true);
        // 4.5 is the least contrast that WCAG asks for normal-sized text.
        EXPECT_GE (contrast (panel.searchBox.findColour (juce::TextEditor::textColourId), fieldPixel), 4.5);

        for (auto* box : { &panel.interfaceFontBox, &panel.widgetFontBox })
        {
            ASSERT_TRUE (box->isShowing());
            // Relies on the box's text label being its first child. The cast gives null if another
            // component sits there, and the test then stops instead of reading a wrong colour.
            const auto* label = dynamic_cast<juce::Label*> (box->getChildComponent (0));
            ASSERT_NE (label, nullptr);
            const auto area = editor.optionsWindow->getLocalArea (box, box->getLocalBounds());
            // Three quarters of the way across and close to the top: in a box 200 wide that is 100
            // + 50 = 150 from its left edge. This avoids both the text at the left and the arrow
            // at the right end.
            const auto fill = picture.getPixelAt (area.getCentreX() + area.getWidth() / 4, area.getY() + 4);
            EXPECT_GE (contrast (label->findColour (juce::Label::textColourId), fill), 4.5)
                << label->findColour (juce::Label::textColourId).toDisplayString (true) << " on " << fill.toDisplayString (true);
        }
    }
}
