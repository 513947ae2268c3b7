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

#include <benchmark/benchmark.h>

namespace
{
// A held C7 over its third, with the glow on and a three-stop gradient accent: the widgets paint
// once per change of chord, so each paint must stay well inside one 16 ms frame.
const std::vector<int> heldSeventh { 52, 60, 67, 70 };

/** One widget in its frame, as on the canvas, painted whole into a software image at scale 1
    after a first paint has warmed its caches. */
template <typename Widget>
void paintWidget (benchmark::State& state, int width, int height, const std::function<void (Widget&)>& prepare = {})
{
    juce::ScopedJuceInitialiser_GUI gui;
    loadEmbeddedFonts();
    applyTheme (0, parseAccentPaint ("0:FF5B8CFF,0.5:FFB45BFF,1:FFFF5BA8", {}));
    appGlowEnabled = true;

    auto widget = std::make_unique<Widget>();
    auto& ref = *widget;
    ref.refreshNaming();

    if (prepare != nullptr)
        prepare (ref);

    WidgetFrame frame (std::move (widget), "bench", "bench", 1, 1);
    frame.setSize (width, height);
    ref.chordChanged (buildChordSnapshot (heldSeventh, {}, 0));

    juce::Image target (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    {
        juce::Graphics g (target);
        frame.paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (target);
        frame.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));
    }
}

void paintChordName (benchmark::State& state)
{
    paintWidget<ChordNameWidget> (state, 400, 200, [&state] (ChordNameWidget& w) { w.setLabelMode ((int) state.range (0)); });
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
    setActiveChordDefinitions ({ ChordDefinition::fromReading (readings.back(), heldSeventh) });

    ChordNameWidget widget;
    widget.onChordLabelRequest = [] (const VizWidget::ChordLabelRequest&) {};
    widget.chordChanged (buildChordSnapshot (heldSeventh, {}, 0));
    auto popover = widget.makeAlternatesPopover();

    juce::Image target (juce::Image::ARGB, popover->getWidth(), popover->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (target);
        popover->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));
    }

    popover.reset();
    setActiveChordDefinitions ({});
}
} // namespace

BENCHMARK (paintChordName)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintAlternatesPopover)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintNotePills)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintChromaticStrip)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintKeyBadge)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintCircleOfFifths)->Unit (benchmark::kMicrosecond);
