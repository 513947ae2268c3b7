/*
 * Tests how the options panel fills its device boxes and lists from an audio device manager, and
 * what a choice or click then does to the manager or reports to the editor. Most tests build a
 * manager over fake or scripted device types, hand it to a panel, change something and read the
 * controls back. A change made inside a fake reaches the panel through a rebuild call or a change
 * broadcast, so the order of these steps matters. The manager is created before the panel, so that
 * it outlives the panel's registration as its listener.
 */
#include "DevicesPageHarness.h"
#include "StubEditor.h"

#include "options/DevicesPageGeometry.h"

#include "support/LogCapture.h"
#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    /** A device whose rates, buffer sizes and current values a test sets, and which refuses the
        rates and sizes it is told to. */
    struct ScriptedDeviceScript
    {
        juce::Array<double> rates { 44100.0, 48000.0, 96000.0 };
        juce::Array<int> sizes { 128, 256, 512 };
        double currentRate = 48000.0;
        int currentSize = 256;
        // A rate listed here may also stand in rates, so the panel can offer it and the device
        // still turns it down when it is chosen.
        juce::Array<double> refusedRates;
        juce::Array<int> refusedSizes;
        // Counts attempts to open, refused ones included. Tests compare it before and after a
        // choice to prove that the device was left alone.
        int opens = 0;
    };

    // Keeps its rates and sizes in the shared script and not in itself. The manager may delete
    // this device and create another, and the test can still change the values or read the count.
    class ScriptedDevice final : public juce::AudioIODevice
    {
    public:
        ScriptedDevice (const juce::String& deviceName, const juce::String& deviceTypeName,
                        std::shared_ptr<ScriptedDeviceScript> s)
            : juce::AudioIODevice (deviceName, deviceTypeName), script (std::move (s))
        {
        }

        // Closing here also stops playback, so a callback that is still attached hears
        // audioDeviceStopped before the device is gone.
        ~ScriptedDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override      { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override       { return {}; }
        juce::Array<double> getAvailableSampleRates() override  { return script->rates; }
        juce::Array<int> getAvailableBufferSizes() override     { return script->sizes; }
        int getDefaultBufferSize() override                     { return script->currentSize; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
        {
            // Raised before the refusals below, so that a failed attempt counts as well.
            ++script->opens;

            // A device manager takes a non-empty text as a failure. Returning before anything is
            // stored leaves the script's rate and size as they were.
            if (script->refusedRates.contains (rate))
                return "rate not supported";

            if (script->refusedSizes.contains (size))
                return "buffer size not supported";

            // A first open asks for the device's own values; later ones change them.
            if (script->opens > 1)
            {
                // The count already includes this call, so the first open sees 1 and skips these
                // lines. That keeps a value such as 47999.6, which a test puts in the script
                // before the manager opens the device.
                script->currentRate = rate;
                script->currentSize = size;
            }

            activeOutputs = outputs;
            isOpenFlag = true;
            return {};
        }

        void close() override                                   { stop(); isOpenFlag = false; }
        bool isOpen() override                                  { return isOpenFlag; }
        // The callback is told before it is stored, so isPlaying is still false while it prepares.
        // A null callback is accepted and leaves the device not playing.
        void start (juce::AudioIODeviceCallback* c) override    { if (c != nullptr) c->audioDeviceAboutToStart (this); callback = c; }
        // The member is cleared before the callback is told. A second stop, such as the one from
        // close in the destructor, then finds null and does not report twice.
        void stop() override                                    { if (auto* c = std::exchange (callback, nullptr)) c->audioDeviceStopped(); }
        bool isPlaying() override                               { return callback != nullptr; }
        juce::String getLastError() override                    { return {}; }
        int getCurrentBufferSizeSamples() override              { return script->currentSize; }
        // Read from the script on each call, so a test can change the reported rate of an open
        // device without opening it again.
        double getCurrentSampleRate() override                  { return script->currentRate; }
        int getCurrentBitDepth() override                       { return 24; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override  { return {}; }
        int getOutputLatencyInSamples() override                { return 0; }
        int getInputLatencyInSamples() override                 { return 0; }

    private:
        std::shared_ptr<ScriptedDeviceScript> script;
        juce::BigInteger activeOutputs;
        bool isOpenFlag = false;
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    // Offers a single output called "Interface" and no inputs. The devices it creates share one
    // script with the test, which is how the test steers a device that it never holds itself.
    class ScriptedDeviceType final : public juce::AudioIODeviceType
    {
    public:
        explicit ScriptedDeviceType (std::shared_ptr<ScriptedDeviceScript> s)
            : juce::AudioIODeviceType ("Scripted"), script (std::move (s))
        {
        }

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputs) const override  { return wantInputs ? juce::StringArray() : juce::StringArray { "Interface" }; }
        int getDefaultDeviceIndex (bool) const override                    { return 0; }
        // The index is 0 for a device on the output side, as there is only one name in that list.
        // A null device or the input side gives -1, meaning not found.
        int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override { return d != nullptr && ! asInput ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override                  { return true; }

        juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
        {
            // The caller takes ownership of the raw pointer, as JUCE's interface demands. A name
            // other than "Interface", the empty one included, gives null.
            return output == "Interface" ? new ScriptedDevice (output, getTypeName(), script) : nullptr;
        }

    private:
        std::shared_ptr<ScriptedDeviceScript> script;
    };

    // Returns a manager whose scripted device has been opened with no inputs and two outputs. The
    // first open is thereby used up, so a later choice of rate or size does write to the script.
    // Values meant as the device's own must be in the script before this call.
    std::unique_ptr<FakeAudioDeviceManager> scriptedManager (std::shared_ptr<ScriptedDeviceScript> script)
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (std::make_unique<ScriptedDeviceType> (script));
        auto manager = std::make_unique<FakeAudioDeviceManager> (std::move (types));
        EXPECT_TRUE (manager->initialise (0, 2, nullptr, false).isEmpty());
        return manager;
    }

    // The titles keep the order of the cards, so comparing them checks both which cards the page
    // has and how they follow each other.
    juce::StringArray cardTitles (const OptionsPanel& panel)
    {
        juce::StringArray titles;

        for (const auto& card : panel.cards)
            titles.add (card.title);

        return titles;
    }

    /** Picks an item of a combo as the user would: the change handler runs at once. */
    void choose (juce::ComboBox& box, int id)
    {
        // The combo calls its handler only when the selection changes. Choosing the id that is
        // already selected therefore tests nothing, and some tests first move the box elsewhere
        // without a notification.
        box.setSelectedId (id, juce::sendNotificationSync);
    }
}

//==============================================================================
TEST (DevicesPageTest, OutputListFollowsTheDeviceTypeAndTheStoredName)
{
    struct Case
    {
        const char* name;
        juce::StringArray outputs;
        juce::String defaultOutput;
        juce::String stored;
        juce::StringArray expectedItems;
        int expectedId;
    };

    // Id 1 is the system default, a device has its index plus 2, and 999 is a stored device that
    // is not in the list. A nameless device is skipped but keeps its number: in { "", "HDMI" } the
    // second has index 1 and so id 3. The default's name is added in brackets only when the
    // default is a listed device with a name.
    const Case cases[] {
        { "valid default, system default chosen", { "Speakers", "HDMI" }, "Speakers", "",
          { "1:System default (Speakers)", "2:Speakers", "3:HDMI" }, 1 },
        { "default index outside the list", { "Speakers", "HDMI" }, "Gone", "",
          { "1:System default", "2:Speakers", "3:HDMI" }, 1 },
        { "nameless default, nameless device skipped", { "", "HDMI" }, "", "",
          { "1:System default", "3:HDMI" }, 1 },
        { "stored device present", { "Speakers", "HDMI" }, "Speakers", "HDMI",
          { "1:System default (Speakers)", "2:Speakers", "3:HDMI" }, 3 },
        { "stored device missing", { "Speakers", "HDMI" }, "Speakers", "USB Headphones",
          { "1:System default (Speakers)", "2:Speakers", "3:HDMI", "999:USB Headphones (not connected)" }, 999 },
        { "no devices at all", {}, "", "USB Headphones",
          { "1:System default", "999:USB Headphones (not connected)" }, 999 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
        auto type = outputType ("ALSA", c.outputs);
        type->defaultOutput = c.defaultOutput;
        types.push_back (std::move (type));
        // With false no device is opened, so the lists must come from the device type alone.
        auto manager = makeDeviceManager (std::move (types), false);

        DevicesPanelSetUp setUp;
        auto& panel = setUp.panel;
        // Set before the manager, so the first build of the output list already knows the stored
        // name and can select it or add it as missing.
        panel.setAudioOutputDeviceName (c.stored);
        panel.setDeviceManager (manager.get());

        EXPECT_EQ (comboItems (panel.outputBox), c.expectedItems);
        EXPECT_EQ (panel.outputBox.getSelectedId(), c.expectedId);

        // No device is open: rate and buffer stay empty; the driver list still shows the type,
        // chosen when the manager names it as its current one.
        EXPECT_EQ (panel.rateBox.getNumItems(), 0);
        EXPECT_EQ (panel.bufferBox.getNumItems(), 0);
        EXPECT_EQ (comboItems (panel.driverBox), juce::StringArray { "1:ALSA" });
        // The manager may or may not name a current type before it has been initialised. The
        // expectation asks the manager, so it holds either way.
        EXPECT_EQ (panel.driverBox.getSelectedId(), manager->getCurrentAudioDeviceType() == "ALSA" ? 1 : 0);
        panel.setDeviceManager (nullptr);
    }
}

// Runs with one, two and three driver types, the third without a name. With three the box has just
// two items, yet the row is visible because the number of types decides and not the number of
// items.
TEST (DevicesPageTest, DriversAreListedAndTheDriverRowShowsOnlyForSeveral)
{
    for (int numTypes : { 1, 2, 3 })
    {
        SCOPED_TRACE (numTypes);
        std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
        const juce::StringArray names { "ALSA", "JACK", "" };

        for (int i = 0; i < numTypes; ++i)
            types.push_back (outputType (names[i], { "Out " + juce::String (i) }));

        auto manager = makeDeviceManager (std::move (types));
        DevicesPanelSetUp setUp;
        auto& panel = setUp.panel;
        panel.setDeviceManager (manager.get());

        // A nameless type is not offered, but it still counts as a choice of driver.
        const auto expectedDrivers = numTypes == 1 ? juce::StringArray { "1:ALSA" } : juce::StringArray { "1:ALSA", "2:JACK" };
        EXPECT_EQ (comboItems (panel.driverBox), expectedDrivers);
        // The current type is selected; a nameless current type has no item to select.
        EXPECT_EQ (panel.driverBox.getText(), manager->getCurrentAudioDeviceType());
        // Compares two conditions and not two ids: nothing may be selected exactly when the
        // current type has no name.
        EXPECT_EQ (panel.driverBox.getSelectedId() == 0, manager->getCurrentAudioDeviceType().isEmpty());
        EXPECT_EQ (panel.driverBox.isVisible(), numTypes > 1);
        EXPECT_EQ (panel.driverLabel.isVisible(), numTypes > 1);
        EXPECT_TRUE (panel.outputBox.isVisible());
        panel.setDeviceManager (nullptr);
    }
}

TEST (DevicesPageTest, RatesMatchAfterRoundingAndBuffersShowTheirLatency)
{
    auto script = std::make_shared<ScriptedDeviceScript>();
    script->rates = { 44100.0, 48000.0, 96000.0 };
    script->sizes = { 64, 256, 1024 };
    // Slightly off the listed 48000, as a device may report it. Compared exactly it would match no
    // item; rounded it becomes 48000 and selects id 2.
    script->currentRate = 47999.6;
    script->currentSize = 256;
    auto manager = scriptedManager (script);

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.setDeviceManager (manager.get());

    EXPECT_EQ (comboItems (panel.rateBox), (juce::StringArray { "1:44100 Hz", "2:48000 Hz", "3:96000 Hz" }));
    EXPECT_EQ (panel.rateBox.getSelectedId(), 2);
    // The latency is the size divided by the current rate: 256 / 47999.6 is about 0.00533 s, shown
    // as 5.3 ms, and 1024 samples give 21.3 ms.
    EXPECT_EQ (comboItems (panel.bufferBox), (juce::StringArray { "1:64 (1.3 ms)", "2:256 (5.3 ms)", "3:1024 (21.3 ms)" }));
    EXPECT_EQ (panel.bufferBox.getSelectedId(), 2);

    // A device that reports no rate gives 0 ms rather than a division by zero; an unlisted
    // current size selects nothing.
    script->currentRate = 0.0;
    script->currentSize = 100;
    // Changing the script sends no broadcast, so the panel has to be told to read the device
    // again.
    panel.rebuildDeviceLists();
    EXPECT_EQ (comboItems (panel.bufferBox), (juce::StringArray { "1:64 (0.0 ms)", "2:256 (0.0 ms)", "3:1024 (0.0 ms)" }));
    EXPECT_EQ (panel.bufferBox.getSelectedId(), 0);
    // The reported rate 0 is not among the listed rates, so the rate box has no selection either.
    EXPECT_EQ (panel.rateBox.getSelectedId(), 0);
    panel.setDeviceManager (nullptr);
}

TEST (DevicesPageTest, RateAndBufferWriteTheDeviceSetupAndARefusalIsLogged)
{
    auto script = std::make_shared<ScriptedDeviceScript>();
    auto manager = scriptedManager (script);

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    StubEditor stub (panel);
    panel.setDeviceManager (manager.get());
    // Created after the manager and the panel are connected, so it is the choices below that must
    // leave it empty at first and fill it later.
    LogCapture log;

    choose (panel.rateBox, 3);
    EXPECT_EQ (manager->getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (panel.rateBox.getSelectedId(), 3);
    // Changing the rate must also refresh the buffer texts, because the same 256 samples now last
    // 256 / 96000 s, or 2.7 ms in place of 5.3 ms.
    EXPECT_EQ (panel.bufferBox.getText(), "256 (2.7 ms)");

    choose (panel.bufferBox, 1);
    EXPECT_EQ (manager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (panel.bufferBox.getSelectedId(), 1);

    // They write the device themselves: the editor hears nothing.
    EXPECT_TRUE (stub.calls.empty());
    EXPECT_TRUE (log.lines().isEmpty());

    // An id beyond the device's list writes nothing.
    const auto opensBefore = script->opens;
    // Id 9 stands for the ninth rate while the device has three. The item is added by hand so that
    // the handler runs with an id it cannot look up.
    panel.rateBox.addItem ("stale", 9);
    choose (panel.rateBox, 9);
    panel.bufferBox.addItem ("stale", 9);
    choose (panel.bufferBox, 9);
    // An equal count shows that the manager was not even asked to open the device with some other
    // value.
    EXPECT_EQ (script->opens, opensBefore);

    // A refused rate leaves the lists as the manager then reports them (it closed the device).
    script->refusedRates = { 44100.0 };
    choose (panel.rateBox, 1);
    EXPECT_TRUE (log.contains ("Options: the audio device refused the sample rate 44100 Hz: rate not supported"))
        << log.lines().joinIntoString ("\n");
    // After a failed open the manager drops its device. The rebuilt boxes are empty for that
    // reason, not because the panel clears them on an error.
    EXPECT_EQ (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel.rateBox.getNumItems(), 0);
    EXPECT_EQ (panel.bufferBox.getNumItems(), 0);

    // Reopened, a refused buffer size is logged the same way.
    script->refusedRates.clear();
    // The refusal was cleared first, since this open could ask for that rate again. The buffer
    // refusal is set only afterwards, so that it hits the choice below and not this open.
    ASSERT_TRUE (manager->initialise (0, 2, nullptr, false).isEmpty());
    panel.rebuildDeviceLists();
    script->refusedSizes = { 512 };
    // Moves the box without calling the handler, so that choosing id 3 next is sure to count as a
    // change.
    panel.bufferBox.setSelectedId (1, juce::dontSendNotification);
    choose (panel.bufferBox, 3);
    EXPECT_TRUE (log.contains ("Options: the audio device refused the buffer size 512 samples: buffer size not supported"));
    EXPECT_TRUE (stub.calls.empty());

    // Without a device nothing is written.
    const auto opens = script->opens;
    // The refused buffer size closed the device again, so the boxes are empty and items must be
    // added by hand to have something to choose.
    panel.rateBox.addItem ("44100 Hz", 1);
    panel.rateBox.addItem ("48000 Hz", 2);
    choose (panel.rateBox, 2);
    EXPECT_EQ (script->opens, opens);
    panel.setDeviceManager (nullptr);
}

TEST (DevicesPageTest, DriverAndOutputChoicesReportOrSwitchAndRebuild)
{
    std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
    types.push_back (outputType ("ALSA", { "Speakers", "HDMI" }));
    types.push_back (outputType ("JACK", { "system" }));
    auto manager = makeDeviceManager (std::move (types));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.setDeviceManager (manager.get());
    panel.setAudioOutputDeviceName ("Gone");

    // Without a driver callback the panel switches the manager itself.
    choose (panel.driverBox, 2);
    EXPECT_EQ (manager->getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (panel.driverBox.getSelectedId(), 2);
    // The output list now belongs to JACK: its only device has index 0 and therefore id 2.
    EXPECT_TRUE (comboItems (panel.outputBox).contains ("2:system"));

    // With it, the editor decides; the lists are rebuilt from what the manager still says.
    StubEditor stub (panel);
    // The stub only records the call and does not switch the driver. The box must therefore return
    // to JACK, id 2, and not keep showing the item that was picked.
    choose (panel.driverBox, 1);
    EXPECT_EQ (stub.texts(), juce::StringArray { "onAudioDriverChanged (\"ALSA\")" });
    EXPECT_EQ (manager->getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (panel.driverBox.getSelectedId(), 2);

    // The missing stored device re-sends its name (picked while the box showed another item, as
    // the combo reports only a change); system default sends ""; a device its name.
    stub.clear();
    ASSERT_EQ (panel.outputBox.getSelectedId(), 999);
    panel.outputBox.setSelectedId (1, juce::dontSendNotification);
    choose (panel.outputBox, 999);
    EXPECT_EQ (panel.outputBox.getSelectedId(), 999);
    choose (panel.outputBox, 2);
    choose (panel.outputBox, 1);
    EXPECT_EQ (stub.texts(), (juce::StringArray { "onOutputDeviceChanged (\"Gone\")", "onOutputDeviceChanged (\"system\")",
                                                  "onOutputDeviceChanged (\"\")" }));
    // The panel takes over the chosen name itself, without waiting for the editor to call
    // setAudioOutputDeviceName.
    EXPECT_EQ (panel.outputDeviceName, "");
    EXPECT_EQ (panel.outputBox.getSelectedId(), 1);

    // The editor's answer rebuilds only when the name changed.
    panel.setAudioOutputDeviceName ("system");
    EXPECT_EQ (panel.outputBox.getSelectedId(), 2);
    // Emptying the box by hand makes a rebuild visible. Setting the same name again must leave it
    // empty, as a rebuild would have filled it.
    panel.outputBox.clear (juce::dontSendNotification);
    panel.setAudioOutputDeviceName ("system");
    EXPECT_EQ (panel.outputBox.getNumItems(), 0);
    panel.setDeviceManager (nullptr);
}

TEST (DevicesPageTest, AChangeBroadcastRebuildsTheListsAndLaysThePageOut)
{
    std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
    types.push_back (outputType ("ALSA", { "Speakers", "HDMI" }));
    // Taken before the types move into the manager. The move passes on ownership but not the
    // address, so the pointer stays valid as long as the manager lives.
    auto* alsa = types.front().get();
    auto manager = makeDeviceManager (std::move (types));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    setUp.midiInputs->plugIn ("Keys", "k");
    panel.setDeviceManager (manager.get());
    ASSERT_EQ (panel.midiInputNames, juce::StringArray { "Keys" });
    // Remembered with one input in the list, so the checks below measure the growth and do not
    // depend on where the page puts its cards.
    const auto listHeight = panel.midiInputList.getHeight();
    const auto sourcesY = panel.audioSourceList.getY();

    // New inputs and a new default output arrive with the next broadcast, not before.
    setUp.midiInputs->plugIn ("Pads", "p");
    setUp.midiInputs->plugIn ("Drums", "d");
    alsa->defaultOutput = "HDMI";
    EXPECT_EQ (panel.midiInputNames.size(), 1);

    // Sent synchronously, so the panel has handled it when the call returns and no message loop is
    // needed.
    manager->sendSynchronousChangeMessage();
    EXPECT_EQ (panel.midiInputNames, (juce::StringArray { "Keys", "Pads", "Drums" }));
    EXPECT_EQ (panel.midiInputIds, (juce::StringArray { "k", "p", "d" }));
    EXPECT_EQ (panel.outputBox.getItemText (0), "System default (HDMI)");
    // Going from one row to three adds two rows of 26 px, 52 in all. The meter sources lie below
    // this list and must move down by the same amount.
    EXPECT_EQ (panel.midiInputList.getHeight(), listHeight + 2 * 26);
    EXPECT_EQ (panel.audioSourceList.getY(), sourcesY + 2 * 26);
    panel.setDeviceManager (nullptr);
}

TEST (DevicesPageTest, TheListenerMovesBetweenManagersAndLeavesWithThePanel)
{
    std::vector<std::unique_ptr<FakeAudioDeviceType>> firstTypes, secondTypes;
    firstTypes.push_back (outputType ("ALSA", { "First out" }));
    secondTypes.push_back (outputType ("JACK", { "Second out" }));
    auto* firstType = firstTypes.front().get();
    auto first = makeDeviceManager (std::move (firstTypes));
    auto second = makeDeviceManager (std::move (secondTypes));

    {
        DevicesPanelSetUp setUp;
        auto& panel = setUp.panel;
        panel.setDeviceManager (first.get());
        EXPECT_EQ (panel.outputBox.getItemText (0), "System default (First out)");

        panel.setDeviceManager (second.get());
        EXPECT_EQ (panel.outputBox.getItemText (0), "System default (Second out)");

        // The first manager's broadcasts no longer reach the panel.
        firstType->defaultOutput = "Nothing";
        first->sendSynchronousChangeMessage();
        EXPECT_EQ (panel.outputBox.getItemText (0), "System default (Second out)");

        // Without a manager the page is the plug-in's and the lists stay as they were.
        setUp.midiInputs->plugIn ("Keys", "k");
        panel.setDeviceManager (nullptr);
        EXPECT_TRUE (panel.midiInputNames.isEmpty());
        EXPECT_EQ (cardTitles (panel), juce::StringArray { "MIDI" });
        second->sendSynchronousChangeMessage();
        EXPECT_TRUE (panel.midiInputNames.isEmpty());

        // Setting the manager again reads the inputs at once. The panel is deliberately left
        // attached at the end of this block, so that its destructor has to remove the listener.
        panel.setDeviceManager (second.get());
        EXPECT_EQ (panel.midiInputNames, juce::StringArray { "Keys" });
    }

    // Gone with the panel: these broadcasts find no listener (the sanitizer would see one).
    first->sendSynchronousChangeMessage();
    second->sendSynchronousChangeMessage();
}

TEST (DevicesPageTest, PlugInShowsTheFirstTwoMidiRowsOnly)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    setUp.midiInputs->plugIn ("Keys", "k");
    panel.selectPage (OptionsPageId::devices);
    // Both rebuilds are called directly, since they must cope without a manager and must not bring
    // the standalone rows onto the page.
    panel.rebuildDeviceLists();
    panel.rebuildMidiInputList();

    EXPECT_EQ (cardTitles (panel), juce::StringArray { "MIDI" });
    // One divider separates two rows, the MIDI output and the stuck notes button.
    EXPECT_EQ (panel.cards[0].dividerYs.size(), 1u);

    for (auto* shown : std::initializer_list<juce::Component*> { &panel.midiOutLabel, &panel.midiOutBox,
                                                                 &panel.stuckNotesLabel, &panel.resetStuckNotesButton })
        EXPECT_TRUE (shown->isVisible());

    for (auto* hidden : std::initializer_list<juce::Component*> { &panel.midiHelpLabel, &panel.midiInputList,
                                                                  &panel.inputBox, &panel.outputBox, &panel.rateBox,
                                                                  &panel.bufferBox, &panel.audioSourceList,
                                                                  &panel.meterSourceHelpLabel })
        EXPECT_FALSE (hidden->isVisible());

    // Nothing to list and nothing to click without a device manager.
    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_EQ (panel.driverBox.getNumItems(), 0);
    StubEditor stub (panel);
    // Filled by hand so that row 0 has a name and an id. The click must then be ignored because
    // there is no manager, and not merely because the lists are empty.
    panel.midiInputNames = { "Keys" };
    panel.midiInputIds = { "k" };
    panel.listBoxItemClicked (0, mouseEventAt (panel, 20.0f, 10.0f));
    EXPECT_TRUE (stub.calls.empty());
}

TEST (DevicesPageTest, TheStandaloneLayoutFollowsTheRowCounts)
{
    std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
    types.push_back (outputType ("ALSA", { "Speakers" }));
    auto manager = makeDeviceManager (std::move (types));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.setDeviceManager (manager.get());
    EXPECT_EQ (cardTitles (panel), (juce::StringArray { "Audio", "MIDI", "Meter sources" }));

    // MIDI inputs: one to four rows of 26 px and the outline; more scroll.
    const std::pair<int, int> midiHeights[] { { 0, 28 }, { 1, 28 }, { 2, 54 }, { 4, 106 }, { 6, 106 } };

    for (const auto& [count, height] : midiHeights)
    {
        SCOPED_TRACE ("inputs " + juce::String (count));
        // Clears only the fake's list. The panel keeps the previous rows until the broadcast
        // below, which makes it read the new set in one step.
        setUp.midiInputs->available.clear();

        for (int i = 0; i < count; ++i)
            setUp.midiInputs->plugIn ("Input " + juce::String (i), "id" + juce::String (i));

        manager->sendSynchronousChangeMessage();
        EXPECT_EQ (panel.midiInputList.getHeight(), height);
        EXPECT_EQ (panel.midiInputList.getViewport()->getVerticalScrollBar().isVisible(), count > 4);
    }

    // Meter sources: one to six rows of 34 px; the page is laid out again only when the count
    // changes.
    const std::pair<int, int> sourceHeights[] { { 0, 36 }, { 3, 104 }, { 6, 206 }, { 8, 206 }, { 1, 36 } };

    for (const auto& [count, height] : sourceHeights)
    {
        SCOPED_TRACE ("sources " + juce::String (count));
        // Default rows are enough because only their number affects the height. Unlike the MIDI
        // inputs they are pushed in by the setter, so no broadcast is needed.
        std::vector<AudioSourceRow> rows ((size_t) count);
        panel.setAudioSources (rows);
        EXPECT_EQ (panel.audioSourceList.getHeight(), height);
    }

    panel.setDeviceManager (nullptr);
}

//==============================================================================
TEST (DevicesPageTest, MidiInputRowClicksFollowTheSpeakerZoneAndTheState)
{
    std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
    types.push_back (outputType ("ALSA", { "Speakers" }));
    auto manager = makeDeviceManager (std::move (types));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    setUp.midiInputs->plugIn ("Keys", "k");
    panel.setDeviceManager (manager.get());

    const auto w = panel.midiInputList.getVisibleRowWidth();
    const auto h = panel.midiInputList.getRowHeight();
    ASSERT_GT (w, 100);
    const auto zone = DevicesPageGeometry::midiInputSpeakerArea (w, h);
    // The zone is 22 px wide and starts 28 px from the right edge, which leaves a margin of 6 px.
    // The cases below probe its borders, so its place is fixed first.
    ASSERT_EQ (zone, juce::Rectangle<int> (w - 28, 2, 22, 22));

    juce::StringArray calls;
    bool listening = false, silenced = false;

    // Clears the four members before setting those asked for, so nothing is left from an earlier
    // combination. The queries read the two flags by reference, so a case can change the state
    // without installing them again.
    const auto assign = [&] (bool listeningQuery, bool silencedQuery, bool silencedCallback, bool enabledCallback)
    {
        panel.isMidiInputListening = nullptr;
        panel.isMidiInputSilenced = nullptr;
        panel.onMidiInputSilencedChanged = nullptr;
        panel.onMidiInputEnabledChanged = nullptr;

        if (listeningQuery)
            panel.isMidiInputListening = [&] (const juce::String&, const juce::String&) { return listening; };

        if (silencedQuery)
            panel.isMidiInputSilenced = [&] (const juce::String&, const juce::String&) { return silenced; };

        if (silencedCallback)
            panel.onMidiInputSilencedChanged = [&] (const juce::MidiDeviceInfo& d, bool s)
            { calls.add ("silenced " + d.name + " " + d.identifier + " " + (s ? "true" : "false")); };

        if (enabledCallback)
            panel.onMidiInputEnabledChanged = [&] (const juce::String& id, bool on)
            { calls.add ("enabled " + id + " " + (on ? "true" : "false")); };
    };

    // Sends the press and release to the list's own row component, so the click takes the list's
    // normal path to the panel. Two reports would be joined by "; " and fail the comparison, and
    // an empty text means that nothing was reported.
    const auto click = [&] (int x, int y)
    {
        calls.clear();
        auto* row = listRowComponent (panel.midiInputList, 0);
        EXPECT_NE (row, nullptr);
        const auto e = mouseEventAt (*row, (float) x, (float) y);
        // An earlier click may have selected the row, and a list box can treat a press on a
        // selected row differently. Deselecting gives each click the same start.
        panel.midiInputList.deselectAllRows();
        row->mouseDown (e);
        row->mouseUp (e);
        return calls.joinIntoString ("; ");
    };

    struct Case
    {
        const char* name;
        bool listening, silenced;
        int x, y;
        juce::String expected;
    };

    const auto speakerX = zone.getCentreX();
    // With a row height of 26 the zone covers y from 2 to 23, so h - 3 is inside and h - 2
    // outside. In x its right edge is exclusive: getRight() - 1 still silences, while getRight()
    // counts as the row. On an input that is not listening the speaker does nothing, and it does
    // not switch the input on either.
    const Case cases[] {
        { "speaker, listening", true, false, speakerX, 13, "silenced Keys k true" },
        { "speaker, listening and silenced", true, true, speakerX, 13, "silenced Keys k false" },
        { "speaker, not listening", false, false, speakerX, 13, "" },
        { "speaker, not listening but silenced", false, true, speakerX, 13, "" },
        { "name, not listening", false, false, 60, 13, "enabled k true" },
        { "name, listening", true, true, 60, 13, "enabled k false" },
        { "check box", false, false, 12, 13, "enabled k true" },
        { "left of the zone", true, false, zone.getX() - 1, 13, "enabled k false" },
        { "zone's first column", true, false, zone.getX(), 13, "silenced Keys k true" },
        { "zone's last column", true, false, zone.getRight() - 1, 13, "silenced Keys k true" },
        { "right margin", true, false, zone.getRight(), 13, "enabled k false" },
        { "above the zone", true, false, speakerX, 1, "enabled k false" },
        { "zone's top row", true, false, speakerX, 2, "silenced Keys k true" },
        { "zone's bottom row", true, false, speakerX, h - 3, "silenced Keys k true" },
        { "below the zone", true, false, speakerX, h - 2, "enabled k false" },
    };

    assign (true, true, true, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        listening = c.listening;
        silenced = c.silenced;
        EXPECT_EQ (click (c.x, c.y), c.expected);
    }

    // Unset members: no silencing query means "not silenced", so the speaker silences; no
    // silencing callback means the speaker does nothing at all.
    listening = true;
    assign (true, false, true, true);
    EXPECT_EQ (click (speakerX, 13), "silenced Keys k true");
    assign (true, true, false, true);
    EXPECT_EQ (click (speakerX, 13), "");

    // No listening query: the device manager's state stands in, and without an enabled callback
    // the manager is switched directly (this input cannot open here, so it stays off).
    assign (false, false, true, false);
    // With no query the manager is asked, and it has this input switched off. The speaker
    // therefore stays without effect although its callback is set.
    EXPECT_EQ (click (speakerX, 13), "");
    EXPECT_EQ (click (60, 13), "");
    EXPECT_FALSE (manager->isMidiInputDeviceEnabled ("k"));

    // Rows outside the list are ignored.
    assign (true, true, true, true);
    calls.clear();
    // Called directly because the list has no component for these rows. With one input, index 3
    // lies past the end and -1 before the start, and neither may reach the name and id arrays.
    panel.listBoxItemClicked (3, mouseEventAt (panel.midiInputList, 60.0f, 13.0f));
    panel.listBoxItemClicked (-1, mouseEventAt (panel.midiInputList, 60.0f, 13.0f));
    EXPECT_TRUE (calls.isEmpty());
    panel.setDeviceManager (nullptr);
}

TEST (DevicesPageTest, MidiInputRowGeometry)
{
    using namespace DevicesPageGeometry;

    // A usual row, a row narrower than tall, and one too small for anything.
    EXPECT_EQ (midiInputSpeakerArea (300, 26), juce::Rectangle<int> (272, 2, 22, 22));
    EXPECT_EQ (midiInputCheckBoxArea (300, 26), juce::Rectangle<int> (9, 5, 16, 16));
    EXPECT_EQ (midiInputNameArea (300, 26), juce::Rectangle<int> (34, 2, 238, 22));

    // The right margin of 6 is kept, so the area ends at 20 - 6 = 14, and the width shrinks to 8
    // so that it does not start left of the row.
    EXPECT_EQ (midiInputSpeakerArea (20, 26), juce::Rectangle<int> (6, 2, 8, 22));
    // Here the sizes stop at 0 and do not turn negative. An empty area contains no point, so a
    // click at the corner is not taken for the speaker.
    EXPECT_EQ (midiInputSpeakerArea (4, 2), juce::Rectangle<int> (-2, 2, 0, 0));
    EXPECT_FALSE (isInMidiInputSpeakerZone (0, 0, 4, 2));

    // The rate and buffer parts: side by side from 476 px, halves below.
    const auto wide = rateBufferParts ({ 10, 0, 600, 46 });
    EXPECT_EQ (wide.rate, juce::Rectangle<int> (10, 0, 220, 46));
    EXPECT_EQ (wide.buffer, juce::Rectangle<int> (246, 0, 364, 46));

    // Below the limit both parts get half of what the gap leaves: (400 - 16) / 2 = 192, with the
    // second part starting at 192 + 16 = 208.
    const auto narrow = rateBufferParts ({ 0, 0, 400, 46 });
    EXPECT_EQ (narrow.rate.getWidth(), 192);
    EXPECT_EQ (narrow.buffer, juce::Rectangle<int> (208, 0, 192, 46));

    // Ten pixels are less than the gap alone, so both widths must stop at 0.
    const auto tiny = rateBufferParts ({ 0, 0, 10, 46 });
    EXPECT_EQ (tiny.rate.getWidth(), 0);
    EXPECT_EQ (tiny.buffer.getWidth(), 0);
}

//==============================================================================
TEST (DevicesPageTest, SettersAreSilentAndControlsReportTheirTableValues)
{
    std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
    types.push_back (outputType ("ALSA", { "Speakers" }));
    auto manager = makeDeviceManager (std::move (types));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    StubEditor stub (panel);

    panel.setDeviceManager (manager.get());
    panel.setMidiOutputs ({ "USB MIDI", "", "Synth" }, { "out-a", "out-b", "out-c" }, "out-c");
    panel.setAudioInputDevices ({ "Mic", "", "Line In" }, "Line In");
    panel.setAudioOutputDeviceName ("Speakers");
    panel.setAudioSources (sampleSourceRows());
    panel.rebuildDeviceLists();
    panel.rebuildMidiInputList();
    EXPECT_TRUE (stub.calls.empty()) << stub.texts().joinIntoString ("\n");

    // Nameless entries are skipped but keep their number. "Synth" has index 2 and id 4, because id
    // 1 is "None"; the input box has no such first item, so "Line In" with index 2 has id 3.
    EXPECT_EQ (comboItems (panel.midiOutBox), (juce::StringArray { "1:None", "2:USB MIDI", "4:Synth" }));
    EXPECT_EQ (panel.midiOutBox.getSelectedId(), 4);
    EXPECT_EQ (comboItems (panel.inputBox), (juce::StringArray { "1:Mic", "3:Line In" }));
    EXPECT_EQ (panel.inputBox.getSelectedId(), 3);

    // Unknown current values leave the placeholders.
    panel.setMidiOutputs ({ "USB MIDI" }, { "out-a" }, "elsewhere");
    EXPECT_EQ (panel.midiOutBox.getSelectedId(), 0);
    EXPECT_EQ (panel.midiOutBox.getTextWhenNothingSelected(), "No device");
    // An empty current id means that no output is wanted, and it selects "None". An unknown id, as
    // above, selects nothing, so the two states stay apart.
    panel.setMidiOutputs ({}, {}, "");
    EXPECT_EQ (comboItems (panel.midiOutBox), juce::StringArray { "1:None" });
    EXPECT_EQ (panel.midiOutBox.getSelectedId(), 1);
    panel.setAudioInputDevices ({ "Mic" }, "Gone");
    EXPECT_EQ (panel.inputBox.getSelectedId(), 0);
    EXPECT_EQ (panel.inputBox.getTextWhenNothingSelected(), "Default input");
    EXPECT_TRUE (stub.calls.empty());

    // New lists without nameless entries, so that "Synth" has id 3 here and "Line In" id 2.
    panel.setMidiOutputs ({ "USB MIDI", "Synth" }, { "out-a", "out-c" }, "");
    panel.setAudioInputDevices ({ "Mic", "Line In" }, "");

    choose (panel.midiOutBox, 3);
    choose (panel.midiOutBox, 1);
    // No item has id 7, but the combo still reports the change. The panel must see that the id
    // lies outside its list and send nothing; id 5 below does the same for the inputs.
    choose (panel.midiOutBox, 7);
    choose (panel.inputBox, 2);
    choose (panel.inputBox, 5);
    panel.resetStuckNotesButton.triggerClick();
    // triggerClick only posts a message, so the button's report arrives once the queue has been
    // run. Without this the last expected call would be missing.
    deliverMessages();

    EXPECT_EQ (stub.texts(), (juce::StringArray { "onMidiOutChanged (\"out-c\")", "onMidiOutChanged (\"\")",
                                                  "onInputDeviceChanged (\"Line In\")", "onResetStuckNotes ()" }));
    panel.setDeviceManager (nullptr);
}
