#include "support/ProcessorHarness.h"
#include "tests/instruments/SfzTestInstrument.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{

class ProcessorSampledInstrumentTest : public ::testing::Test, protected ProcessorHarness
{
protected:
    // Only the instruments are heard: the metronome's clicks would reach both channels alike.
    ProcessorSampledInstrumentTest() { processor.metronome.audible = false; }

    /** Installs a "cp80" that plays a sine on the right channel only, so its output is told apart
        from the FM synthesiser's, which is the same on both sides. */
    void installCp80()
    {
        auto sample = samples.writeSine ("440.wav", 440.0, 2.0);
        auto sfz = folder.get().getChildFile ("Instruments/E-Pianos/CP80/CP80.sfz");
        sfz.getParentDirectory().createDirectory();
        sfz.replaceWithText ("<region> sample=" + sample.getFullPathName() + " pan=100\n");
    }

    /** Peak of the left and right channels over a note's first blocks. */
    std::pair<float, float> playNote()
    {
        auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) });
        float left = 0.0f, right = 0.0f;

        for (int block = 0; block < 4; ++block)
        {
            auto out = runBlock (midi);
            midi.clear();
            left = juce::jmax (left, out.getMagnitude (0, 0, out.getNumSamples()));
            right = juce::jmax (right, out.getMagnitude (1, 0, out.getNumSamples()));
        }

        auto off = midiOf ({ juce::MidiMessage::allNotesOff (1), juce::MidiMessage::allSoundOff (1) });
        runBlock (off);
        return { left, right };
    }

    SfzTestInstrument samples;
};
} // namespace

TEST_F (ProcessorSampledInstrumentTest, WithoutInstalledInstrumentsTheSynthesiserPlays)
{
    EXPECT_EQ (processor.internalInstrument.get(), "cp80");
    EXPECT_FALSE (processor.sampledInstrument.isLoaded());
    EXPECT_FALSE (processor.sampledInstrument.isLoading());

    auto [left, right] = playNote();
    EXPECT_GT (left, 0.1f);
    EXPECT_FLOAT_EQ (left, right);
}

TEST_F (ProcessorSampledInstrumentTest, TheChosenInstrumentLoadsAndPlays)
{
    installCp80();
    processor.setInternalInstrument ("cp80");

    // The load runs in the background and may be over at once on an idle machine: only its end
    // is waited for.
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([this]
                                                   {
                                                       return processor.sampledInstrument.isLoaded()
                                                              && ! processor.sampledInstrument.isLoading();
                                                   }));
    EXPECT_EQ (processor.sampledInstrument.getCurrentId(), "cp80");

    auto [left, right] = playNote();
    EXPECT_GT (right, 0.2f);
    EXPECT_LT (left, right * 0.5f);

    // Choosing it again, or preparing again, does not load it again.
    processor.setInternalInstrument ("cp80");
    processor.prepareToPlay (sampleRate, blockSize);
    runBlock();
    EXPECT_TRUE (processor.sampledInstrument.isLoaded());
    EXPECT_FALSE (processor.sampledInstrument.isLoading());

    // "synth" and instruments that are not installed fall back to the FM synthesiser.
    for (auto id : { "synth", "wurlitzer", "CP80" })
    {
        SCOPED_TRACE (id);
        processor.setInternalInstrument ("cp80");
        ASSERT_TRUE (tonefold::test::runMessagesUntil ([this] { return processor.sampledInstrument.isLoaded(); }));
        processor.setInternalInstrument (id);
        EXPECT_FALSE (processor.sampledInstrument.isLoaded());
        EXPECT_TRUE (processor.sampledInstrument.getCurrentId().isEmpty());

        auto [l, r] = playNote();
        EXPECT_GT (l, 0.1f);
        EXPECT_FLOAT_EQ (l, r);
    }
}
