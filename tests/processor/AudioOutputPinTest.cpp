/*
 * Drives the output pin against fake ALSA and JACK drivers and checks which device ends up open,
 * what is logged and what reaches the preferences file. A test sets up drivers or preferences,
 * usually opens the default output, then calls applyAudioOutputPin, which stands for one periodic
 * check. In these tests it returns true when it went to the device, even if opening failed, and
 * false when it left the output alone. Log lines are taken in batches, so the order of calls and
 * of takeLines matters.
 */
#include "processor/AudioOutputPin.h"

#include "processor/TonefoldProcessor.h"

#include "support/FakeAudioDevices.h"
#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
    /** A processor and an output pin on a real device manager over two fake drivers: "ALSA" (the
        current one) and "JACK". */
    struct Pin
    {
        explicit Pin (juce::StringArray alsaOutputs = { "Speakers", "Headphones" },
                      juce::StringArray jackOutputs = { "system", "USB Interface" })
        {
            auto alsaType = FakeAudioDeviceType::withOutputs ("ALSA", alsaOutputs);
            auto jackType = FakeAudioDeviceType::withOutputs ("JACK", jackOutputs);
            // Plain pointers are kept before ownership moves to the manager, so a test can plug
            // devices in and out later. They are valid only as long as dm lives.
            alsa = alsaType.get();
            jack = jackType.get();

            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.push_back (std::move (alsaType));
            types.push_back (std::move (jackType));
            dm = std::make_unique<FakeAudioDeviceManager> (std::move (types));

            // The pin gets at the manager only through the first hook. The second would save the
            // wrapper's state; here it just counts.
            pin = std::make_unique<AudioOutputPin> (processor, AudioOutputPin::Standalone { [this] { return dm.get(); },
                                                                                           [this] { ++standaloneSaves; } });
            pin->onSourceStatusChanged = [this] { ++statusUpdates; };
            pin->onAudioOutputDeviceNameChanged = [this] (const juce::String& name) { shownNames.add (name); };
        }

        ~Pin()
        {
            // The pin goes first, while the manager its hook returns still exists. Leaving this to
            // the members' own destruction would also end logged and shownNames, declared after
            // the pin, before the pin itself.
            pin.reset();
            dm.reset();
        }

        /** Opens the system default output as the application's wrapper does at start. */
        void startAudio()
        {
            // No inputs, two outputs and no saved setup, so the default device is chosen. The log
            // is cleared afterwards and the tests see only what comes later.
            dm->initialise (0, 2, nullptr, false);
            logged.clear();
        }

        // Asks the manager for the device that is really open, not for the name in its setup, so a
        // failed open shows as "(closed)".
        juce::String openDevice() const
        {
            auto* device = dm->getCurrentAudioDevice();
            return device != nullptr ? device->getName() : juce::String ("(closed)");
        }

        juce::String currentDriver() const
        {
            auto* type = dm->getCurrentDeviceTypeObject();
            return type != nullptr ? type->getTypeName() : juce::String();
        }

        // Empties the log as it reads, so each expectation covers just the lines since the
        // previous call.
        juce::StringArray takeLines()
        {
            auto lines = logged.lines();
            logged.clear();
            return lines;
        }

        TonefoldPrefs& prefs()   { return processor.prefs; }
        // Read from disk, which shows that a value was written out and not merely changed in
        // memory.
        juce::String savedPrefsText() const   { return (folder / "prefs.xml").loadFileAsString(); }

        TempFolder folder;
        // Declared after the folder, because it is constructed with the folder's path.
        TonefoldProcessor processor { folder.get() };
        FakeAudioDeviceType* alsa = nullptr;
        FakeAudioDeviceType* jack = nullptr;
        std::unique_ptr<FakeAudioDeviceManager> dm;
        std::unique_ptr<AudioOutputPin> pin;
        LogCapture logged;
        int standaloneSaves = 0, statusUpdates = 0;
        juce::StringArray shownNames;
    };
}

TEST (AudioOutputPinTest, WithoutAPinTheOutputFollowsTheSystemDefault)
{
    Pin p;
    p.startAudio();
    ASSERT_EQ (p.openDevice(), "Speakers");

    // Where it should be: nothing to do, but the device's rate and buffer are remembered.
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.takeLines().isEmpty());
    EXPECT_EQ (p.prefs().audioOutputRate, 48000.0);
    EXPECT_EQ (p.prefs().audioOutputBuffer, 256);
    EXPECT_TRUE (p.savedPrefsText().contains ("audioOutputBuffer=\"256\""));

    // The log's di is the default's index in the device list: Headphones is second, so 1.
    p.alsa->defaultOutput = "Headphones";
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: Speakers -> Headphones (system default, di=1, 2 outputs)" }));
    EXPECT_EQ (p.openDevice(), "Headphones");
    // Following the default must not turn into a pin, or the next change of the default would be
    // ignored.
    EXPECT_TRUE (p.prefs().audioOutputDevicePin.isEmpty());

    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.takeLines().isEmpty());

    // A default that is not listed: the first device.
    p.alsa->defaultOutput = "Gone";
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: Headphones -> Speakers (system default, di=-1, 2 outputs)" }));
}

TEST (AudioOutputPinTest, APinnedDeviceThatLeavesIsReplacedByTheDefaultAndTakenBackWhenItReturns)
{
    Pin p ({ "Speakers", "Headphones", "USB Interface" });
    p.startAudio();

    // Choosing a device moves the output at once, without waiting for the next check, and tells
    // both callbacks once. The driver is recorded along with the name.
    p.pin->setAudioOutputPin ("USB Interface");
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: Speakers -> USB Interface (pinned, di=-1, 3 outputs)" }));
    EXPECT_EQ (p.openDevice(), "USB Interface");
    EXPECT_EQ (p.prefs().audioOutputDeviceType, "ALSA");
    EXPECT_EQ (p.shownNames, (juce::StringArray { "USB Interface" }));
    EXPECT_EQ (p.statusUpdates, 1);

    // Unplugged: the system closes it and the driver stops listing it at the next scan.
    p.alsa->connectedOutputs.removeString ("USB Interface");
    p.dm->closeAudioDevice();
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    // The old name is still given although the device is closed. Two outputs instead of three show
    // that the driver was scanned again before the choice was made.
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: USB Interface -> Speakers (system default, di=0, 2 outputs)" }));
    EXPECT_EQ (p.openDevice(), "Speakers");
    // The pin survives while the default stands in for it; that is what lets the device be taken
    // back below.
    EXPECT_EQ (p.prefs().audioOutputDevicePin, "USB Interface");

    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.takeLines().isEmpty());

    // Plugged in again and listed by the driver: moved back.
    p.alsa->connectedOutputs.add ("USB Interface");
    p.alsa->noticeDeviceChanges();
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: Speakers -> USB Interface (pinned, di=-1, 3 outputs)" }));
    EXPECT_EQ (p.openDevice(), "USB Interface");
}

TEST (AudioOutputPinTest, APinnedDeviceComesBackOnADriverThatListsItOnlyAfterAScan)
{
    Pin p ({ "Speakers", "Headphones", "USB Interface" });
    p.startAudio();
    p.pin->setAudioOutputPin ("USB Interface");
    p.alsa->connectedOutputs.removeString ("USB Interface");
    p.dm->closeAudioDevice();
    ASSERT_TRUE (p.pin->applyAudioOutputPin());
    ASSERT_EQ (p.openDevice(), "Speakers");
    // Drops the lines of the preparation, which the test above already checks.
    p.takeLines();

    // Still away: each check looks again, and the default keeps playing.
    const auto scans = p.alsa->scans;
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    // The scan count has to rise even though nothing is moved: on such a driver, looking again is
    // the only way to notice the device's return.
    EXPECT_GT (p.alsa->scans, scans);
    EXPECT_TRUE (p.takeLines().isEmpty());

    // Plugged in again; the driver is not told, only its next scan lists the device.
    p.alsa->connectedOutputs.add ("USB Interface");
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: Speakers -> USB Interface (pinned, di=-1, 3 outputs)" }));
    EXPECT_EQ (p.openDevice(), "USB Interface");

    // Back where it belongs: no more scans.
    const auto scansAtHome = p.alsa->scans;
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    // Once the pinned device is open, a check must not scan, so the count stays exactly equal.
    EXPECT_EQ (p.alsa->scans, scansAtHome);
}

TEST (AudioOutputPinTest, AFileFromBeforeThePinAdoptsTheOpenDeviceOnce)
{
    Pin p;
    p.prefs().adoptAudioOutputPin = true;

    // No device named yet: the flag waits, and the default is opened.
    p.dm->getAvailableDeviceTypes();
    // Nothing is open yet, so there is no device to adopt. The check opens the default and leaves
    // the flag for a later one.
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.prefs().adoptAudioOutputPin);
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: (none) -> Speakers (system default, di=0, 2 outputs)" }));

    p.alsa->defaultOutput = "Headphones";
    // False, because adopting writes the preferences but does not touch the device. Without the
    // flag, the changed default would have moved the output to Headphones, as in the first test.
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray {
        "Audio output: adopted 'Speakers' as the pin (upgrade from a build with no pin; following the system default here would have moved the user)." }));
    EXPECT_FALSE (p.prefs().adoptAudioOutputPin);
    EXPECT_EQ (p.prefs().audioOutputDevicePin, "Speakers");
    EXPECT_EQ (p.prefs().audioOutputDeviceType, "ALSA");
    EXPECT_TRUE (p.savedPrefsText().contains ("audioOutputDevicePin=\"Speakers\""));
    EXPECT_EQ (p.openDevice(), "Speakers");   // the user was not moved to the new default

    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.takeLines().isEmpty());
}

TEST (AudioOutputPinTest, APinSavedByNameOnlyRecordsItsDriverAndSwitchesThere)
{
    Pin p;
    p.startAudio();
    // Set directly and not through setAudioOutputPin, so no driver is recorded, as in a file that
    // holds only the name.
    p.prefs().audioOutputDevicePin = "USB Interface";

    // One call does three things in this order: it finds the driver that lists the name, switches
    // to it and opens the device. The last line starts from "system" because the switch has
    // already opened JACK's own default.
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray {
        "Audio output: pin 'USB Interface' belongs to driver JACK (recorded; it was saved by name only)",
        "Audio output: driver ALSA -> JACK (pinned)",
        "Audio output: system -> USB Interface (pinned, di=-1, 2 outputs)" }));
    EXPECT_EQ (p.prefs().audioOutputDeviceType, "JACK");
    EXPECT_TRUE (p.savedPrefsText().contains ("audioOutputDeviceType=\"JACK\""));
    EXPECT_EQ (p.currentDriver(), "JACK");
    EXPECT_EQ (p.openDevice(), "USB Interface");
    // The switch stays counted until a later check finds the driver matching.
    EXPECT_EQ (p.pin->getOutputDriverSwitches(), 1);

    // Matching now: the switch count starts over.
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.pin->getOutputDriverSwitches(), 0);
}

TEST (AudioOutputPinTest, APinSavedByNameOnlyThatTheCurrentDriverListsStaysThere)
{
    // driverAfter is the driver recorded in the preferences. The driver in use is ALSA in both
    // cases and is checked separately.
    struct Case
    {
        const char* pin;
        juce::StringArray lines;
        juce::String driverAfter;
    };

    const Case cases[] = {
        { "Headphones",
          { "Audio output: pin 'Headphones' belongs to driver ALSA (recorded; it was saved by name only)",
            "Audio output: Speakers -> Headphones (pinned, di=-1, 2 outputs)" },
          "ALSA" },
        // Listed by no driver: nothing recorded, the current driver's default plays.
        { "Nowhere", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pin);
        // A new set for each case, so neither the recorded driver nor the open device carries
        // over.
        Pin p;
        p.startAudio();
        p.prefs().audioOutputDevicePin = c.pin;
        p.pin->applyAudioOutputPin();
        EXPECT_EQ (p.takeLines(), c.lines);
        EXPECT_EQ (p.prefs().audioOutputDeviceType, c.driverAfter);
        EXPECT_EQ (p.currentDriver(), "ALSA");
    }
}

TEST (AudioOutputPinTest, FiveFailedOpensOfOneTargetStopTheAttemptsUntilSomethingResetsThem)
{
    Pin p ({ "Speakers" });
    // Set before the audio starts, so the very first open fails as well and the test begins with
    // no device.
    p.alsa->openErrors["Speakers"] = "Device or resource busy";
    p.startAudio();
    ASSERT_EQ (p.openDevice(), "(closed)");

    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        SCOPED_TRACE (attempt);
        // A failed attempt also returns true and logs both the move and the error; only the count
        // tells how often it has been tried.
        EXPECT_TRUE (p.pin->applyAudioOutputPin());
        const auto lines = p.takeLines();
        ASSERT_EQ (lines.size(), 2);
        EXPECT_TRUE (lines[0].endsWith ("-> Speakers (system default, di=0, 1 outputs)")) << lines[0];
        EXPECT_EQ (lines[1], "Audio output: FAILED to open \"Speakers\": Device or resource busy");
        EXPECT_EQ (p.pin->getOutputOpenAttempts(), attempt);
    }

    // The budget of five is spent: no attempt, no log line, although the output is still closed.
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.takeLines().isEmpty());

    // A long gap gives a fresh budget.
    p.pin->resetOpenAttempts();
    // The target is forgotten together with the count, so the same device counts as new and the
    // next attempt is number 1.
    EXPECT_TRUE (p.pin->getLastOutputTarget().isEmpty());
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.pin->getOutputOpenAttempts(), 1);

    // So does the user's choice of device; and the device opening at last.
    for (int i = 0; i < 5; ++i)
        p.pin->applyAudioOutputPin();

    // The budget is used up again here: one attempt after the reset and four of the five calls
    // above; the fifth did nothing.
    p.alsa->openErrors.clear();
    p.pin->setAudioOutputPin ("Speakers");
    EXPECT_EQ (p.openDevice(), "Speakers");
    // The successful open is itself attempt 1. The count falls to 0 only at the next check, which
    // finds the right device open.
    EXPECT_EQ (p.pin->getOutputOpenAttempts(), 1);
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.pin->getOutputOpenAttempts(), 0);
}

TEST (AudioOutputPinTest, ADriverThatDoesNotComeUpIsTriedThreeTimes)
{
    // Nothing ever opens, so switching drivers does not wait for an open device to settle.
    Pin p ({ "Speakers" }, { "USB Interface" });
    // Makes each open on the driver fail, whatever the device, unlike openErrors, which is set per
    // name.
    p.alsa->openError = "no";
    p.jack->openError = "no";
    p.dm->getAvailableDeviceTypes();
    p.prefs().audioOutputDevicePin = "USB Interface";
    p.prefs().audioOutputDeviceType = "JACK";

    // Takes the lines out of the log, so a second call counts only newer switches. The failed
    // opens logged in between are ignored, as only the exact line counts.
    const auto countSwitches = [&p]
    {
        int n = 0;
        for (auto& line : p.takeLines())
            n += line == "Audio output: driver ALSA -> JACK (pinned)" ? 1 : 0;
        return n;
    };

    for (int i = 0; i < 5; ++i)
    {
        p.pin->applyAudioOutputPin();
        // Rounds 0 to 2 switch to JACK. From round 3 the limit holds, and the driver stays at the
        // ALSA that the previous round put back.
        EXPECT_EQ (p.currentDriver(), i < 3 ? "JACK" : "ALSA");
        p.dm->setCurrentAudioDeviceType ("ALSA", false);   // the framework falls back
    }

    EXPECT_EQ (countSwitches(), 3);
    EXPECT_EQ (p.pin->getOutputDriverSwitches(), 3);

    // The driver matching the pin again resets the count.
    p.dm->setCurrentAudioDeviceType ("JACK", false);
    // No switch is needed here, and just that finding sets the count to 0 and allows new ones.
    p.pin->applyAudioOutputPin();
    EXPECT_EQ (p.pin->getOutputDriverSwitches(), 0);
    p.dm->setCurrentAudioDeviceType ("ALSA", false);
    p.takeLines();
    p.pin->applyAudioOutputPin();
    EXPECT_EQ (countSwitches(), 1);

    // So does the user's choice of a driver.
    for (int i = 0; i < 3; ++i)
    {
        p.dm->setCurrentAudioDeviceType ("ALSA", false);
        p.pin->applyAudioOutputPin();
    }

    // The count is at 3 once more: one switch before the loop and two in it, while its third round
    // was refused.
    p.dm->setCurrentAudioDeviceType ("ALSA", false);
    // ALSA is already current, so it is the choice itself that clears the count, not a change of
    // driver.
    p.pin->setAudioOutputDriver ("ALSA");
    EXPECT_EQ (p.pin->getOutputDriverSwitches(), 0);
}

TEST (AudioOutputPinTest, ChoosingADriverThatDoesNotListThePinClearsIt)
{
    Pin p;
    p.startAudio();
    p.pin->setAudioOutputPin ("Headphones");
    p.takeLines();
    p.shownNames.clear();

    // A driver that is not there is ignored altogether: the pin stays and nothing is logged.
    p.pin->setAudioOutputDriver ("Nonexistent");
    EXPECT_EQ (p.prefs().audioOutputDevicePin, "Headphones");
    EXPECT_TRUE (p.takeLines().isEmpty());

    p.pin->setAudioOutputDriver ("JACK");
    EXPECT_TRUE (p.prefs().audioOutputDevicePin.isEmpty());
    EXPECT_EQ (p.prefs().audioOutputDeviceType, "JACK");
    EXPECT_EQ (p.currentDriver(), "JACK");
    // With the pin gone, the output follows the default of the chosen driver.
    EXPECT_EQ (p.openDevice(), "system");
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: driver -> JACK (chosen)" }));
    // An empty name is how the display learns that no device is pinned any more.
    EXPECT_EQ (p.shownNames, (juce::StringArray { "" }));
    EXPECT_TRUE (p.savedPrefsText().contains ("audioOutputDeviceType=\"JACK\""));

    // A pin the chosen driver lists is kept.
    p.pin->setAudioOutputPin ("USB Interface");
    p.takeLines();
    p.pin->setAudioOutputDriver ("JACK");
    EXPECT_EQ (p.prefs().audioOutputDevicePin, "USB Interface");
}

TEST (AudioOutputPinTest, RateAndBufferAreRestoredAfterADriverSwitchAndRecordedWhileSatisfied)
{
    Pin p;

    for (auto* type : { p.alsa, p.jack })
    {
        type->sampleRates = { 44100.0, 48000.0, 96000.0 };
        type->bufferSizes = { 256, 128, 512 };
    }

    p.startAudio();
    p.prefs().audioOutputDevicePin = "USB Interface";
    p.prefs().audioOutputDeviceType = "JACK";
    // Different from the 48000 Hz and 256 samples the other tests see after opening, so finding
    // them on the device below shows they came from the preferences.
    p.prefs().audioOutputRate = 96000.0;
    p.prefs().audioOutputBuffer = 512;

    // Here the output has to move, so the saved rate and buffer are applied to the new device and
    // not overwritten by the values JACK opened with.
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.takeLines(), (juce::StringArray {
        "Audio output: driver ALSA -> JACK (pinned)",
        "Audio output: system -> USB Interface (pinned, di=-1, 2 outputs)" }));

    auto* device = p.dm->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "USB Interface");
    EXPECT_EQ (device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);

    // Changed by the user in the wrapper's settings: recorded while the output is where it belongs.
    auto setup = p.dm->getAudioDeviceSetup();
    setup.sampleRate = 44100.0;
    setup.bufferSize = 128;
    ASSERT_TRUE (p.dm->setAudioDeviceSetup (setup, true).isEmpty());

    // The right device is open this time, so values flow the other way: the device's 44100 and 128
    // replace the saved 96000 and 512.
    EXPECT_FALSE (p.pin->applyAudioOutputPin());
    EXPECT_EQ (p.prefs().audioOutputRate, 44100.0);
    EXPECT_EQ (p.prefs().audioOutputBuffer, 128);
    EXPECT_TRUE (p.savedPrefsText().contains ("audioOutputBuffer=\"128\""));
}

TEST (AudioOutputPinTest, AnInputDeviceInTheSetupIsDropped)
{
    Pin p;
    p.alsa->inputNames = { "Mic" };
    p.startAudio();
    auto setup = p.dm->getAudioDeviceSetup();
    setup.inputDeviceName = "Mic";
    setup.useDefaultInputChannels = true;
    ASSERT_TRUE (p.dm->setAudioDeviceSetup (setup, true).isEmpty());

    // True although Speakers is the right output: an input device in the setup is reason enough to
    // open it again without one.
    EXPECT_TRUE (p.pin->applyAudioOutputPin());
    EXPECT_TRUE (p.dm->getAudioDeviceSetup().inputDeviceName.isEmpty());
    EXPECT_EQ (p.openDevice(), "Speakers");
}

TEST (AudioOutputPinTest, TheStatusLineNamesTheDeviceAndThePin)
{
    Pin p;
    p.dm->getAvailableDeviceTypes();
    p.pin->logAudioOutputStatus();
    EXPECT_EQ (p.takeLines(), (juce::StringArray { "Audio output: (no device open) [following the system default]" }));

    p.startAudio();
    p.pin->logAudioOutputStatus();
    p.prefs().audioOutputDevicePin = "Speakers";
    // The pin was written straight into the preferences, so only the text in brackets changes;
    // logging the status moves nothing.
    p.pin->logAudioOutputStatus();

    EXPECT_EQ (p.takeLines(), (juce::StringArray {
        "Audio output: Speakers @ 48000 Hz, 256 samples [following the system default]",
        "Audio output: Speakers @ 48000 Hz, 256 samples [pinned: Speakers]" }));
}

TEST (AudioOutputPinTest, TheStandaloneStateIsSavedOnlyWhenItChanged)
{
    Pin p;
    p.startAudio();

    p.pin->saveStandaloneAudioState();
    // There is no earlier state to compare with, so the first call saves.
    EXPECT_EQ (p.standaloneSaves, 1);
    p.pin->saveStandaloneAudioState();
    EXPECT_EQ (p.standaloneSaves, 1);

    // The processor state changed.
    p.processor.themeMode = 1;
    p.pin->saveStandaloneAudioState();
    EXPECT_EQ (p.standaloneSaves, 2);
    p.pin->saveStandaloneAudioState();
    EXPECT_EQ (p.standaloneSaves, 2);

    // The device setup changed.
    p.alsa->defaultOutput = "Headphones";
    // Moving to Headphones changes the manager's setup, while the processor state checked above is
    // left alone.
    ASSERT_TRUE (p.pin->applyAudioOutputPin());
    p.pin->saveStandaloneAudioState();
    EXPECT_EQ (p.standaloneSaves, 3);
    p.pin->saveStandaloneAudioState();
    EXPECT_EQ (p.standaloneSaves, 3);
}

TEST (AudioOutputPinTest, InThePlugInNothingHappens)
{
    TempFolder folder;
    TonefoldProcessor processor { folder.get() };
    // Set so that a check that did anything would use it up; it must still be set at the end.
    processor.prefs.adoptAudioOutputPin = true;
    LogCapture logged;

    // Without a standalone wrapper the hooks yield no device manager, and each call below has to
    // cope with that null and leave log and preferences untouched.
    AudioOutputPin pin (processor, AudioOutputPin::Standalone::fromHooks());
    ASSERT_EQ (pin.getDeviceManager(), nullptr);

    EXPECT_FALSE (pin.applyAudioOutputPin());
    EXPECT_FALSE (pin.applyPinnedDriver());
    pin.setAudioOutputDriver ("ALSA");
    pin.logAudioOutputStatus();
    pin.saveStandaloneAudioState();

    EXPECT_TRUE (processor.prefs.adoptAudioOutputPin);
    EXPECT_TRUE (processor.prefs.audioOutputDeviceType.isEmpty());
    EXPECT_TRUE (logged.lines().isEmpty());
}
