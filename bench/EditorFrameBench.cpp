#include "canvas/WidgetCanvas.h"
#include "editor/TonefoldEditor.h"
#include "processor/TonefoldProcessor.h"

#include "BenchDisplay.h"
#include "BenchInput.h"
#include "EditorWindowBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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
    window is on a display of the given scale. The counter "painted" is the share of the window
    painted per frame. */
void runFrames (benchmark::State& state, const juce::String& presetName, FramePaint paint, float scale = 1.0f)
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

            juce::Image target (juce::Image::ARGB, juce::roundToInt ((float) editorWidth * scale),
                                juce::roundToInt ((float) editorHeight * scale), true, juce::SoftwareImageType());
            auto* repaints = new RepaintRegion (editor);
            editor.setCachedComponentImage (repaints);

            // The repainted areas in the window's physical pixels, as its peer makes them.
            const auto physical = [scale] (const juce::RectangleList<int>& logical)
            {
                juce::RectangleList<int> pixels;

                for (const auto& area : logical)
                    pixels.add ((area.toFloat() * scale).getSmallestIntegerContainer());

                return pixels;
            };

            const auto paintWindow = [&]
            {
                const auto region = repaints->take();

                if (region.isEmpty())
                    return 0.0;

                const auto pixels = physical (region);

                for (const auto& area : pixels)
                    target.clear (area);

                juce::LowLevelGraphicsSoftwareRenderer context (target, {}, pixels);
                juce::Graphics g (context);
                g.addTransform (juce::AffineTransform::scale (scale));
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

            // The played phrase, a change of it every frame: each frame sounds different notes
            // from the last, which the synthesiser plays into the analysis widgets.
            int frame = 0;
            std::vector<int> held;

            for (auto _ : state)
            {
                state.PauseTiming();
                midi.clear();
                frame = benchsupport::PlayedPhrase::nextChange (frame);
                const auto now = benchsupport::PlayedPhrase::pressedAt (frame);

                for (auto note : held)
                    if (std::find (now.begin(), now.end(), note) == now.end())
                        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

                for (auto note : now)
                    if (std::find (held.begin(), held.end(), note) == held.end())
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 1);

                held = now;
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
                        g.addTransform (juce::AffineTransform::scale (scale));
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
    runFrames (state, {}, FramePaint::window, benchsupport::displayScaleOf (state));
}

void frameWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout", FramePaint::window, benchsupport::displayScaleOf (state));
}

// The whole editor painted every frame: the cost of a frame in which everything changed.
void frameFullPaintWithTheDefaultWidgets (benchmark::State& state)
{
    runFrames (state, {}, FramePaint::whole, benchsupport::displayScaleOf (state));
}

void frameFullPaintWithTheMeterLayout (benchmark::State& state)
{
    runFrames (state, "Meter Layout", FramePaint::whole, benchsupport::displayScaleOf (state));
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

// Target: a frame under 3 ms (the Meter Layout under 4 ms) at 100 % and 200 %, within 1.5 times
// that at 150 %.
BENCHMARK (frameWithTheDefaultWidgets)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameWithTheMeterLayout)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameFullPaintWithTheDefaultWidgets)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameFullPaintWithTheMeterLayout)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameTickOnlyWithTheDefaultWidgets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (frameTickOnlyWithTheMeterLayout)->Unit (benchmark::kMillisecond)->MinTime (2.0);
