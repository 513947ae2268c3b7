#include "engine/AnalysisTap.h"
#include "ui/EmbeddedFonts.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/analysis/LoudnessWidget.h"
#include "widgets/analysis/OscilloscopeWidget.h"
#include "widgets/analysis/SpectrogramWidget.h"
#include "widgets/analysis/SpectrumWidget.h"
#include "widgets/analysis/StereometerWidget.h"
#include "widgets/analysis/VuMeterWidget.h"
#include "widgets/analysis/WaveformWidget.h"

#include "BenchDisplay.h"
#include "BenchInput.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
    /** The rows of an analysis widget: every display scale, fed a chord whose phases drift
        (input 0) or the recorded phrase (input 1). */
    void everyScaleAndInput (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "scale%", "input" });

        for (const auto input : { 0, 1 })
            for (const auto percent : { 100, 200, 150 })
                b->Args ({ percent, input });
    }

    /** One frame of a widget at 400 x 300 with the glow on, at the row's display scale and an
        odd position: the next 1/60 s of audio into the tap, a tick, then a paint into a
        software-rendered image. */
    template <typename WidgetType>
    void tickAndPaint (benchmark::State& state, const std::function<void (WidgetType&)>& configure = {})
    {
        juce::ScopedJuceInitialiser_GUI gui;
        // The program draws its text in the typefaces it carries; without them every label
        // would go through the system's font lookup instead.
        loadEmbeddedFonts();
        appGlowEnabled = true;
        appGlowAmount = 1.0f;

        AnalysisTap tap;
        tap.setSampleRate (benchsupport::sampleRate);
        benchsupport::DriftingChord chord;
        std::unique_ptr<benchsupport::RecordedPhrase> phrase;

        if (state.range (1) == 1)
            phrase = std::make_unique<benchsupport::RecordedPhrase>();

        const auto feed = [&]
        {
            if (phrase != nullptr)
                phrase->feed (tap);
            else
                chord.feed (tap);
        };

        for (int i = 0; i < 48; ++i)
            feed();

        WidgetType widget (&tap);
        widget.setSize (400, 300);

        if (configure)
            configure (widget);

        benchsupport::ScaledWindow window (widget, benchsupport::displayScaleOf (state));

        for (auto _ : state)
        {
            feed();
            widget.tick();
            window.paint();
        }
    }
}

static void spectrumFrame (benchmark::State& s)        { tickAndPaint<SpectrumWidget> (s); }
static void spectrumBarsFrame (benchmark::State& s)
{
    tickAndPaint<SpectrumWidget> (s, [] (SpectrumWidget& w) { w.shape = 2; w.highlight.setMode (2); });
}
static void spectrogramClassicFrame (benchmark::State& s)   { tickAndPaint<SpectrogramWidget> (s); }
static void spectrogramSharpFrame (benchmark::State& s)
{
    tickAndPaint<SpectrogramWidget> (s, [] (SpectrogramWidget& w) { w.reassign = true; });
}
static void oscilloscopeFrame (benchmark::State& s)     { tickAndPaint<OscilloscopeWidget> (s, [] (OscilloscopeWidget& w) { w.colorMode = 2; }); }
static void oscilloscopeBandsFrame (benchmark::State& s) { tickAndPaint<OscilloscopeWidget> (s, [] (OscilloscopeWidget& w) { w.colorMode = 1; }); }
static void stereometerFrame (benchmark::State& s)      { tickAndPaint<StereometerWidget> (s); }
static void vuMeterFrame (benchmark::State& s)          { tickAndPaint<VuMeterWidget> (s, [] (VuMeterWidget& w) { w.colorMap = 1; }); }
static void loudnessFrame (benchmark::State& s)         { tickAndPaint<LoudnessWidget> (s); }
static void waveformFrame (benchmark::State& s)
{
    tickAndPaint<WaveformWidget> (s, [] (WaveformWidget& w) { w.source2 = 2; });
}

// Target: each under 1 ms at 100 % and 200 %, under 1.5 ms at 150 %.
BENCHMARK (spectrumFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrumBarsFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrogramClassicFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrogramSharpFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (oscilloscopeFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (oscilloscopeBandsFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereometerFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (vuMeterFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
BENCHMARK (waveformFrame)->Apply (everyScaleAndInput)->Unit (benchmark::kMicrosecond);
