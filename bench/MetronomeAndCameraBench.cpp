/*
 * Times software-rendered repaints of a metronome strip, a beat bar and a camera view, and the
 * mirrored copy of a camera frame. Each paint benchmark creates its Gui, sets up one widget and
 * passes it to paintLoop, which runs a small step before every paint; the two metronome benchmarks
 * use that step to move the beat by hand. The default look and feel and the glow switch are shared
 * by the whole process, so they are put back when a benchmark ends.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/BeatBarWidget.h"
#include "widgets/music/CameraWidget.h"
#include "widgets/music/MetronomeStripWidget.h"

#include "BenchDisplay.h"

#include <benchmark/benchmark.h>

namespace
{
// The canvas paints every showing widget once per 16 ms UI frame; each paint should take well
// under a millisecond in the software renderer.

/** A camera that has delivered one frame and never stops: enough for the widget's paint. */
class StillCamera final : public CameraCapture
{
public:
    explicit StillCamera (juce::Image frameToShow) : frame (std::move (frameToShow)) {}

    bool start (int, StatusCallback) override       { return true; }
    void requestStop() override {}
    void stop() override {}
    bool isRunning() const override                 { return true; }
    juce::int64 frameCount() const override         { return 1; }
    juce::Image latestFrame() const override        { return frame; }

private:
    juce::Image frame;
};

/** A 1280 x 720 opaque frame with some detail. */
juce::Image cameraFrame()
{
    // The image starts uncleared, so its pixels are undefined until the opaque gradient below has
    // filled all of it.
    juce::Image image (juce::Image::ARGB, 1280, 720, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkslateblue, 0.0f, 0.0f, juce::Colours::orange, 1280.0f, 720.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    // With 40 ellipses neither remainder wraps: the last one starts at x = 39 * 31 = 1209 and y =
    // 39 * 17 = 663, and its lowest 3 rows fall outside the image.
    for (int i = 0; i < 40; ++i)
        g.fillEllipse ((float) (i * 31 % 1280), (float) (i * 17 % 720), 60.0f, 60.0f);
    return image;
}

struct Gui
{
    Gui()
    {
        applyTheme (0, AccentPaint());
        loadEmbeddedFonts();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    // JUCE keeps only a raw pointer to the default look and feel, so it is cleared before the
    // member it points to is destroyed.
    ~Gui() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Declared first so that JUCE is initialised before the look and feel is built and shut down
    // only after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    TonefoldLookAndFeel lookAndFeel;
};

/** Paints the component at the row's display scale (its first argument) after each step. */
template <typename Paint>
void paintLoop (benchmark::State& state, juce::Component& component, Paint&& beforeEachPaint)
{
    benchsupport::ScaledWindow window (component, benchsupport::displayScaleOf (state));

    for (auto _ : state)
    {
        // The step runs inside the timed loop, so its cost counts towards the result and it should
        // stay tiny.
        beforeEachPaint();
        window.paint (true);
    }
}

void paintMetronomeStrip (benchmark::State& state)
{
    Gui gui;
    Metronome metronome;
    metronome.setRunning (true);
    MetronomeStripWidget strip (metronome);
    strip.setSize (500, 60);

    int beat = 0;
    // The beat moves on after every 30 paints and wraps after 120; the paints in between repeat
    // the same beat index.
    paintLoop (state, strip, [&] { metronome.beatIndex = (beat++ / 30) % 4; });
}

void paintBeatBarRunning (benchmark::State& state)
{
    Gui gui;
    appGlowEnabled = state.range (1) != 0;
    Metronome metronome;
    metronome.setRunning (true);
    metronome.subdivision = 2;
    BeatBarWidget beatBar (metronome);
    beatBar.setSize (500, 100);

    int frame = 0;
    paintLoop (state, beatBar, [&]
    {
        // 30 frames a beat: the lit block dims every frame and moves on every 30th.
        metronome.beatIndex = (frame / 30) % 4;
        // The phase runs from 0 to 29/30 and never reaches 1. Frame 45, for example, gives beat 1
        // at phase 0.5.
        metronome.beatPhase = (float) (frame % 30) / 30.0f;
        ++frame;
    });

    appGlowEnabled = true;
}

void paintCamera (benchmark::State& state)
{
    Gui gui;
    const auto frame = cameraFrame();
    CameraWidget camera (std::make_unique<StillCamera> (frame), [frame] { return std::make_unique<StillCamera> (frame); }, {});
    camera.setSize (480, 270);
    camera.tick();  // starts
    camera.tick();  // adopts the frame
    paintLoop (state, camera, [] {});
}

void mirrorCameraFrame (benchmark::State& state)
{
    const auto frame = cameraFrame();

    for (auto _ : state)
    {
        auto copy = CameraWidget::mirroredCopy (frame);
        benchmark::DoNotOptimize (copy.getPixelAt (0, 0));
    }
}
} // namespace

static void everyScaleWithAndWithoutGlow (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scale%", "glow" });

    // The scale has to be the first argument, where displayScaleOf looks for it, and the glow the
    // second, which paintBeatBarRunning reads as range (1).
    for (const auto glow : { 1, 0 })
        for (const auto percent : { 100, 200, 150 })
            b->Args ({ percent, glow });
}

BENCHMARK (paintMetronomeStrip)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintBeatBarRunning)->Apply (everyScaleWithAndWithoutGlow)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintCamera)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (mirrorCameraFrame)->Unit (benchmark::kMicrosecond);
