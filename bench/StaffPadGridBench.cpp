#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/MusicStaffWidget.h"
#include "widgets/music/PadGridWidget.h"

#include "BenchDisplay.h"
#include "BenchInput.h"

#include <benchmark/benchmark.h>

namespace
{
ChordSnapshot snapshotOf (std::vector<int> notes)
{
    ChordSnapshot snapshot;
    snapshot.soundingNotes = std::move (notes);
    return snapshot;
}

/** The rows: every display scale, with the chord unchanged (input 0) or a change of the played
    phrase before every paint (input 1). */
void everyScaleAndInput (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scale%", "input" });

    for (const auto input : { 0, 1 })
        for (const auto percent : { 100, 200, 150 })
            b->Args ({ percent, input });
}

/** Paints a widget into a software image at the row's display scale again and again, after one
    warm-up paint that fills the glyph and glow caches; while the row plays, the widget hears
    the phrase's next change before each paint. */
template <typename Widget>
void paintRepeatedly (benchmark::State& state, Widget& widget)
{
    benchsupport::ScaledWindow window (widget, benchsupport::displayScaleOf (state));
    window.paint();
    const auto playing = state.range (1) == 1;
    int played = 0;

    for (auto _ : state)
    {
        if (playing)
        {
            played = benchsupport::PlayedPhrase::nextChange (played);
            widget.chordChanged (snapshotOf (benchsupport::PlayedPhrase::soundingAt (played)));
        }

        window.paint();
    }
}

// The grand staff at 600 x 400 with a six-note chord: seconds, accidentals and ledger lines.
void staffPaintGrandSixNotes (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    loadEmbeddedFonts();
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));

    MusicStaffWidget staff;
    staff.setBounds (0, 0, 600, 400);
    staff.setKeyIndex (2);
    staff.chordChanged (snapshotOf ({ 43, 59, 60, 61, 62, 84 }));
    paintRepeatedly (state, staff);
}

// An 8 x 8 pad grid at 400 x 400 with a chord lit, one pad held and the glow on.
void padGridPaintEightByEightGlow (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    loadEmbeddedFonts();
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
    appGlowEnabled = true;
    appGlowAmount = 1.0f;

    juce::MidiKeyboardState keyboard;
    PadGridWidget pads (keyboard, [] (int note) { return 40 + note % 80; });
    pads.setBounds (0, 0, 400, 400);
    pads.setGrid (8, 8);
    pads.setBaseNote (36);
    pads.setLabelMode (2);
    pads.chordChanged (snapshotOf ({ 48, 52, 55, 59, 62 }));
    pads.handlePointer (0, pads.computeGeometry().padBounds (20).getCentre());
    paintRepeatedly (state, pads);
    pads.releaseAllPads();
}
}

BENCHMARK (staffPaintGrandSixNotes)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (padGridPaintEightByEightGlow)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
