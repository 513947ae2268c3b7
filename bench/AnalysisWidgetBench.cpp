#include "engine/AnalysisTap.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/analysis/LoudnessWidget.h"
#include "widgets/analysis/OscilloscopeWidget.h"
#include "widgets/analysis/SpectrogramWidget.h"
#include "widgets/analysis/SpectrumWidget.h"
#include "widgets/analysis/StereometerWidget.h"
#include "widgets/analysis/VuMeterWidget.h"
#include "widgets/analysis/WaveformWidget.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int framesPerFrame = 800;   // 1/60 s of audio arrives between two ticks

    /** Blocks of a C major chord with low noise, slightly wider on the left, written into the
        tap in turn. */
    class ChordFeed
    {
    public:
        ChordFeed() : block (2, framesPerFrame * 16)
        {
            juce::Random random (99);
            const double partials[] { 261.63, 329.63, 392.0, 523.25, 1318.5 };

            for (int n = 0; n < block.getNumSamples(); ++n)
            {
                double v = 0.01 * (random.nextDouble() * 2.0 - 1.0);

                for (auto f : partials)
                    v += 0.12 * std::sin (juce::MathConstants<double>::twoPi * f * n / rate);

                block.setSample (0, n, (float) v);
                block.setSample (1, n, (float) (0.8 * v));
            }
        }

        void next (AnalysisTap& tap)
        {
            chunk.setDataToReferTo (block.getArrayOfWritePointers(), 2, (position % 16) * framesPerFrame, framesPerFrame);
            tap.write (chunk, framesPerFrame);
            ++position;
        }

    private:
        juce::AudioBuffer<float> block, chunk;
        int position = 0;
    };

    /** One frame of a widget at 400 x 300 with the glow on: a tick, then a paint into a
        software-rendered image. */
    template <typename WidgetType>
    void tickAndPaint (benchmark::State& state, const std::function<void (WidgetType&)>& configure = {})
    {
        juce::ScopedJuceInitialiser_GUI gui;
        appGlowEnabled = true;
        appGlowAmount = 1.0f;

        AnalysisTap tap;
        tap.setSampleRate (rate);
        ChordFeed feed;

        for (int i = 0; i < 48; ++i)
            feed.next (tap);

        WidgetType widget (&tap);
        widget.setSize (400, 300);

        if (configure)
            configure (widget);

        juce::Image image (juce::Image::ARGB, 400, 300, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            feed.next (tap);
            widget.tick();
            juce::Graphics g (image);
            widget.paintEntireComponent (g, false);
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

// Target: under 2 ms each (a whole frame of the window has 4 ms).
BENCHMARK (spectrumFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrumBarsFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrogramClassicFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrogramSharpFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (oscilloscopeFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (oscilloscopeBandsFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereometerFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (vuMeterFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (waveformFrame)->Unit (benchmark::kMicrosecond);
