#include "canvas/WidgetCanvas.h"
#include "editor/TonefoldEditor.h"
#include "processor/TonefoldProcessor.h"

#include "EditorWindowBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
constexpr int editorWidth = 1100, editorHeight = 740;
constexpr double rate = 48000.0;
constexpr int blockSize = 480;          // 10 ms, as a sound server commonly asks
constexpr int samplesPerChord = 800;    // a new chord about every frame
constexpr int settleMs = 1000, measureMs = 4000;

double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** Plays the processor from a thread of its own in real time, as an audio device does: a block
    every 10 ms, with the held triad moving on every 800 samples. */
class AudioDeviceThread
{
public:
    explicit AudioDeviceThread (TonefoldProcessor& processorToPlay)
        : processor (processorToPlay),
          thread ([this] { run(); })
    {
    }

    ~AudioDeviceThread()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int roots[] { 48, 50, 52, 53, 55, 57, 59 };
        int chord = 0, previousRoot = -1;
        juce::int64 samples = 0, nextChordAt = 0;

        const auto period = std::chrono::microseconds ((int) (1.0e6 * blockSize / rate));
        auto due = std::chrono::steady_clock::now();

        while (running)
        {
            midi.clear();

            for (; nextChordAt < samples + blockSize; nextChordAt += samplesPerChord)
            {
                const auto at = (int) (nextChordAt - samples);
                const auto root = roots[chord++ % 7];

                if (previousRoot >= 0)
                    for (auto interval : { 0, 4, 7 })
                        midi.addEvent (juce::MidiMessage::noteOff (1, previousRoot + interval), at);

                for (auto interval : { 0, 4, 7 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, root + interval, (juce::uint8) 90), at);

                previousRoot = root;
            }

            buffer.clear();
            processor.processBlock (buffer, midi);
            samples += blockSize;

            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    TonefoldProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** The application as the user runs it: the Meter Layout in a window on the desktop, its own
    frame timer ticking on the message thread and the window painting what the frames repaint,
    while a device thread plays chords through the processor. Each iteration runs the message
    loop for four seconds and reports, as counters, the message thread's CPU time per frame
    ("cpuPerFrame", ms), the gaps between frame ticks ("gapP99" and "gapMax", ms) and the ticks a
    second ("fps"); the iteration's time is the CPU time per frame. */
void frameOfTheRunningAppWithTheMeterLayout (benchmark::State& state)
{
    if (! benchsupport::windowsAvailable (state))
        return;

    const auto folder = benchsupport::freshFolder ("tonefold-running-bench");

    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        TonefoldProcessor processor (folder);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (rate, blockSize);

        // The frame timer reads the wall clock once per tick, first thing: the tick times.
        std::vector<double> ticks;
        ticks.reserve (4096);
        auto clocks = EditorClocks::system();
        clocks.wallClockMs = [&ticks]
        {
            if (ticks.size() < ticks.capacity())
                ticks.push_back (juce::Time::getMillisecondCounterHiRes());

            return juce::Time::currentTimeMillis();
        };

        {
            TonefoldEditor editor (processor, clocks);

            if (! editor.canvas->loadPreset ("Meter Layout"))
            {
                state.SkipWithError ("the preset did not load");
                return;
            }

            editor.setSize (editorWidth, editorHeight);
            editor.addToDesktop (0);
            editor.setVisible (true);

            AudioDeviceThread device (processor);
            auto* messages = juce::MessageManager::getInstance();
            messages->runDispatchLoopUntil (settleMs);

            std::vector<double> gaps;
            double cpuMs = 0.0, seconds = 0.0;
            size_t frames = 0;

            for (auto _ : state)
            {
                ticks.clear();
                const auto startCpu = threadCpuMs();
                const auto start = juce::Time::getMillisecondCounterHiRes();
                messages->runDispatchLoopUntil (measureMs);
                const auto cpu = threadCpuMs() - startCpu;
                const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

                for (size_t i = 1; i < ticks.size(); ++i)
                    gaps.push_back (ticks[i] - ticks[i - 1]);

                const auto count = juce::jmax ((size_t) 1, ticks.size());
                state.SetIterationTime (cpu / (double) count / 1000.0);
                cpuMs += cpu;
                frames += count;
                seconds += elapsed / 1000.0;
            }

            std::sort (gaps.begin(), gaps.end());
            const auto percentile = [&gaps] (double p)
            {
                return gaps.empty() ? 0.0 : gaps[juce::jmin (gaps.size() - 1, (size_t) (p * (double) gaps.size()))];
            };

            state.counters["cpuPerFrame"] = cpuMs / (double) juce::jmax ((size_t) 1, frames);
            state.counters["gapP99"] = percentile (0.99);
            state.counters["gapMax"] = gaps.empty() ? 0.0 : gaps.back();
            state.counters["fps"] = seconds > 0.0 ? (double) frames / seconds : 0.0;

            editor.removeFromDesktop();
        }

        processor.releaseResources();
    }

    WidgetCanvas::setLayoutFolder ({});
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (frameOfTheRunningAppWithTheMeterLayout)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (2);
