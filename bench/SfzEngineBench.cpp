#include "instruments/SfzEngine.h"
#include "tests/instruments/SfzTestInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>

// 64 looping stereo voices at 48 kHz in 256-frame blocks: the share of one core's real-time
// budget that rendering takes is reported as "realtime_share" (1.0 would use the whole core).
static void sfzEngine64Voices (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int numNotes = 64;

    tonefold::test::SfzTestInstrument instrument;
    juce::String sfz = "<global> loop_mode=loop_continuous ampeg_release=0.5 pan=10\n";

    // Samples at 44.1 kHz, so every voice resamples; one region per six keys, as in a piano.
    for (int centre = 24; centre < 108; centre += 6)
    {
        auto name = "s" + juce::String (centre) + ".wav";
        instrument.writeSine (name, 440.0 * std::exp2 ((centre - 69) / 12.0), 2.0, 44100.0, 0.1f, 2, 1000, 80000);
        sfz << "<region> sample=" << name << " lokey=" << centre - 3 << " hikey=" << centre + 2
            << " pitch_keycenter=" << centre << "\n";
    }

    SfzEngine engine;
    engine.setSampleRate ((float) rate);
    engine.setSamplesPerBlock (blockSize);
    engine.setNumVoices (128);

    if (! engine.loadSfzFile (instrument.writeText ("bench.sfz", sfz).getFullPathName()))
    {
        state.SkipWithError (engine.getLastError().toRawUTF8());
        return;
    }

    for (int i = 0; i < numNotes; ++i)
        engine.noteOn (0, 24 + i, 100);

    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    engine.renderBlock (channels, blockSize);

    if (engine.getNumActiveVoices() != numNotes)
    {
        state.SkipWithError ("not every voice sounds");
        return;
    }

    double busySeconds = 0.0;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        engine.renderBlock (channels, blockSize);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (left.data());
    }

    auto budgetSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["realtime_share"] = busySeconds / budgetSeconds;
    state.counters["voices"] = engine.getNumActiveVoices();
}

BENCHMARK (sfzEngine64Voices)->Unit (benchmark::kMicrosecond);
