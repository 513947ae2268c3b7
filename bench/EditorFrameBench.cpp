#include "canvas/WidgetCanvas.h"
#include "editor/AudioPluginAudioProcessorEditor.h"
#include "processor/AudioPluginAudioProcessor.h"

#include "support/VirtualDisplay.h"

#include <benchmark/benchmark.h>

namespace
{
// The editor's size with the default widget set on a first start.
constexpr int editorWidth = 1100, editorHeight = 740;
constexpr double rate = 48000.0;
constexpr int blockSize = 800;   // about the audio of one 16 ms frame

/** One frame of the main window: the frame tick with the held notes changing every frame (so the
    chord road names a new chord and broadcasts it), then a software-rendered paint of the whole
    editor. The editor sits on the desktop, so its widgets are showing and tick; the processor runs
    one block between frames (not timed), which feeds the analysis widgets. presetName empty: the
    default widget set. */
void runFrames (benchmark::State& state, const juce::String& presetName, bool paint = true)
{
    // One for the whole run, never torn down: the window system's connection must not be closed
    // and opened again between the benchmark's repeated calls, nor closed during static teardown
    // after the framework's singletons are gone.
    static const auto displayReady = tonefold::test::prepareVirtualDisplayForWindows();
    static auto* const gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);

    if (! displayReady || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        state.SkipWithError ("needs a display: run it under xvfb-run");
        return;
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tonefold-frame-bench", {}, false);
    folder.createDirectory();

    {
        // A first start without factory presets opens the default widget set.
        if (presetName.isEmpty())
            folder.getChildFile (".factory-seeded-v2").replaceWithText ("1");

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        AudioPluginAudioProcessor processor (folder);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (rate, blockSize);

        juce::int64 wallMs = 1'700'000'000'000;
        juce::uint32 counterMs = 1000;
        double highResMs = 1000.0;
        EditorClocks clocks;
        clocks.wallClockMs = [&] { return wallMs; };
        clocks.millisecondCounter = [&] { return counterMs; };
        clocks.highResolutionMs = [&] { return highResMs; };

        {
            AudioPluginAudioProcessorEditor editor (processor, clocks);

            if (presetName.isNotEmpty() && ! editor.canvas->loadPreset (presetName))
            {
                state.SkipWithError ("the preset did not load");
                return;
            }

            editor.setSize (editorWidth, editorHeight);
            editor.addToDesktop (0);
            editor.setVisible (true);

            juce::Image target (juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType());
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            // Triads that move every frame: each frame sounds different notes from the last.
            const int roots[] { 48, 50, 52, 53, 55, 57, 59 };
            int frame = 0, previousRoot = -1;

            for (auto _ : state)
            {
                state.PauseTiming();
                midi.clear();
                const auto root = roots[frame++ % 7];

                if (previousRoot >= 0)
                    for (auto interval : { 0, 4, 7 })
                        midi.addEvent (juce::MidiMessage::noteOff (1, previousRoot + interval), 0);

                for (auto interval : { 0, 4, 7 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, root + interval, (juce::uint8) 90), 1);

                previousRoot = root;
                buffer.clear();
                processor.processBlock (buffer, midi);
                wallMs += 16;
                counterMs += 16;
                highResMs += 16.0;
                state.ResumeTiming();

                editor.timerCallback();

                if (paint)
                {
                    juce::Graphics g (target);
                    editor.paintEntireComponent (g, true);
                    benchmark::DoNotOptimize (target.getPixelAt (1, 1));
                }
            }

            editor.removeFromDesktop();
        }

        processor.releaseResources();
    }

    WidgetCanvas::setLayoutFolder ({});
    folder.deleteRecursively();
}

void frameWithTheDefaultWidgets (benchmark::State& state)
{
    runFrames (state, {});
}

void frameWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout");
}

// The tick alone, to tell its share of a frame from the paint's.
void frameTickOnlyWithTheDefaultWidgets (benchmark::State& state)
{
    runFrames (state, {}, false);
}

void frameTickOnlyWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout", false);
}
} // namespace

BENCHMARK (frameWithTheDefaultWidgets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameWithTheMeterLayout)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameTickOnlyWithTheDefaultWidgets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameTickOnlyWithTheMeterLayout)->Unit (benchmark::kMillisecond)->MinTime (2.0);
