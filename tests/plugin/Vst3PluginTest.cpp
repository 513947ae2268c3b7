/*
 * Both tests work on the VST3 bundle that the build has produced, not on the plug-in's classes.
 * The first loads it through JUCE's VST3 host, feeds it blocks with a chord and measures the left
 * channel for level and for two of the notes. The second looks up the notices file from the
 * library's folder and compares it with the one in the source tree.
 */
#include "options/ThirdPartyNotices.h"

#include "tests/plugin/BuiltPlugin.h"
#include "support/AudioAnalysis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
class Vst3PluginTest : public ::testing::Test
{
protected:
    // As a fixture member it exists before the test body loads the plug-in and outlives the
    // instance, which is a local of that body.
    ScopedPluginHome home;
};
} // namespace

TEST_F (Vst3PluginTest, HostLoadsThePluginAndHearsAChord)
{
    const auto bundle = builtPlugin();
    ASSERT_TRUE (bundle.isDirectory()) << "the VST3 plug-in was not built";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    ASSERT_EQ (types.size(), 1);

    const auto& description = *types[0];
    EXPECT_EQ (description.name, "Tonefold");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.category, "Instrument|Synth");

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    EXPECT_EQ (instance->getName(), "Tonefold");
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (instance->acceptsMidi());

    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    // JUCE passes inputs and outputs in one buffer, so it needs the larger of the two counts.
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    std::vector<float> left;

    // 112 blocks of 512 give 57344 samples; the measurement below reads up to 512 + 36000 + 16384
    // = 52896.
    for (int block = 0; block < 112; ++block)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;

        // The chord starts with the second block, at sample 512, which is the 512 in the window's
        // offset.
        if (block == 1)
            for (const auto note : { 57, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        instance->processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    instance->releaseResources();

    // Measured after the modulation envelope has settled, 0.75 s after the chord.
    const auto* window = left.data() + 512 + 36000;
    const int length = 16384;
    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
        peak = juce::jmax (peak, std::abs (window[i]));

    EXPECT_GT (peak, 0.05f);
    EXPECT_TRUE (hasToneAt (window, length, midiNoteFrequency (57), sampleRate));
    EXPECT_TRUE (hasToneAt (window, length, midiNoteFrequency (64), sampleRate));
}

TEST (Vst3BundleTest, TheNoticesLieInTheBundlesResources)
{
    const auto bundle = builtPlugin();
    ASSERT_TRUE (bundle.isDirectory()) << "the VST3 bundle was not built";

    // The plug-in looks from the folder of its own library inside the bundle.
    const auto contents = bundle.getChildFile ("Contents");
    const auto found = findThirdPartyNotices (contents.getChildFile ("x86_64-linux"));
    EXPECT_EQ (found, contents.getChildFile ("Resources/THIRD-PARTY-NOTICES.txt"));
    EXPECT_TRUE (found.hasIdenticalContentTo (juce::File (juce::SystemStats::getEnvironmentVariable ("TONEFOLD_SOURCE_DIR", {}))
                                                  .getChildFile ("resources/THIRD-PARTY-NOTICES.txt")));
}
