#pragma once

#include "processor/TonefoldProcessor.h"
#include "support/TempFolder.h"

namespace tonefold::test
{
/** A prepared processor (48 kHz, 512-sample blocks) whose log folder is a temporary one, with a
    helper that runs one block offline. */
class ProcessorHarness
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    ProcessorHarness()
    {
        processor.prepareToPlay (sampleRate, blockSize);

        // The first block after a prepare releases every note (a panic); get it out of the way.
        runBlock();
    }

    ~ProcessorHarness()
    {
        processor.releaseResources();
    }

    /** Runs one block with the given MIDI and returns the output; the MIDI buffer holds the
        plug-in's MIDI output afterwards. */
    juce::AudioBuffer<float> runBlock (juce::MidiBuffer& midi, int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), numSamples);
        buffer.clear();
        processor.processBlock (buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float> runBlock()
    {
        juce::MidiBuffer midi;
        return runBlock (midi);
    }

    /** Runs enough blocks to cover the given number of samples, MIDI in the first; returns channel
        0 of all of them, concatenated. */
    std::vector<float> render (juce::MidiBuffer midi, int numSamples)
    {
        std::vector<float> out;

        while ((int) out.size() < numSamples)
        {
            auto block = runBlock (midi);
            midi.clear();
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        }

        return out;
    }

    TempFolder folder;
    TonefoldProcessor processor { folder.get() };
};

inline juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}
} // namespace tonefold::test
