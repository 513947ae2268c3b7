#include "canvas/WidgetCanvas.h"
#include "editor/TonefoldEditor.h"
#include "processor/TonefoldProcessor.h"

#include "EditorWindowBench.h"

#include <benchmark/benchmark.h>

namespace
{
/** Collects the areas repainted anywhere in the editor, as its window would: every repaint of a
    child reaches the top-level component on its way to the window, and the cached image of a
    component hears each one first. The window is then left out, since the benchmark paints. */
class RepaintRegion final : public juce::CachedComponentImage
{
public:
    explicit RepaintRegion (juce::Component& owner) : component (owner) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                            { region.add (component.getLocalBounds()); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { region.add (area); return false; }
    void releaseResources() override {}

    juce::RectangleList<int> take()                          { return std::exchange (region, {}); }

private:
    juce::Component& component;
    juce::RectangleList<int> region;
};

enum class FramePaint
{
    none,     // the tick alone
    window,   // what the window paints: the union of the areas repainted during the tick
    whole     // the whole editor, whatever changed
};

// The editor's size with the default widget set on a first start.
constexpr int editorWidth = 1100, editorHeight = 740;
constexpr double rate = 48000.0;
constexpr int blockSize = 800;   // about the audio of one 16 ms frame

/** One frame of the main window: the frame tick with the held notes changing every frame (so the
    chord road names a new chord and broadcasts it), then a software-rendered paint as chosen. The
    window's paint goes through a context clipped to the repainted areas, the way the window
    system's peer paints them (areas cleared first, one image for their bounds). The editor sits on
    the desktop, so its widgets are showing and tick; the processor runs one block between frames
    (not timed), which feeds the analysis widgets. presetName empty: the default widget set. The
    counter "painted" is the share of the window painted per frame. */
void runFrames (benchmark::State& state, const juce::String& presetName, FramePaint paint)
{
    if (! benchsupport::windowsAvailable (state))
        return;

    const auto folder = benchsupport::freshFolder ("tonefold-frame-bench");

    {
        // A first start without factory presets opens the default widget set.
        if (presetName.isEmpty())
            folder.getChildFile (".factory-seeded-v2").replaceWithText ("1");

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        TonefoldProcessor processor (folder);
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
            TonefoldEditor editor (processor, clocks);

            if (presetName.isNotEmpty() && ! editor.canvas->loadPreset (presetName))
            {
                state.SkipWithError ("the preset did not load");
                return;
            }

            editor.setSize (editorWidth, editorHeight);
            editor.addToDesktop (0);
            editor.setVisible (true);

            juce::Image target (juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType());
            auto* repaints = new RepaintRegion (editor);
            editor.setCachedComponentImage (repaints);

            const auto paintWindow = [&]
            {
                const auto region = repaints->take();

                if (region.isEmpty())
                    return 0.0;

                for (const auto& area : region)
                    target.clear (area);

                juce::LowLevelGraphicsSoftwareRenderer context (target, {}, region);
                juce::Graphics g (context);
                editor.paintEntireComponent (g, true);

                double area = 0.0;

                for (const auto& r : region)
                    area += (double) r.getWidth() * r.getHeight();

                return area;
            };

            // The first paint of the window is a whole one: not a frame of the steady state.
            editor.timerCallback();
            paintWindow();

            double paintedArea = 0.0;
            int frames = 0;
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

                if (paint == FramePaint::window)
                {
                    paintedArea += paintWindow();
                }
                else
                {
                    repaints->take();

                    if (paint == FramePaint::whole)
                    {
                        juce::Graphics g (target);
                        editor.paintEntireComponent (g, true);
                        paintedArea += (double) editorWidth * editorHeight;
                    }
                }

                benchmark::DoNotOptimize (target.getPixelAt (1, 1));
                ++frames;
            }

            state.counters["painted"] = frames > 0 ? paintedArea / ((double) frames * editorWidth * editorHeight) : 0.0;
            editor.setCachedComponentImage (nullptr);
            editor.removeFromDesktop();
        }

        processor.releaseResources();
    }

    WidgetCanvas::setLayoutFolder ({});
    folder.deleteRecursively();
}

void frameWithTheDefaultWidgets (benchmark::State& state)
{
    runFrames (state, {}, FramePaint::window);
}

void frameWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout", FramePaint::window);
}

// The whole editor painted every frame: the cost of a frame in which everything changed.
void frameFullPaintWithTheDefaultWidgets (benchmark::State& state)
{
    runFrames (state, {}, FramePaint::whole);
}

void frameFullPaintWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout", FramePaint::whole);
}

// The tick alone, to tell its share of a frame from the paint's.
void frameTickOnlyWithTheDefaultWidgets (benchmark::State& state)
{
    runFrames (state, {}, FramePaint::none);
}

void frameTickOnlyWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout", FramePaint::none);
}
} // namespace

BENCHMARK (frameWithTheDefaultWidgets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameWithTheMeterLayout)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameFullPaintWithTheDefaultWidgets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameFullPaintWithTheMeterLayout)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameTickOnlyWithTheDefaultWidgets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameTickOnlyWithTheMeterLayout)->Unit (benchmark::kMillisecond)->MinTime (2.0);
