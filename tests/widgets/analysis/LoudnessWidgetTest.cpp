/*
 * Checks a loudness meter widget from sample intake to painted pixels. Signals go into an
 * AnalysisTap, a tick makes the widget read what is new there, and the tests then look at its
 * block count, displayed value, caption or rendered image. The order matters: a value reflects
 * only audio that was fed before a tick, and the first tick at a new sample rate prepares the
 * meter afresh. Glow and theme are application-wide settings, so a test that changes them affects
 * each widget it paints afterwards.
 */
#include "widgets/analysis/LoudnessWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"

using namespace tonefold::test;

namespace
{
    class LoudnessWidgetTest : public AnalysisWidgetTest
    {
    protected:
        // Declared before the widget, which holds its address: members are built in this order and
        // destroyed in reverse, so the tap outlives its reader.
        AnalysisTap tap;
        LoudnessWidget widget { &tap };

        // Frames arrive as the audio thread would deliver them between two ticks.
        void runFrames (const StereoSignal& signal, int ticks, int framesPerTick = 800)
        {
            // One feed and one tick per round: 800 frames are 1/60 s at 48 kHz.
            for (int i = 0; i < ticks; ++i)
            {
                feedTap (tap, signal, framesPerTick);
                widget.tick();
            }
        }
    };
}

TEST_F (LoudnessWidgetTest, EveryTapFrameIsMeasuredExactlyOnce)
{
    tap.setSampleRate (48000.0);
    widget.tick();   // prepares; a fresh cursor starts 1/60 s back, before any write: nothing
    // A block is 100 ms, so 48000 / 10 = 4800 frames.
    EXPECT_EQ (widget.meter.getBlockLength(), 4800);
    EXPECT_EQ (widget.meter.getFilledBlocks(), 0);

    // 800 frames per tick: a block completes every sixth tick.
    runFrames (sineSignal (997.0, 0.5f), 5);
    // 5 * 800 = 4000 frames are still short of a block; the sixth tick brings exactly 4800 and
    // leaves no remainder.
    EXPECT_EQ (widget.meter.getFilledBlocks(), 0);
    runFrames (sineSignal (997.0, 0.5f), 1);
    EXPECT_EQ (widget.meter.getFilledBlocks(), 1);

    // Ticks without new audio measure nothing again; a late tick takes everything that arrived.
    widget.tick();
    widget.tick();
    EXPECT_EQ (widget.meter.getFilledBlocks(), 1);
    // 14400 frames in one go make three whole blocks, which added to the one already counted gives
    // four.
    feedTap (tap, sineSignal (997.0, 0.5f), 4800 * 3);
    widget.tick();
    EXPECT_EQ (widget.meter.getFilledBlocks(), 4);
}

TEST_F (LoudnessWidgetTest, FullScaleToneReadsZeroLufsAndMinusThreeRms)
{
    // A full-scale sine has an RMS of 1 / sqrt (2), or -3.01 dB. Dropping one of two equal
    // channels halves the summed power, which costs the LUFS reading the same 3 dB. Mode 7 has no
    // entry of its own and reads as mode 0 does.
    struct Case { int mode; bool bothChannels; double value; const char* caption; };

    for (const auto& c : { Case { 0, true, 0.0, "LUFS-M" }, Case { 0, false, -3.0, "LUFS-M" },
                           Case { 1, true, 0.0, "LUFS-S" }, Case { 2, true, -3.01, "RMS" },
                           Case { 3, true, -3.01, "RMS" }, Case { 7, true, 0.0, "LUFS-M" } })
    {
        AnalysisTap localTap;
        LoudnessWidget meter (&localTap);
        meter.mode = c.mode;
        const auto signal = c.bothChannels ? sineSignal (997.0) : leftOnly (sineSignal (997.0));

        // 200 * 800 = 160000 frames, 3.33 s at 48 kHz, which outlasts the 3 s window of short-term
        // loudness.
        for (int i = 0; i < 200; ++i)
        {
            feedTap (localTap, signal, 800);
            meter.tick();
        }

        EXPECT_NEAR (meter.displayedValue(), c.value, 0.1) << c.mode << " " << c.bothChannels;
        EXPECT_TRUE (meter.captionLine().startsWith (c.caption)) << meter.captionLine();
    }
}

TEST_F (LoudnessWidgetTest, SilenceShowsNoValueAndThePeakHolds)
{
    tap.setSampleRate (48000.0);
    widget.tick();
    runFrames (silenceSignal(), 12);
    EXPECT_EQ (LoudnessWidget::figureText (widget.displayedValue()), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));

    // 20 * log10 (0.69) is -3.22, hence the peak of -3.2 below. The 60 silent ticks last 1 s,
    // longer than the 400 ms momentary window, so the tone has left the value while the peak still
    // stands.
    runFrames (sineSignal (997.0, 0.69f), 30);
    runFrames (silenceSignal(), 60);
    EXPECT_EQ (LoudnessWidget::figureText (widget.displayedValue()), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")));
    EXPECT_EQ (widget.captionLine(), "LUFS-M   peak -3.2");

    // A new rate prepares again, which clears the held peak; 0.5 Hz does not.
    tap.setSampleRate (48000.5);
    widget.tick();
    EXPECT_EQ (widget.captionLine(), "LUFS-M   peak -3.2");
    tap.setSampleRate (44100.0);
    widget.tick();
    EXPECT_DOUBLE_EQ (widget.preparedRate, 44100.0);
    EXPECT_EQ (widget.captionLine(), juce::String (juce::CharPointer_UTF8 ("LUFS-M   peak -\xe2\x88\x9e")));
}

TEST_F (LoudnessWidgetTest, BarLightsItsShareOfTheScale)
{
    // The pixels are compared with the exact accent colour, which a glow could shift.
    appGlowEnabled = false;
    widget.mode = 2;
    widget.setSize (216, 216);
    runFrames (sineSignal (997.0, 0.0447f), 200);   // RMS about -30 dB: half the bar
    ASSERT_NEAR (widget.displayedValue(), -30.0, 0.2);

    const auto image = renderComponent (widget);
    // pw 200, ph 200: number 116, caption 16, bar from x 10, y 142, 196 wide, 58 high.
    EXPECT_EQ (image.getPixelAt (60, 170), ThemePalette::accent);
    // Half of 196 is 98, so the lit part ends near x = 10 + 98 = 108: 105 lies inside it and 112
    // outside.
    EXPECT_EQ (image.getPixelAt (105, 170), ThemePalette::accent);
    EXPECT_NE (image.getPixelAt (112, 170), ThemePalette::accent);
}

TEST_F (LoudnessWidgetTest, SettingsRoundTripAndPage)
{
    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (attributeNames (saved), juce::StringArray ({ "mode", "showBg", "showGuides" }));

    juce::XmlElement e ("Widget");
    e.setAttribute ("mode", "7");
    e.setAttribute ("showBg", "0");
    widget.loadSettings (e);
    EXPECT_EQ (widget.mode, 7);
    EXPECT_FALSE (widget.showBg);
    // An attribute absent from the element leaves its setting as it was.
    EXPECT_TRUE (widget.showGuides);

    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);
    EXPECT_EQ (rowCaptions (stack), juce::StringArray ({ "Display", "Mode", "Look", "Background" }));
    EXPECT_EQ (itemsOf (stack, "Mode"), juce::StringArray ({ "LUFS Momentary", "LUFS Short-term", "RMS Fast", "RMS Slow" }));
    choose (stack, "Mode", 1);
    EXPECT_EQ (widget.mode, 1);
    toggleOf (stack, "Background")->setOn (true, true);
    EXPECT_TRUE (widget.showBg);
    EXPECT_EQ (changes, 2);
}

TEST_F (LoudnessWidgetTest, EveryPaintAfterAChangeMatchesAFreshMeter)
{
    // What the meter was fed, so that a fresh one can be fed the same.
    std::vector<std::pair<StereoSignal, int>> fed;
    // Feeds the shared widget and records the call, so the replay below cannot drift from what the
    // widget received.
    const auto feed = [&] (const StereoSignal& signal, int ticks)
    {
        fed.push_back ({ signal, ticks });
        runFrames (signal, ticks);
    };

    widget.mode = 2;
    widget.setSize (216, 216);
    feed (sineSignal (997.0, 0.0447f), 200);
    renderComponent (widget);

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };

    // The changes add up: the size step, for example, is painted with the louder level and the new
    // theme still in place.
    const Step steps[] {
        { "level", [&] { feed (sineSignal (997.0, 0.2f), 40); } },
        { "theme", [&] { applyThemeSolid (1, juce::Colour (0xFF3080FFu)); } },
        { "size", [&] { widget.setSize (300, 140); } },
        { "glow amount", [&] { appGlowAmount = 0.5f; } },
        { "background", [&] { widget.showBg = false; } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = renderComponent (widget);
        step.change();

        AnalysisTap freshTap;
        LoudnessWidget fresh (&freshTap);
        fresh.mode = widget.mode;
        fresh.showBg = widget.showBg;
        fresh.setSize (widget.getWidth(), widget.getHeight());

        // Replays the whole history, since the reading depends on past audio: after the level step
        // that is 200 + 40 = 240 ticks.
        for (const auto& [signal, ticks] : fed)
        {
            for (int i = 0; i < ticks; ++i)
            {
                feedTap (freshTap, signal, 800);
                fresh.tick();
            }
        }

        const auto after = renderComponent (widget);
        const auto expected = renderComponent (fresh);
        EXPECT_TRUE (samePixels (after, expected));
        // Guards the check above: a step without visible effect would match the fresh meter even
        // if the widget had repainted an old picture.
        EXPECT_FALSE (samePixels (before, after));
    }
}
