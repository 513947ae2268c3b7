#include "theory/ChordSnapshot.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/KeyboardWidget.h"

#include <benchmark/benchmark.h>

namespace
{
// An 88-key keyboard widget of 1200 x 160 logical pixels with a lit chord, glow on, painted by
// the framework's software renderer at scale 1.
constexpr int widgetWidth = 1200, widgetHeight = 160;

struct KeyboardScene
{
    KeyboardScene()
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
        juce::Graphics g (target);
        widget.paintEntireComponent (g, false);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::MidiKeyboardState state;
    KeyboardWidget widget { state, [] (bool) {}, [] { return false; } };
    juce::Image target { juce::Image::ARGB, widgetWidth, widgetHeight, true, juce::SoftwareImageType() };
};

void keyboardPaintWarm (benchmark::State& state)
{
    KeyboardScene scene;
    scene.paint();   // fills the glow and shadow caches

    for (auto _ : state)
        scene.paint();
}

void keyboardPaintCold (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<KeyboardScene>();
        state.ResumeTiming();

        scene->paint();

        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

void keyboardIdleRefreshSnapshot (benchmark::State& state)
{
    KeyboardScene scene;

    for (auto _ : state)
        scene.widget.getKeyboard().refreshSnapshot();
}
} // namespace

BENCHMARK (keyboardPaintWarm)->Unit (benchmark::kMillisecond);
BENCHMARK (keyboardPaintCold)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (keyboardIdleRefreshSnapshot)->Unit (benchmark::kMicrosecond);
