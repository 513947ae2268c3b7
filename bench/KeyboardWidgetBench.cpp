#include "theory/ChordSnapshot.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/KeyboardWidget.h"

#include "BenchDisplay.h"
#include "BenchInput.h"

#include <benchmark/benchmark.h>

namespace
{
// An 88-key keyboard widget of 1200 x 160 logical pixels with a lit chord, glow on, painted by
// the framework's software renderer at the row's display scale.
constexpr int widgetWidth = 1200, widgetHeight = 160;

struct KeyboardScene
{
    explicit KeyboardScene (float scale) : window (widget, scale)
    {
        loadEmbeddedFonts();
        appGlowEnabled = true;
        appGlowAmount = 1.0f;
        applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
        widget.setBounds (0, 0, widgetWidth, widgetHeight);
        widget.setSustainFade (true);

        // C major ninth across three octaves, the E held only by the pedal.
        const std::vector<int> sounding { 36, 48, 52, 55, 59, 62, 64, 67 };
        const std::vector<int> pressed { 36, 48, 55, 59, 62, 67 };

        for (auto n : sounding)
            state.noteOn (1, n, 0.8f);

        widget.chordChanged (buildChordSnapshot (sounding, pressed, 0));
        widget.getKeyboard().refreshSnapshot();
    }

    void paint()
    {
        window.paint();
    }

    /** Plays the phrase's frame: the keys it holds go down, the others up, as the widget hears
        them from the keyboard state and the chord road. */
    void play (int frame)
    {
        const auto sounding = benchsupport::PlayedPhrase::soundingAt (frame);

        for (int n = 0; n < 128; ++n)
        {
            const auto on = std::find (sounding.begin(), sounding.end(), n) != sounding.end();

            if (on != state.isNoteOn (1, n))
            {
                if (on)
                    state.noteOn (1, n, 0.8f);
                else
                    state.noteOff (1, n, 0.0f);
            }
        }

        widget.chordChanged (buildChordSnapshot (sounding, benchsupport::PlayedPhrase::pressedAt (frame), 0));
        widget.getKeyboard().refreshSnapshot();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::MidiKeyboardState state;
    KeyboardWidget widget { state, [] (bool) {}, [] { return false; } };
    benchsupport::ScaledWindow window;
};

// The chord held: what a repaint of the unchanged keyboard costs.
void keyboardPaintWarm (benchmark::State& state)
{
    KeyboardScene scene (benchsupport::displayScaleOf (state));
    scene.paint();   // fills the glow and shadow caches

    for (auto _ : state)
        scene.paint();
}

// The played phrase, a change of it per paint: keys go down and up as a pianist plays them.
void keyboardPaintPlaying (benchmark::State& state)
{
    KeyboardScene scene (benchsupport::displayScaleOf (state));
    int frame = 0;

    for (auto _ : state)
    {
        frame = benchsupport::PlayedPhrase::nextChange (frame);
        scene.play (frame);
        scene.paint();
    }
}

void keyboardPaintCold (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<KeyboardScene> (benchsupport::displayScaleOf (state));
        state.ResumeTiming();

        scene->paint();

        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

void keyboardIdleRefreshSnapshot (benchmark::State& state)
{
    KeyboardScene scene (1.0f);

    for (auto _ : state)
        scene.widget.getKeyboard().refreshSnapshot();
}
} // namespace

BENCHMARK (keyboardPaintWarm)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (keyboardPaintPlaying)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (keyboardPaintCold)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (keyboardIdleRefreshSnapshot)->Unit (benchmark::kMicrosecond);
