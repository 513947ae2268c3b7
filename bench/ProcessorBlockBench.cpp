#include "processor/TonefoldProcessor.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The processor's block callback at 48 kHz in 256-frame blocks with twelve FM voices sounding and
// the metronome running: the share of one core's real-time budget it takes is reported as
// "realtime_share" (1.0 would use the whole core; the target is below 0.02).
static void processorTwelveVoicesWithMetronome (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    tonefold::test::TempFolder folder;
    TonefoldProcessor processor (folder.get());
    processor.prepareToPlay (rate, blockSize);
    processor.metronome.setRunning (true);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    processor.processBlock (buffer, midi);

    for (int note = 48; note < 72; note += 2)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    processor.processBlock (buffer, midi);

    if (processor.getSoundingNotes().size() != 12)
    {
        state.SkipWithError ("twelve notes do not sound");
        return;
    }

    double busySeconds = 0.0;
    juce::int64 blocks = 0;

    midi.clear();

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        midi.clear();

        // Notes die away after their decay (1 to 2.5 s); strike them again every two seconds of
        // audio so that twelve voices keep sounding.
        if (++blocks % (juce::int64) (2.0 * rate / blockSize) == 0)
        {
            for (int note = 48; note < 72; note += 2)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 1);
            }
        }
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["realtime_share"] = busySeconds / audioSeconds;
    processor.releaseResources();
}

BENCHMARK (processorTwelveVoicesWithMetronome)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
