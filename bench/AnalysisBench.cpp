#include "analysis/LoudnessMeter.h"
#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrumAnalyser.h"
#include "analysis/VuBallistics.h"
#include "engine/AnalysisTap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    constexpr double rate = 48000.0;

    // A chord of six partials over noise at -40 dB: every bin of the spectrum is above the sharp
    // column's threshold, its worst case.
    std::vector<float> musicLike (int numSamples)
    {
        std::vector<float> samples ((size_t) numSamples);
        juce::Random random (1234);
        const double partials[] = { 110.0, 220.0, 277.2, 329.6, 440.0, 1318.5 };

        for (size_t n = 0; n < samples.size(); ++n)
        {
            double x = 0.01 * (random.nextDouble() * 2.0 - 1.0);

            for (auto f : partials)
                x += 0.1 * std::sin (juce::MathConstants<double>::twoPi * f * (double) n / rate);

            samples[n] = (float) x;
        }

        return samples;
    }
}

// One spectrogram column of 300 rows from N = 4096 at 48 kHz, the sharp (reassigned) way: twelve
// transforms and the per-bin reassignment. Target below 1.5 ms.
static void spectrogramReassignedColumn (benchmark::State& state)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const auto mid = musicLike (4096);

    for (auto _ : state)
    {
        columns.reassignedColumn (mid, rate, 300);
        benchmark::DoNotOptimize (columns.columnPower.data());
    }
}

BENCHMARK (spectrogramReassignedColumn)->Unit (benchmark::kMicrosecond);

// The same column the classic way: one transform, bins gathered into rows.
static void spectrogramClassicColumn (benchmark::State& state)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const auto mid = musicLike (4096);

    for (auto _ : state)
    {
        columns.classicColumn (mid, rate, 300);
        benchmark::DoNotOptimize (columns.columnPower.data());
    }
}

BENCHMARK (spectrogramClassicColumn)->Unit (benchmark::kMicrosecond);

// One spectrum frame at order 12 (N = 4096). Target below 0.3 ms.
static void spectrumFrameOrder12 (benchmark::State& state)
{
    double nowMs = 1000.0;
    SpectrumAnalyser analyser ([&nowMs] { return nowMs += 1000.0 / 60.0; });
    analyser.setOrder (12);
    const auto samples = musicLike (4096);

    for (auto _ : state)
    {
        analyser.processFrame (samples.data(), (int) samples.size());
        benchmark::DoNotOptimize (analyser.smoothedDb.data());
    }
}

BENCHMARK (spectrumFrameOrder12)->Unit (benchmark::kMicrosecond);

// The loudness meter's work of one frame: 1/60 s of stereo at 48 kHz. "realtime_share" is the
// time taken over the 16.7 ms of audio handled (target far below 0.01).
static void loudnessOneFrame (benchmark::State& state)
{
    LoudnessMeter meter;
    meter.prepare (rate);
    const auto left = musicLike (800);
    const auto right = musicLike (800);

    double busySeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        meter.process (left.data(), right.data(), 800);
        benchmark::DoNotOptimize (meter.meanWeighted (4));
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    state.counters["realtime_share"] = busySeconds / ((double) state.iterations() * 800.0 / rate);
}

BENCHMARK (loudnessOneFrame)->Unit (benchmark::kMicrosecond);

// One VU meter frame in stereo: the newest 50 ms read from the tap, RMS and peak of both sides and
// a ballistics step each. "realtime_share" is the time taken over the 50 ms of audio handled
// (target far below 0.01).
static void vuMeterOneFrame (benchmark::State& state)
{
    AnalysisTap tap;
    tap.setSampleRate (rate);
    const auto signal = musicLike (32768);
    juce::AudioBuffer<float> block (2, 32768);
    block.copyFrom (0, 0, signal.data(), 32768);
    block.copyFrom (1, 0, signal.data(), 32768);
    tap.write (block, 32768);

    const auto n = (int) std::round (rate * 0.05);
    std::vector<float> left ((size_t) n), right ((size_t) n);
    VuBallistics meterA, meterB;

    double busySeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        tap.readLatest (left.data(), right.data(), n);
        const auto a = VuBallistics::measure (left.data(), n);
        const auto b = VuBallistics::measure (right.data(), n);
        VuBallistics::step (meterA, a.rmsDb, a.peakDb, true);
        VuBallistics::step (meterB, b.rmsDb, b.peakDb, true);
        benchmark::DoNotOptimize (meterA.level + meterB.level);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    state.counters["realtime_share"] = busySeconds / ((double) state.iterations() * 0.05);
}

BENCHMARK (vuMeterOneFrame)->Unit (benchmark::kMicrosecond);
