// The settings the block callback reads are written by the message thread while blocks run.
// Run under ThreadSanitizer (scripts/tsan-tests.sh) this shows any of them read unguarded.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tonefold::test;

TEST (ProcessorSettingsThreads, TheMessageThreadChangesBlockSettingsWhileBlocksRun)
{
    ProcessorHarness harness;
    auto& processor = harness.processor;
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        for (int block = 0; block < 400; ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 2 == 0 ? 127 : 0), 10);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 12), 100);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }

        done = true;
    });

    for (int i = 0; ! done.load(); ++i)
    {
        processor.sustainEnabled = i % 2 == 0;
        processor.analysisSource = i % 3;
        processor.passInputToOutput = i % 5 == 0;
        processor.captureSyncMs = i % 40;
        processor.playerSyncMetronomeTempo = i % 7 != 0;
        processor.playerSendToPluginOut = i % 11 == 0;
        processor.playerInMidiTakes = i % 13 == 0;
        std::this_thread::yield();
    }

    audio.join();

    // With the pedal handling off again, the next block lets every pedal-held note go.
    processor.sustainEnabled = false;
    harness.runBlock();
    EXPECT_EQ (processor.getSoundingNotes(), processor.getPressedNotes());
}
