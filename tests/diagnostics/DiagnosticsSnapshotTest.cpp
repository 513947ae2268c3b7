/*
 * Checks which keys makeDiagnosticsSnapshot writes, in which order and with what values, for an
 * application, a plug-in and no processor at all. Each test fills a DiagnosticsSources, usually
 * through sourcesFor, changes the field it is about, and reads the returned object back. Comparing
 * whole key lists catches a key that is added, lost or moved. Audio devices come from fakes
 * reached through managerHook, which answers with the shared currentManager, so a test that sets
 * that pointer has to clear it again before its manager goes.
 */
#include "diagnostics/DiagnosticsSnapshot.h"
#include "log/CrashHistory.h"
#include "support/BareProcessor.h"
#include "support/FakeAudioDevices.h"
#include "support/StringArrayPrinter.h"

#include <gtest/gtest.h>

using tonefold::test::BareProcessor;
using tonefold::test::FakeAudioDeviceManager;
using tonefold::test::FakeAudioDeviceType;

namespace
{
// The hook takes no arguments, so the manager it answers with has to live outside the tests. Null
// stands for a hook that has no manager to offer.
juce::AudioDeviceManager* currentManager = nullptr;
juce::AudioDeviceManager* managerHook() { return currentManager; }

// The framework keeps properties in the order they were set, so comparing this list checks the
// order as well as the presence of the keys.
juce::StringArray keysOf (const juce::DynamicObject::Ptr& object)
{
    juce::StringArray keys;

    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());

    return keys;
}

// The leading keys of an application's report. A plug-in's report has "host" between "wrapper" and
// "sampleRate", which is why its test spells out its own list.
const juce::StringArray standaloneBaseKeys { "appVersion", "os", "osIs64Bit", "device", "cpu", "cpuCores", "ramMB",
                                             "language", "wrapper", "sampleRate", "blockSize" };

// The first list is taken by value, so appending here leaves the shared constant as it was.
juce::StringArray concat (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

// The result points at the processor without owning it, so the processor has to outlive every
// snapshot made from these sources. The device hook, the hosted plug-in and the MIDI inputs stay
// at their defaults for the tests to set.
DiagnosticsSources sourcesFor (const juce::AudioProcessor& processor)
{
    DiagnosticsSources sources;
    sources.processor = &processor;
    sources.layoutName = "Wide Layout";
    sources.editorWidth = 1280;
    sources.editorHeight = 720;
    sources.sourceMode = 2;
    sources.recentCrashes = CrashHistory::toJson();
    return sources;
}

// Clears the shared pointer on every way out of a test, including the early return of a failed
// ASSERT. Without it the next test's hook would answer with a destroyed manager.
struct HookReset
{
    ~HookReset() { currentManager = nullptr; }
};
} // namespace

TEST (DiagnosticsSnapshotTest, StandaloneWithoutAnOpenDeviceSaysNoneOpen)
{
    BareProcessor processor (juce::AudioProcessor::wrapperType_Standalone);
    // A manager without device types has nothing to open, yet it exists, so the hook does not
    // answer null.
    FakeAudioDeviceManager manager ({});
    currentManager = &manager;
    // Declared after the manager, so it is destroyed first and the pointer is cleared while the
    // manager still lives.
    HookReset reset;

    auto sources = sourcesFor (processor);
    sources.deviceManagerHook = &managerHook;
    const auto snapshot = makeDiagnosticsSnapshot (sources);

    // The device key is there with a placeholder text, while "audioDeviceType" is left out because
    // no device can name its type.
    EXPECT_EQ (keysOf (snapshot), concat (standaloneBaseKeys, { "layout", "editorSize", "sourceMode", "audioDevice", "midiInputs" }));
    EXPECT_EQ (snapshot->getProperty ("audioDevice").toString(), "(none open)");
    EXPECT_EQ (snapshot->getProperty ("layout").toString(), "Wide Layout");
    EXPECT_EQ (snapshot->getProperty ("editorSize").toString(), "1280x720");
    EXPECT_EQ (snapshot->getProperty ("sourceMode"), juce::var (2));
    EXPECT_EQ (snapshot->getProperty ("wrapper").toString(), "Standalone");
}

TEST (DiagnosticsSnapshotTest, StandaloneWithAnOpenDeviceNamesItAndItsType)
{
    BareProcessor processor (juce::AudioProcessor::wrapperType_Standalone);
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<FakeAudioDeviceType> ("Fake ALSA", juce::StringArray { "Studio Mic" }));
    FakeAudioDeviceManager manager (std::move (types));
    // Two inputs, no outputs, no saved state, and a default device allowed. The framework returns
    // an error text, so an empty string means success.
    ASSERT_EQ (manager.initialise (2, 0, nullptr, true), "");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    currentManager = &manager;
    HookReset reset;

    auto sources = sourcesFor (processor);
    sources.deviceManagerHook = &managerHook;
    const auto snapshot = makeDiagnosticsSnapshot (sources);

    // The type comes directly before the device name. This is the one key the list gains over the
    // report with no device open.
    EXPECT_EQ (keysOf (snapshot), concat (standaloneBaseKeys, { "layout", "editorSize", "sourceMode", "audioDeviceType",
                                                                "audioDevice", "midiInputs" }));
    EXPECT_EQ (snapshot->getProperty ("audioDeviceType").toString(), "Fake ALSA");
    EXPECT_EQ (snapshot->getProperty ("audioDevice").toString(), "Studio Mic");
}

TEST (DiagnosticsSnapshotTest, PluginHasNoDeviceKeysAndNamesItsHost)
{
    BareProcessor processor (juce::AudioProcessor::wrapperType_VST3);

    // Both ways for a plug-in to have no manager must give the same keys: no hook at all, and a
    // hook that returns null.
    for (const bool hookSet : { false, true })
    {
        SCOPED_TRACE (hookSet ? "hook answering none" : "no hook");
        auto sources = sourcesFor (processor);
        sources.deviceManagerHook = hookSet ? &managerHook : nullptr;   // currentManager is null
        const auto snapshot = makeDiagnosticsSnapshot (sources);

        // No "audioDevice" key appears, not even "(none open)". That text is kept for a manager
        // that exists without an open device.
        EXPECT_EQ (keysOf (snapshot), juce::StringArray ({ "appVersion", "os", "osIs64Bit", "device", "cpu", "cpuCores",
                                                           "ramMB", "language", "wrapper", "host", "sampleRate",
                                                           "blockSize", "layout", "editorSize", "sourceMode", "midiInputs" }));
        EXPECT_EQ (snapshot->getProperty ("wrapper").toString(), "VST3");
    }
}

TEST (DiagnosticsSnapshotTest, HostedPluginOnlyWhileOneIsLoaded)
{
    BareProcessor processor (juce::AudioProcessor::wrapperType_Standalone);
    auto sources = sourcesFor (processor);

    // With no plug-in loaded the key is missing altogether, rather than present with an empty
    // value.
    EXPECT_FALSE (makeDiagnosticsSnapshot (sources)->hasProperty ("hostedPlugin"));

    sources.hostedPlugin = juce::String ("Surge XT");
    const auto snapshot = makeDiagnosticsSnapshot (sources);
    EXPECT_EQ (snapshot->getProperty ("hostedPlugin").toString(), "Surge XT");
    // The optional key goes directly behind "sourceMode", so the keys before it keep their places
    // whether or not a plug-in is loaded.
    EXPECT_EQ (keysOf (snapshot).indexOf ("hostedPlugin"), keysOf (snapshot).indexOf ("sourceMode") + 1);
}

TEST (DiagnosticsSnapshotTest, MidiInputsListNameThenListeningInSystemOrder)
{
    BareProcessor processor (juce::AudioProcessor::wrapperType_Standalone);
    auto sources = sourcesFor (processor);

    // None: an empty list, not a missing key.
    {
        const auto snapshot = makeDiagnosticsSnapshot (sources);
        ASSERT_TRUE (snapshot->getProperty ("midiInputs").isArray());
        EXPECT_EQ (snapshot->getProperty ("midiInputs").getArray()->size(), 0);
        EXPECT_TRUE (juce::JSON::toString (juce::var (snapshot.get()), true).contains ("\"midiInputs\": []"));
    }

    // Two inputs share a name and differ in their identifiers, so the listening state has to be
    // asked by identifier and equal names must not be merged.
    sources.midiInputs = { juce::MidiDeviceInfo ("Keystation 49", "hw:1"), juce::MidiDeviceInfo ("Pads", "hw:2"),
                           juce::MidiDeviceInfo ("Keystation 49", "hw:3") };
    juce::StringArray asked;
    // Records each identifier it is asked about and answers true for all but "hw:2", which gives
    // true, false, true for the three inputs.
    sources.isMidiInputListening = [&asked] (const juce::String& id) { asked.add (id); return id != "hw:2"; };

    const auto snapshot = makeDiagnosticsSnapshot (sources);
    // The array belongs to the snapshot, so this pointer is good for as long as the snapshot is
    // held.
    const auto* inputs = snapshot->getProperty ("midiInputs").getArray();
    ASSERT_NE (inputs, nullptr);
    ASSERT_EQ (inputs->size(), 3);
    EXPECT_EQ (juce::JSON::toString ((*inputs)[0], true), R"({"name": "Keystation 49", "listening": true})");
    EXPECT_EQ (juce::JSON::toString ((*inputs)[1], true), R"({"name": "Pads", "listening": false})");
    EXPECT_EQ (juce::JSON::toString ((*inputs)[2], true), R"({"name": "Keystation 49", "listening": true})");
    // Equality with the full list shows that each input was asked about once and in the order
    // given, with no sorting.
    EXPECT_EQ (asked, juce::StringArray ({ "hw:1", "hw:2", "hw:3" }));

    // Without an answer, nothing is listening.
    sources.isMidiInputListening = nullptr;
    const auto unanswered = makeDiagnosticsSnapshot (sources);
    EXPECT_EQ ((*unanswered->getProperty ("midiInputs").getArray())[1]["listening"], juce::var (false));
}

TEST (DiagnosticsSnapshotTest, RecentCrashesOnlyWhenThereAreAny)
{
    BareProcessor processor (juce::AudioProcessor::wrapperType_Standalone);
    auto sources = sourcesFor (processor);

    // Nothing records crashes, so the history is empty in every report.
    EXPECT_FALSE (makeDiagnosticsSnapshot (sources)->hasProperty ("recentCrashes"));

    // A void value counts as no crashes, just as the history's own empty answer does.
    sources.recentCrashes = juce::var();
    EXPECT_FALSE (makeDiagnosticsSnapshot (sources)->hasProperty ("recentCrashes"));

    // One entry is enough to make the key appear, and it then comes last, behind "midiInputs".
    sources.recentCrashes = juce::Array<juce::var> { juce::var ("!! CRASH: code 0xc0000005") };
    const auto snapshot = makeDiagnosticsSnapshot (sources);
    EXPECT_EQ (keysOf (snapshot).strings.getLast(), "recentCrashes");
    EXPECT_EQ (snapshot->getProperty ("recentCrashes").getArray()->size(), 1);
}

TEST (DiagnosticsSnapshotTest, WithoutAProcessorOnlyTheEditorsPartIsThere)
{
    // The processor is left unset, so every key taken from the system or the processor drops out,
    // from "appVersion" to "blockSize". The editor's keys stay, the layout as an empty text.
    DiagnosticsSources sources;
    sources.editorWidth = 300;
    sources.editorHeight = 200;
    const auto snapshot = makeDiagnosticsSnapshot (sources);

    EXPECT_EQ (keysOf (snapshot), juce::StringArray ({ "layout", "editorSize", "sourceMode", "midiInputs" }));
    EXPECT_EQ (snapshot->getProperty ("layout").toString(), "");
    EXPECT_EQ (snapshot->getProperty ("editorSize").toString(), "300x200");
}
