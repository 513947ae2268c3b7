#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/MusicStaffWidget.h"
#include "widgets/music/PadGridWidget.h"

#include <benchmark/benchmark.h>

namespace
{
ChordSnapshot snapshotOf (std::vector<int> notes)
{
    ChordSnapshot snapshot;
    snapshot.soundingNotes = std::move (notes);
    return snapshot;
}

/** Paints a widget into a software image again and again, after one warm-up paint that fills
    the glyph and glow caches. */
void paintRepeatedly (benchmark::State& state, juce::Component& widget)
{
    juce::Image target (juce::Image::ARGB, widget.getWidth(), widget.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (target);
    widget.paintEntireComponent (g, false);

    for (auto _ : state)
        widget.paintEntireComponent (g, false);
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

BENCHMARK (staffPaintGrandSixNotes)->Unit (benchmark::kMicrosecond);
BENCHMARK (padGridPaintEightByEightGlow)->Unit (benchmark::kMicrosecond);
