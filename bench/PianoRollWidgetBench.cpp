#include "instruments/MidiFilePlayer.h"
#include "theory/ChordSnapshot.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/PianoRollWidget.h"

#include "BenchDisplay.h"
#include "BenchInput.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
// A piano roll of 1200 x 300 logical pixels over 88 keys, falling notes with about 200 bars in
// its 3-second window, glow on, painted by the framework's software renderer at the row's
// display scale.
constexpr int widgetWidth = 1200, widgetHeight = 300;
constexpr int visibleNotes = 200;

// A minute of the same density of notes, for the rows in which the file plays.
constexpr int minuteOfNotes = 4000;

struct RollScene
{
    RollScene (float scale, int colourMode, int noteCount = visibleNotes) : window (roll, scale)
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
        window.paint();
    }

    /** Paints frame after frame while the file plays on: every paint moves the notes on by a
        frame at 60 Hz, so bars seldom come back on the same fraction of a pixel. */
    void paintPlaying (benchmark::State& state)
    {
        auto position = 1.0;
        state.counters["bars"] = (double) roll.collectBars().size();

        for (auto _ : state)
        {
            position = position > 55.0 ? 1.0 : position + 1.0 / 60.0;
            player.publishedPosition = position;
            paint();
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    MidiFilePlayer player;
    double seconds = 0.0;
    PianoRollWidget roll { &player, [this] { return seconds; } };
    benchsupport::ScaledWindow window;
};

void pianoRollPaintFallingAccent (benchmark::State& state)
{
    RollScene scene (benchsupport::displayScaleOf (state), -1, minuteOfNotes);
    scene.paintPlaying (state);
}

void pianoRollPaintFallingRainbow (benchmark::State& state)
{
    RollScene scene (benchsupport::displayScaleOf (state), 0, minuteOfNotes);
    scene.paintPlaying (state);
}

void pianoRollPaintFallingNoGlow (benchmark::State& state)
{
    RollScene scene (benchsupport::displayScaleOf (state), -1, minuteOfNotes);
    scene.roll.setGlow (0, 1.0f);
    scene.paintPlaying (state);
}

// The frame frozen: a repaint with nothing moved.
void pianoRollPaintFallingStill (benchmark::State& state)
{
    RollScene scene (benchsupport::displayScaleOf (state), -1);
    state.counters["bars"] = (double) scene.roll.collectBars().size();

    for (auto _ : state)
        scene.paint();
}

// The live trail while the phrase is played: held notes grow from the now line every frame,
// released ones scroll away.
void pianoRollPaintLivePlaying (benchmark::State& state)
{
    RollScene scene (benchsupport::displayScaleOf (state), -1);
    scene.roll.setRollMode (0);
    int frame = 0;

    for (auto _ : state)
    {
        scene.seconds += 1.0 / benchsupport::framesPerSecond;
        const auto sounding = benchsupport::PlayedPhrase::soundingAt (frame);
        scene.roll.chordChanged (buildChordSnapshot (sounding, benchsupport::PlayedPhrase::pressedAt (frame), 0));
        ++frame;
        scene.roll.tick();
        scene.paint();
    }
}

void pianoRollIdleTick (benchmark::State& state)
{
    RollScene scene (1.0f, -1);
    scene.roll.setRollMode (0);

    for (auto _ : state)
    {
        scene.seconds += 0.016;
        scene.roll.tick();
    }
}
} // namespace

// Target: each paint under 2 ms at 100 % and 200 %, under 3 ms at 150 %.
BENCHMARK (pianoRollPaintFallingAccent)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintFallingRainbow)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintFallingNoGlow)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintFallingStill)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollPaintLivePlaying)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (pianoRollIdleTick)->Unit (benchmark::kMicrosecond);
