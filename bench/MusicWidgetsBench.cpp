/*
 * Times repaints of the music widgets in the software renderer, either with one chord held or with
 * a played phrase that changes before each paint. The paintWidget template sets up the theme,
 * frames the widget, sends it a chord and runs the timed loop, so most benchmarks supply just a
 * type and a size. Row arguments are read by position (scale, input, then label mode), so the
 * functions that register rows must keep the order the benchmarks read. The alternates popover
 * takes its own path, without a frame or an input argument.
 */
#include "canvas/WidgetFrame.h"
#include "theory/ActiveChordDefinitions.h"
#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/AlternatesPopover.h"
#include "widgets/music/ChordNameWidget.h"
#include "widgets/music/ChromaticStripWidget.h"
#include "widgets/music/CircleOfFifthsWidget.h"
#include "widgets/music/KeyBadgeWidget.h"
#include "widgets/music/NotePillsWidget.h"

#include "BenchDisplay.h"
#include "BenchInput.h"

#include <benchmark/benchmark.h>

namespace
{
// A held C7 over its third, with the glow on and a three-stop gradient accent.
const std::vector<int> heldSeventh { 52, 60, 67, 70 };

/** The rows of a music widget: every display scale, with the held chord unchanged (input 0) or
    a change of the played phrase before every paint (input 1). */
void everyScaleAndInput (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scale%", "input" });

    for (const auto input : { 0, 1 })
        for (const auto percent : { 100, 200, 150 })
            b->Args ({ percent, input });
}

/** One widget in its frame, as on the canvas, painted whole into a software image at the row's
    display scale after a first paint has warmed its caches. */
template <typename Widget>
void paintWidget (benchmark::State& state, int width, int height, const std::function<void (Widget&)>& prepare = {})
{
    juce::ScopedJuceInitialiser_GUI gui;
    loadEmbeddedFonts();
    applyTheme (0, parseAccentPaint ("0:FF5B8CFF,0.5:FFB45BFF,1:FFFF5BA8", {}));
    appGlowEnabled = true;

    auto widget = std::make_unique<Widget>();
    // The reference outlives the move into the frame below, because moving a unique_ptr leaves the
    // widget at the same address. It is valid only while the widget's new owner keeps it.
    auto& ref = *widget;
    ref.refreshNaming();

    // An empty std::function compares equal to nullptr; calling one would throw
    // std::bad_function_call.
    if (prepare != nullptr)
        prepare (ref);

    WidgetFrame frame (std::move (widget), "bench", "bench", 1, 1);
    frame.setSize (width, height);
    ref.chordChanged (buildChordSnapshot (heldSeventh, {}, 0));

    benchsupport::ScaledWindow window (frame, benchsupport::displayScaleOf (state));
    window.paint (true);
    const auto playing = state.range (1) == 1;
    int played = 0;

    for (auto _ : state)
    {
        if (playing)
        {
            // The last frame is fed back in, so the phrase advances from change to change.
            // Building the snapshot and delivering it are timed too, so input 1 measures more than
            // the paint.
            played = benchsupport::PlayedPhrase::nextChange (played);
            ref.chordChanged (buildChordSnapshot (benchsupport::PlayedPhrase::soundingAt (played),
                                                  benchsupport::PlayedPhrase::pressedAt (played), 0));
        }

        window.paint (true);
    }
}

void paintChordName (benchmark::State& state)
{
    // The label mode is the third argument, so this benchmark must be registered with
    // everyScaleInputAndLabelMode; the two-argument rows of the other widgets have no range (2).
    paintWidget<ChordNameWidget> (state, 400, 200, [&state] (ChordNameWidget& w) { w.setLabelMode ((int) state.range (2)); });
}

void paintNotePills (benchmark::State& state)        { paintWidget<NotePillsWidget> (state, 600, 100); }
void paintChromaticStrip (benchmark::State& state)   { paintWidget<ChromaticStripWidget> (state, 400, 100); }
void paintKeyBadge (benchmark::State& state)         { paintWidget<KeyBadgeWidget> (state, 200, 100); }
void paintCircleOfFifths (benchmark::State& state)   { paintWidget<CircleOfFifthsWidget> (state, 400, 400); }

void paintAlternatesPopover (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    loadEmbeddedFonts();
    applyTheme (0, AccentPaint());

    const auto readings = ChordNamer::alternateReadings (heldSeventh);
    // The last reading of the held chord becomes the one active definition, which relies on the
    // list of readings not being empty.
    setActiveChordDefinitions ({ ChordDefinition::fromReading (readings.back(), heldSeventh) });

    ChordNameWidget widget;
    widget.onChordLabelRequest = [] (const VizWidget::ChordLabelRequest&) {};
    widget.chordChanged (buildChordSnapshot (heldSeventh, {}, 0));
    auto popover = widget.makeAlternatesPopover();

    benchsupport::ScaledWindow window (*popover, benchsupport::displayScaleOf (state));

    for (auto _ : state)
        window.paint (true);

    popover.reset();
    // The active definitions are set through a free function and would outlast this benchmark, so
    // they are emptied for the ones that run after it.
    setActiveChordDefinitions ({});
}
} // namespace

static void everyScaleInputAndLabelMode (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scale%", "input", "labels" });

    // Registers 4 * 2 * 3 = 24 rows with the scale changing fastest, so the three scales of one
    // input and label mode are reported together.
    for (const auto labels : { 0, 1, 2, 3 })
        for (const auto input : { 0, 1 })
            for (const auto percent : { 100, 200, 150 })
                b->Args ({ percent, input, labels });
}

BENCHMARK (paintChordName)->Apply (everyScaleInputAndLabelMode)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintAlternatesPopover)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintNotePills)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintChromaticStrip)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintKeyBadge)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintCircleOfFifths)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
