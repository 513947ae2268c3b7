#include "tests/plugin/BuiltPlugin.h"

#include "support/ChildRoutines.h"
#include "support/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A host without a display: loads the plug-in, plays a chord through it and saves its state,
    without ever opening its editor. */
const ChildRoutine hostWithoutDisplay ("hostPluginWithoutDisplay", [] (const juce::String&)
{
    const juce::ScopedJuceInitialiser_GUI initialiser;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtPlugin().getFullPathName());

    if (types.size() != 1)
        return 2;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

    if (instance == nullptr)
        return 3;

    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);

    for (int block = 0; block < 16; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;

        if (block == 0)
            for (const auto note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        instance->processBlock (buffer, midi);
    }

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->releaseResources();
    instance.reset();
    return state.isEmpty() ? 4 : 0;
});
} // namespace

// With no display named, the framework would fall back on ":0" and hold a connection to whatever
// server is there, and a host without a display would end when that server goes.
TEST (Vst3PluginDisplayTest, WithoutADisplayNamedAPluginWithoutItsEditorConnectsToNoDisplay)
{
    ASSERT_TRUE (builtPlugin().isDirectory()) << "the VST3 plug-in was not built";
    const ScopedPluginHome home;
    const TempFolder folder;
    const auto trace = folder.get().getChildFile ("connect.txt");

    // The leak checker cannot run under a tracer; the process is traced for its connections only.
    juce::String output;
    const auto result = runChildRoutine ("hostPluginWithoutDisplay", {}, 180000, &output,
                                         { "DISPLAY=", "ASAN_OPTIONS=detect_odr_violation=0:detect_leaks=0" },
                                         { "strace", "-f", "-qq", "-e", "trace=connect", "-o", trace.getFullPathName() });
    ASSERT_EQ (result, 0) << output;

    const auto calls = trace.loadFileAsString();
    ASSERT_TRUE (trace.existsAsFile()) << "the tracer did not run: " << output;
    EXPECT_FALSE (calls.contains ("X11-unix")) << calls;
}
