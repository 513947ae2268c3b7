/*
 * Checks that a hosted instrument plug-in can be the processor's sound source and survives a save
 * and restore of the processor state. A scan first leaves a plug-in list in the data folder that
 * both processors are built on. The first processor loads the plug-in, plays a chord and saves its
 * state with one parameter changed; the second takes that state before it is prepared and loads
 * the plug-in once prepareToPlay gives it a sample rate. Loading finishes on the message loop, so
 * the test pumps messages before it touches an instance.
 */
#include "processor/TonefoldProcessor.h"

#include "tests/instruments/HostTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
// Scans with a separate ExternalInstrument, so that the list is already in the data folder when a
// processor is built on it; the scanner is destroyed on return.
void writeListKnowingTheSinePlugin (const juce::File& data, const juce::File& plugins)
{
    copyTestPlugin ("ToneTestSine", plugins);
    ExternalInstrument scanner (hostEnvironment (data, plugins, data.getChildFile ("no-scanner")));
    scanner.initialise();
    scanAndWait (scanner, ScanMode::fast);
}

juce::MidiBuffer cMajorChord()
{
    juce::MidiBuffer midi;

    for (auto note : { 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    return midi;
}
} // namespace

TEST (HostedInstrumentProcessorTest, HostedPluginPlaysAsTheSoundSourceAndComesBackWithTheState)
{
    // Declared first, so both folders outlive the processors that use them.
    TempFolder data, plugins;
    writeListKnowingTheSinePlugin (data.get(), plugins.get());
    juce::MemoryBlock savedState;

    {
        TonefoldProcessor processor (data.get());
        const auto types = processor.externalInstrument.getInstrumentTypes();
        ASSERT_EQ (types.size(), 1);

        processor.externalInstrument.selectPlugin (types[0]);
        ASSERT_TRUE (runMessagesUntil ([&] { return processor.externalInstrument.hasPlugin(); }, 10000));

        processor.soundSource = 1;
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        auto midi = cMajorChord();
        processor.processBlock (buffer, midi);
        EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.05f);
        EXPECT_GT (buffer.getMagnitude (1, 0, 512), 0.05f);

        // Changed just before saving: the restored instance has to report this 0.3 again.
        processor.externalInstrument.getHostedInstance()->getParameters()[0]->setValueNotifyingHost (0.3f);
        processor.getStateInformation (savedState);
        processor.releaseResources();
    }

    // The plug-in's state block carries the hosted instrument with its own state.
    const auto element = juce::AudioProcessor::getXmlFromBinary (savedState.getData(), (int) savedState.getSize());
    ASSERT_NE (element, nullptr);
    const auto* child = element->getChildByName ("ExternalInstrument");
    ASSERT_NE (child, nullptr);
    EXPECT_NE (child->getChildByName ("PLUGIN"), nullptr);
    EXPECT_TRUE (child->getStringAttribute ("pluginState").isNotEmpty());

    // Restored into a processor that is not prepared yet, the element waits for the sample rate.
    TonefoldProcessor fresh (data.get());
    fresh.setStateInformation (savedState.getData(), (int) savedState.getSize());
    ASSERT_NE (fresh.pendingExternalInstrument, nullptr);
    EXPECT_FALSE (fresh.externalInstrument.hasPlugin());

    // A rate other than the first processor's 48000 shows that the new instance takes its rate
    // from this call and not from the saved session.
    fresh.prepareToPlay (44100.0, 256);
    EXPECT_EQ (fresh.pendingExternalInstrument, nullptr);
    ASSERT_TRUE (runMessagesUntil ([&] { return fresh.externalInstrument.hasPlugin(); }, 10000));

    auto* instance = fresh.externalInstrument.getHostedInstance();
    EXPECT_EQ (instance->getName(), "ToneTestSine");
    EXPECT_NEAR (instance->getParameters()[0]->getValue(), 0.3f, 1.0e-6f);
    EXPECT_EQ (instance->getSampleRate(), 44100.0);

    // Another sound source leaves the hosted instance in place but silent.
    fresh.soundSource = 2;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    auto midi = cMajorChord();
    fresh.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (fresh.externalInstrument.hasPlugin());
}
