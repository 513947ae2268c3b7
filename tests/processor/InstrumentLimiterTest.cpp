#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
constexpr int renderSamples = 48000;   // one second: the attack and the sustained chord

/** Both channels of numSamples of output, the MIDI in the first block. */
std::vector<std::vector<float>> renderProcessor (ProcessorHarness& harness, juce::MidiBuffer midi, int numSamples)
{
    std::vector<std::vector<float>> out (2);

    while ((int) out[0].size() < numSamples)
    {
        auto block = harness.runBlock (midi);
        midi.clear();

        for (int c = 0; c < 2; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), block.getReadPointer (c),
                                    block.getReadPointer (c) + block.getNumSamples());
    }

    return out;
}

/** The same MIDI through a synthesiser of the processor's kind on its own, in the same blocks. */
std::vector<std::vector<float>> renderBareSynth (float gain, const juce::MidiBuffer& midi, int numSamples)
{
    FmSynth synth;
    synth.masterGain = gain;
    synth.setCurrentPlaybackSampleRate (ProcessorHarness::sampleRate);
    std::vector<std::vector<float>> out (2);

    for (int start = 0; start < numSamples; start += ProcessorHarness::blockSize)
    {
        juce::AudioBuffer<float> block (2, ProcessorHarness::blockSize);
        block.clear();
        synth.renderNextBlock (block, start == 0 ? midi : juce::MidiBuffer(), 0, ProcessorHarness::blockSize);

        for (int c = 0; c < 2; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), block.getReadPointer (c),
                                    block.getReadPointer (c) + ProcessorHarness::blockSize);
    }

    return out;
}

float peakOf (const std::vector<std::vector<float>>& channels)
{
    float peak = 0.0f;

    for (const auto& channel : channels)
        for (auto sample : channel)
            peak = juce::jmax (peak, std::abs (sample));

    return peak;
}

juce::MidiBuffer chord (std::initializer_list<int> notes, int velocity)
{
    juce::MidiBuffer midi;

    for (auto note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);

    return midi;
}
} // namespace

TEST (InstrumentLimiterTest, TenNoteChordsAtFullVelocityStayBelowFullScale)
{
    const std::initializer_list<int> chords[] = {
        { 36, 43, 48, 52, 55, 60, 64, 67, 72, 76 },   // C major, spread over four octaves
        { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64 },   // a white-key cluster
        { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69 },   // a chromatic cluster
        { 28, 35, 40, 47, 52, 59, 64, 71, 76, 83 },   // stacked fifths from the bass
    };

    for (const auto gain : { 0.7f, 1.0f })   // the default volume and the slider's top
    {
        for (const auto& notes : chords)
        {
            SCOPED_TRACE ("gain " + juce::String (gain) + ", lowest note " + juce::String (*notes.begin()));

            // Without the limiter these chords go well past full scale.
            EXPECT_GT (peakOf (renderBareSynth (gain, chord (notes, 127), renderSamples)), 1.0f);

            ProcessorHarness harness;
            harness.processor.synth.masterGain = gain;
            const auto out = renderProcessor (harness, chord (notes, 127), renderSamples);
            const auto peak = peakOf (out);

            EXPECT_LE (peak, 1.0f);
            EXPECT_GT (peak, 0.9f) << "the chord is limited, not muted";
        }
    }
}

TEST (InstrumentLimiterTest, QuietPlayingIsBitIdenticalToTheSynthesiserAlone)
{
    const struct
    {
        std::initializer_list<int> notes;
        int velocity;
    } cases[] = {
        { { 60, 64, 67 }, 64 },             // a triad at a medium touch
        { { 48, 55, 60, 64, 67 }, 20 },     // five notes, softly
        { { 72 }, 127 },                    // one note at full velocity
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (*c.notes.begin());
        const auto midi = chord (c.notes, c.velocity);
        const auto alone = renderBareSynth (0.7f, midi, renderSamples);
        ASSERT_LT (peakOf (alone), juce::Decibels::decibelsToGain (SafetyLimiter::thresholdDb));

        ProcessorHarness harness;
        const auto out = renderProcessor (harness, midi, renderSamples);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (std::equal (alone[(size_t) ch].begin(), alone[(size_t) ch].begin() + renderSamples,
                                     out[(size_t) ch].begin()))
                << "channel " << ch;
    }
}
