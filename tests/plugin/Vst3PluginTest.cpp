#include "options/ThirdPartyNotices.h"

#include "support/AudioAnalysis.h"
#include "support/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tonefold::test;

namespace
{
juce::File builtPlugin()
{
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});

    for (const auto* config : { "Debug", "Release", "RelWithDebInfo", "MinSizeRel" })
    {
        const auto bundle = juce::File (binaryDir).getChildFile ("Tonefold_artefacts").getChildFile (config)
                                .getChildFile ("VST3").getChildFile ("Tonefold.vst3");
        if (bundle.isDirectory())
            return bundle;
    }

    return {};
}

class Vst3PluginTest : public ::testing::Test
{
protected:
    Vst3PluginTest()
        : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        // The plug-in keeps its log in the user's folders; give it a home of its own.
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    }

    ~Vst3PluginTest() override
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    TempFolder home;
    juce::String previousHome;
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

    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    std::vector<float> left;

    for (int block = 0; block < 112; ++block)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;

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
