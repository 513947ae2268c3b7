/*
 * Renders the analysis widgets in a range of settings and saves the pictures as PNG boards to be
 * judged by eye; the tests here compare no pixels. Each test lists Variants and hands them to
 * saveBoard, which calls renderVariant for every combination of theme, glow and size. Each picture
 * gets a fresh tap and widget, driven by alternating a slice of signal with a tick. Theme and glow
 * are global, so they are set before the rendering that reads them, and the fixture resets them
 * around each test.
 */
#include "widgets/analysis/LoudnessWidget.h"
#include "widgets/analysis/OscilloscopeWidget.h"
#include "widgets/analysis/SpectrogramWidget.h"
#include "widgets/analysis/SpectrumWidget.h"
#include "widgets/analysis/StereometerWidget.h"
#include "widgets/analysis/VuMeterWidget.h"
#include "widgets/analysis/WaveformWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"
#include "support/Gallery.h"

using namespace tonefold::test;

namespace
{
    /** One picture of the gallery: a widget type with its settings and the signal it is fed. */
    struct Variant
    {
        juce::String name;
        // Builds the widget on the given tap, which must outlive it.
        std::function<std::unique_ptr<VizWidget> (AnalysisTap*)> make;
        // Runs after the widget has its size, so a setting that changes the layout must trigger a
        // new layout itself.
        std::function<void (VizWidget&)> configure;
        StereoSignal signal;
        // Each tick is fed 800 frames, so 40 ticks are 32000 frames, or two thirds of a second at
        // 48 kHz.
        int ticks = 40;
    };

    // Wraps a typed setup function so that variants of different widgets share one signature. The
    // reference cast throws std::bad_cast if make and configure name unrelated types.
    template <typename WidgetType>
    std::function<void (VizWidget&)> setUp (std::function<void (WidgetType&)> f)
    {
        return [f] (VizWidget& w) { f (dynamic_cast<WidgetType&> (w)); };
    }

    /** A stereo chord panned a little left, so the stereo views have an image. */
    StereoSignal widePad()
    {
        // Copies of this signal share one random generator, so the noise runs on from picture to
        // picture while the tones restart with each new tap.
        auto chord = chordWithNoise (0.15f);
        auto high = sineSignal (3520.0, 0.05f);

        return [chord, high] (int n, double rate)
        {
            const auto c = chord (n, rate).first;
            const auto h = high (n, rate).first;
            // The chord is weaker on the right and the high tone has opposite signs on the two
            // sides. With c = 0.1 and h = 0.05 the pair is 0.15 and 0.01. In the sum of both sides
            // the high tone cancels, so it shows only in the left, right and side signals.
            return std::pair<float, float> { c + h, 0.6f * c - h };
        };
    }

    juce::Image renderVariant (const Variant& v, int width, int height)
    {
        // Declared before the widget, so it is destroyed after the widget that points at it.
        AnalysisTap tap;
        auto widget = v.make (&tap);
        widget->setSize (width, height);
        v.configure (*widget);

        for (int i = 0; i < v.ticks; ++i)
        {
            // 800 frames at feedTap's default 48000 Hz are one 60th of a second, as much audio as
            // one display frame covers.
            feedTap (tap, v.signal, 800);
            widget->tick();
        }

        return renderComponent (*widget);
    }

    /** Each variant in a row: large and small, glow on and off. */
    void saveBoard (const juce::String& name, const std::vector<Variant>& variants)
    {
        constexpr int bigW = 400, bigH = 240, smallW = 200, smallH = 130, gap = 12;
        // The 22 extra pixels hold the caption, since the pictures start 20 below the top of the
        // row.
        const auto rowH = bigH + 22;
        // Four pictures, each followed by a gap: 12 + 2 * (400 + 200 + 24) = 1260.
        const auto boardW = gap + 2 * (bigW + smallW + 2 * gap);

        for (int theme = 0; theme < 2; ++theme)
        {
            // Applied before the background is filled, because the palette colours used from there
            // on depend on the theme.
            applyThemeSolid (theme, theme == 0 ? juce::Colour (0xFFFF5B5Bu) : juce::Colour (0xFF3080FFu));
            juce::Image board (juce::Image::ARGB, boardW, gap + rowH * (int) variants.size(), true);
            juce::Graphics g (board);
            g.fillAll (ThemePalette::canvasBackground);
            g.setFont (12.0f);

            for (size_t r = 0; r < variants.size(); ++r)
            {
                const auto y = gap + (int) r * rowH;
                g.setColour (ThemePalette::textSecondary);
                g.drawText (variants[r].name, gap, y, boardW, 16, juce::Justification::left);
                auto x = gap;

                for (const auto glowOn : { true, false })
                {
                    // Set before renderVariant, so the widget is built, ticked and painted under
                    // the same glow setting. The four pictures of a row start at x = 12, 424, 636
                    // and 1048.
                    appGlowEnabled = glowOn;
                    g.drawImageAt (renderVariant (variants[r], bigW, bigH), x, y + 20);
                    x += bigW + gap;
                    g.drawImageAt (renderVariant (variants[r], smallW, smallH), x, y + 20);
                    x += smallW + gap;
                }
            }

            saveGalleryPng (board, "analysis-" + name + (theme == 0 ? "-dark" : "-light") + ".png");
        }

        // The inner loop ends with the glow off, so it is switched back on for whatever runs next.
        appGlowEnabled = true;
    }

    // The type has to be named at the call, as there is no argument to deduce it from. The caller
    // owns the widget that the returned function makes.
    template <typename WidgetType>
    std::function<std::unique_ptr<VizWidget> (AnalysisTap*)> maker()
    {
        return [] (AnalysisTap* tap) { return std::make_unique<WidgetType> (tap); };
    }
}

// Adds nothing to the base but a suite name of its own; the base resets theme and glow before and
// after each test.
class AnalysisWidgetGallery : public AnalysisWidgetTest
{
};

TEST_F (AnalysisWidgetGallery, Spectrum)
{
    std::vector<Variant> variants;
    const juce::String shapes[] { "bars", "curve", "both" };
    const juce::String highlights[] { "no highlight", "level highlight", "contrast highlight" };

    // One index drives several settings, so three rows cover every shape and highlight mode
    // without drawing all nine pairs. The setup captures shape by value because it runs later,
    // inside saveBoard.
    for (int shape = 0; shape < 3; ++shape)
        variants.push_back ({ "spectrum " + shapes[shape] + ", " + highlights[shape] + ", map " + juce::String (shape == 1 ? 0 : 2),
                              maker<SpectrumWidget>(),
                              setUp<SpectrumWidget> ([shape] (SpectrumWidget& w)
                                                     {
                                                         w.shape = shape;
                                                         w.highlight.setMode (shape);
                                                         w.colorMap = shape == 1 ? 0 : 2;
                                                         w.slope = shape == 2 ? 3.0f : 0.0f;
                                                     }),
                              chordWithNoise(), 30 });

    saveBoard ("spectrum", variants);
}

TEST_F (AnalysisWidgetGallery, Spectrogram)
{
    std::vector<Variant> variants;

    // Four rows, each orientation with reassign off and on. The 120 ticks give two seconds of
    // history.
    for (int orientation = 0; orientation < 2; ++orientation)
        for (int sharp = 0; sharp < 2; ++sharp)
            variants.push_back ({ juce::String ("spectrogram ") + (sharp ? "sharp" : "classic") + (orientation ? " vertical" : " horizontal"),
                                  maker<SpectrogramWidget>(),
                                  setUp<SpectrogramWidget> ([=] (SpectrogramWidget& w)
                                                            {
                                                                w.orientation = orientation;
                                                                w.reassign = sharp == 1;
                                                                w.colorMap = 1 + orientation;
                                                                // The size was set before orientation changed, so
                                                                // the layout is run again by hand.
                                                                w.resized();
                                                            }),
                                  chordWithNoise(), 120 });

    saveBoard ("spectrogram", variants);
}

TEST_F (AnalysisWidgetGallery, Oscilloscope)
{
    // Four ticks are 3200 frames, about 67 ms, which is enough to fill the 50 ms window of the
    // last variant.
    saveBoard ("oscilloscope",
               { { "oscilloscope accent", maker<OscilloscopeWidget>(), setUp<OscilloscopeWidget> ([] (auto& w) { w.colorMode = 0; }),
                   chordWithNoise(), 4 },
                 { "oscilloscope multi-band", maker<OscilloscopeWidget>(), setUp<OscilloscopeWidget> ([] (auto& w) { w.colorMode = 1; }),
                   chordWithNoise(), 4 },
                 { "oscilloscope magma, 50 ms", maker<OscilloscopeWidget>(),
                   setUp<OscilloscopeWidget> ([] (auto& w) { w.colorMode = 2; w.timeMs = 50.0f; }), chordWithNoise(), 4 } });
}

TEST_F (AnalysisWidgetGallery, Stereometer)
{
    // Uses widePad because a signal equal on both sides would show no stereo width in any mode.
    saveBoard ("stereometer",
               { { "stereometer scaled polar, multiband dots", maker<StereometerWidget>(),
                   setUp<StereometerWidget> ([] (auto& w) { w.mode = 3; }), widePad(), 20 },
                 { "stereometer unipolar, RGB lines", maker<StereometerWidget>(),
                   setUp<StereometerWidget> ([] (auto& w) { w.mode = 2; w.unipolar = true; w.style = 1; w.dotMode = 7; }), widePad(), 20 },
                 { "stereometer Lissajous, viridis", maker<StereometerWidget>(),
                   setUp<StereometerWidget> ([] (auto& w) { w.mode = 0; w.dotMode = 3; }), widePad(), 20 },
                 { "stereometer correlation", maker<StereometerWidget>(),
                   setUp<StereometerWidget> ([] (auto& w) { w.mode = 1; }), widePad(), 20 } });
}

TEST_F (AnalysisWidgetGallery, MetersLoudAndQuiet)
{
    // Lowering the amplitude of chordWithNoise scales only the tones; the noise stays at up to
    // 0.01. In the quiet rows it is therefore as strong as a single tone or stronger.
    saveBoard ("meters",
               { { "VU stereo, loud", maker<VuMeterWidget>(), setUp<VuMeterWidget> ([] (auto&) {}), sineSignal (440.0, 0.9f), 30 },
                 { "VU mid, quiet, magma", maker<VuMeterWidget>(), setUp<VuMeterWidget> ([] (auto& w) { w.channel = 3; w.colorMap = 1; }),
                   chordWithNoise (0.01f), 30 },
                 { "loudness momentary, loud", maker<LoudnessWidget>(), setUp<LoudnessWidget> ([] (auto&) {}), chordWithNoise (0.2f), 60 },
                 { "loudness RMS slow, quiet", maker<LoudnessWidget>(), setUp<LoudnessWidget> ([] (auto& w) { w.mode = 3; }),
                   chordWithNoise (0.005f), 80 } });
}

TEST_F (AnalysisWidgetGallery, Waveform)
{
    // The second variant gives each lane its own side of widePad, so the weaker chord on the right
    // can be compared with the left.
    saveBoard ("waveform",
               { { "waveform multi-band, mid", maker<WaveformWidget>(), setUp<WaveformWidget> ([] (auto& w) { w.speed = 4.0f; }),
                   widePad(), 120 },
                 { "waveform two lanes (left, right), ice", maker<WaveformWidget>(),
                   setUp<WaveformWidget> ([] (auto& w) { w.source1 = 1; w.source2 = 2; w.colorMode = 4; w.speed = 4.0f; }),
                   widePad(), 120 } });
}
