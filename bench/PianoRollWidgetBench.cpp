#include "instruments/MidiFilePlayer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/PianoRollWidget.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
// A piano roll of 1200 x 300 logical pixels over 88 keys, falling notes with about 200 bars in
// its 3-second window, glow on, painted by the framework's software renderer at scale 1.
constexpr int widgetWidth = 1200, widgetHeight = 300;
constexpr int visibleNotes = 200;

struct RollScene
{
    explicit RollScene (int colourMode, int noteCount = visibleNotes)
    {
        loadEmbeddedFonts();
        appGlowEnabled = true;
        appGlowAmount = 1.0f;
        applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));

        // Notes every 15 ms, 0.3 s long, spread over the keyboard by sevenths.
        std::vector<MidiFilePlayer::NoteSpan> spans;

        for (auto i = 0; i < noteCount; ++i)
        {
            MidiFilePlayer::NoteSpan s;
            s.start = 1.0f + 0.015f * (float) i;
            s.end = s.start + 0.3f;
            s.note = (juce::uint8) (21 + (i * 7) % 88);
            s.velocity = 100;
            spans.push_back (s);
        }

        player.noteSpans = std::make_shared<const std::vector<MidiFilePlayer::NoteSpan>> (std::move (spans));
        player.loaded = true;
        player.lengthSeconds = std::max (10.0, 2.0 + 0.015 * noteCount);
        player.publishedPosition = 1.0;

        roll.setBounds (0, 0, widgetWidth, widgetHeight);
        roll.setRange (21, 108);
        roll.setRollMode (1);
        roll.setColourMode (colourMode);
    }

    void paint()
    {
        juce::Graphics g (target);
        roll.paintEntireComponent (g, false);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    MidiFilePlayer player;
    double seconds = 0.0;
    PianoRollWidget roll { &player, [this] { return seconds; } };
    juce::Image target { juce::Image::ARGB, widgetWidth, widgetHeight, true, juce::SoftwareImageType() };
};

void pianoRollPaintFallingAccent (benchmark::State& state)
{
    RollScene scene (-1);
    state.counters["bars"] = (double) scene.roll.collectBars().size();

    for (auto _ : state)
        scene.paint();
}

void pianoRollPaintFallingRainbow (benchmark::State& state)
{
    RollScene scene (0);
    state.counters["bars"] = (double) scene.roll.collectBars().size();

    for (auto _ : state)
        scene.paint();
}

void pianoRollPaintFallingNoGlow (benchmark::State& state)
{
    RollScene scene (-1);
    scene.roll.setGlow (0, 1.0f);

    for (auto _ : state)
        scene.paint();
}

// The file playing, with the same density of notes for a minute: every paint moves the notes on
// by a frame at 60 Hz, so bars seldom come back on the same fraction of a pixel.
void pianoRollPaintFallingPlaying (benchmark::State& state)
{
    RollScene scene (-1, 4000);
    auto position = 1.0;

    for (auto _ : state)
    {
        position = position > 55.0 ? 1.0 : position + 1.0 / 60.0;
        scene.player.publishedPosition = position;
        scene.paint();
    }
}

void pianoRollIdleTick (benchmark::State& state)
{
    RollScene scene (-1);
    scene.roll.setRollMode (0);

    for (auto _ : state)
    {
        scene.seconds += 0.016;
        scene.roll.tick();
    }
}
} // namespace

BENCHMARK (pianoRollPaintFallingAccent)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintFallingRainbow)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintFallingNoGlow)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintFallingPlaying)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollIdleTick)->Unit (benchmark::kMicrosecond);
