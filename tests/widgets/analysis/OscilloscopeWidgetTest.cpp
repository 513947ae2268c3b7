#include "widgets/analysis/OscilloscopeWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"
#include "ui/render/SoftwareImageBlend.h"

#include <limits>

using namespace tonefold::test;

namespace
{
    class OscilloscopeWidgetTest : public AnalysisWidgetTest
    {
    protected:
        AnalysisTap tap;
        OscilloscopeWidget widget { &tap };
    };
}

TEST_F (OscilloscopeWidgetTest, WindowFollowsTimeAndRateWithinLimits)
{
    struct Case { float ms; double rate; int window; };

    for (const auto& c : { Case { 20.0f, 48000.0, 960 }, Case { 5.0f, 8000.0, 64 }, Case { 100.0f, 192000.0, 16384 },
                           Case { -5.0f, 48000.0, 64 }, Case { 1.0e9f, 48000.0, 16384 } })
    {
        AnalysisTap localTap;
        OscilloscopeWidget scope (&localTap);
        scope.timeMs = c.ms;
        localTap.setSampleRate (c.rate);
        scope.tick();
        EXPECT_EQ (scope.window, c.window) << c.ms << " " << c.rate;
        EXPECT_EQ ((int) scope.mid.size(), 2 * c.window);
    }
}

TEST_F (OscilloscopeWidgetTest, TriggerStartsAtARisingZeroCrossing)
{
    feedTap (tap, sineSignal (100.0, 0.5f), 4800);
    widget.tick();
    const auto start = widget.traceStart (widget.window);
    ASSERT_GE (start, 1);
    EXPECT_LE (widget.mid[(size_t) start - 1], 0.0f);
    EXPECT_GT (widget.mid[(size_t) start], 0.0f);
    EXPECT_LE (start, (int) widget.mid.size() - widget.window);

    widget.trigger = false;
    EXPECT_EQ (widget.traceStart (widget.window), (int) widget.mid.size() - widget.window);

    // Without any rising crossing the latest window shows.
    widget.trigger = true;
    feedTap (tap, silenceSignal(), 4800);
    widget.tick();
    EXPECT_EQ (widget.traceStart (widget.window), (int) widget.mid.size() - widget.window);
}

TEST_F (OscilloscopeWidgetTest, SilenceDrawsTheCentreLineAndLoudSamplesStopAtTheLimit)
{
    appGlowEnabled = false;
    widget.showGuides = false;
    widget.showBg = false;
    widget.setSize (200, 101);
    feedTap (tap, silenceSignal(), 4800);
    widget.tick();
    auto image = renderComponent (widget);
    EXPECT_GT (image.getPixelAt (100, 50).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (100, 40).getAlpha(), 0);

    // A sine of amplitude 2 is drawn at most 0.9 * h / 2 from the centre.
    feedTap (tap, sineSignal (200.0, 2.0f), 4800);
    widget.tick();
    image = renderComponent (widget);
    EXPECT_EQ (brightestIn (image, { 0, 0, 200, 3 }), 0);
    EXPECT_GT (brightestIn (image, { 0, 3, 200, 5 }), 100);
}

TEST_F (OscilloscopeWidgetTest, MultiBandColoursSamplesOnceATickHasRun)
{
    appGlowEnabled = false;
    widget.showGuides = false;
    widget.showBg = false;
    widget.setSize (200, 100);

    // Counts the drawn pixels that read red (the accent) and blue (the high band).
    const auto count = [] (const juce::Image& image)
    {
        std::pair<int, int> reds { 0, 0 };

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);

                if (c.getAlpha() > 150 && c.getRed() > 2 * c.getBlue())
                    ++reds.first;
                else if (c.getAlpha() > 150 && c.getBlue() > 2 * c.getRed())
                    ++reds.second;
            }

        return reds;
    };

    feedTap (tap, sineSignal (6000.0, 0.8f), 4800);
    widget.tick();
    widget.colorMode = 1;

    // Before a Multi-band tick the plain accent path is drawn.
    const auto before = count (renderComponent (widget));
    EXPECT_GT (before.first, 100);
    EXPECT_EQ (before.second, 0);

    widget.tick();
    ASSERT_EQ (widget.sampleColours.size(), widget.mid.size());
    EXPECT_DOUBLE_EQ (widget.splitRate, 48000.0);

    // A 6 kHz tone lies in the high band: its samples read blue.
    const auto after = count (renderComponent (widget));
    EXPECT_GT (after.second, 100);
    EXPECT_LT (after.first, after.second / 10);
}

TEST_F (OscilloscopeWidgetTest, ColourMapAndSettings)
{
    struct Case { int index; int mode; };

    for (const auto& c : { Case { 0, 0 }, Case { -3, 0 }, Case { 1, 2 }, Case { 3, 4 }, Case { 5, 6 } })
    {
        widget.setColourMap (c.index);
        EXPECT_EQ (widget.colorMode, c.mode) << c.index;
    }

    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (attributeNames (saved), juce::StringArray ({ "timeMs", "trigger", "colorMode", "showBg", "showGuides" }));

    juce::XmlElement e ("Widget");
    e.setAttribute ("timeMs", "33.5");
    e.setAttribute ("colorMode", "11");
    widget.loadSettings (e);
    EXPECT_FLOAT_EQ (widget.timeMs, 33.5f);
    EXPECT_EQ (widget.colorMode, 11);
    EXPECT_TRUE (widget.trigger);

    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);
    EXPECT_EQ (rowCaptions (stack), juce::StringArray ({ "Display", "Window", "Trigger", "Look", "Gradient", "Background", "Guides" }));
    EXPECT_EQ (choiceOf (stack, "Window")->getSelectedId(), 1);   // 33 ms is not in the table
    EXPECT_EQ (choiceOf (stack, "Gradient")->getSelectedId(), 0); // nor is mode 11

    choose (stack, "Window", 3);
    EXPECT_FLOAT_EQ (widget.timeMs, 50.0f);
    choose (stack, "Gradient", 1);
    EXPECT_EQ (widget.colorMode, 1);
    toggleOf (stack, "Trigger")->setOn (false, true);
    EXPECT_FALSE (widget.trigger);
    EXPECT_EQ (changes, 3);

    auto again = widget.createSettingsPanel ({});
    EXPECT_EQ (choiceOf (asStack (again), "Window")->getText(), "50 ms");
}

namespace
{
    /** A second oscilloscope showing the same samples with the same settings, painted for the
        first time, so that its glow is blurred afresh. */
    juce::Image renderAfresh (const OscilloscopeWidget& shown)
    {
        OscilloscopeWidget fresh { nullptr };
        fresh.setSize (shown.getWidth(), shown.getHeight());
        fresh.colorMode = shown.colorMode;
        fresh.trigger = shown.trigger;
        fresh.showBg = shown.showBg;
        fresh.showGuides = shown.showGuides;
        fresh.window = shown.window;
        fresh.mid = shown.mid;
        return renderComponent (fresh);
    }
}

TEST_F (OscilloscopeWidgetTest, ATraceShownAgainKeepsItsGlow)
{
    tap.setSampleRate (48000.0);
    widget.setSize (200, 120);
    widget.colorMode = 3;
    feedTap (tap, sineSignal (100.0, 0.6f), 4800);
    widget.tick();
    const auto first = widget.mid;
    const auto firstImage = renderComponent (widget);

    feedTap (tap, sineSignal (370.0, 0.3f), 4800);
    widget.tick();
    const auto secondImage = renderComponent (widget);
    EXPECT_FALSE (samePixels (firstImage, secondImage));
    EXPECT_EQ (widget.glow.getBlurs(), 2);

    // The first trace again: its glow is not blurred again, and it looks as it did.
    widget.mid = first;
    EXPECT_TRUE (samePixels (renderComponent (widget), firstImage));
    EXPECT_EQ (widget.glow.getBlurs(), 2);
    EXPECT_TRUE (samePixels (firstImage, renderAfresh (widget)));
}

TEST_F (OscilloscopeWidgetTest, AGlowColouredFromSamplesKeptOverManyTracesLooksAsOneColouredAfresh)
{
    // The colours sampled for the glow are kept from trace to trace; the colour map and the
    // accent change on the way.
    tap.setSampleRate (48000.0);
    widget.setSize (200, 120);
    widget.setColourMap (2);

    for (int frame = 0; frame < 12; ++frame)
    {
        SCOPED_TRACE ("frame " + juce::String (frame));
        feedTap (tap, sineSignal (90.0 * std::pow (1.13, (double) frame), 0.2f + 0.06f * (float) frame), 4800);
        widget.tick();

        if (frame == 5)
            widget.setColourMap (0);

        if (frame == 8)
            applyThemeSolid (0, juce::Colour (0xFF20C0FFu));

        if (frame == 9)
            widget.setColourMap (4);

        EXPECT_TRUE (samePixels (renderComponent (widget), renderAfresh (widget)));
    }
}

TEST_F (OscilloscopeWidgetTest, ChangesBetweenPaintsShowInTheNextGlow)
{
    struct Case { const char* name; std::function<void (OscilloscopeWidget&)> change; };

    const Case cases[] {
        { "resize", [] (OscilloscopeWidget& w) { w.setSize (150, 90); } },
        { "colour map", [] (OscilloscopeWidget& w) { w.setColourMap (4); } },
        { "glow amount", [] (OscilloscopeWidget&) { appGlowAmount = 0.5f; } },
        { "accent", [] (OscilloscopeWidget&) { applyThemeSolid (0, juce::Colour (0xFF20C0FFu)); } },
        { "new samples", [] (OscilloscopeWidget& w) { w.mid[w.mid.size() - 10] = 0.9f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysisWidgetTest::reset();
        AnalysisTap feed;
        feed.setSampleRate (48000.0);
        OscilloscopeWidget shown { &feed };
        shown.setSize (200, 120);
        feedTap (feed, chordWithNoise (0.3f), 4800);
        shown.tick();
        renderComponent (shown);

        c.change (shown);
        EXPECT_TRUE (samePixels (renderComponent (shown), renderAfresh (shown)));
    }
}

TEST_F (OscilloscopeWidgetTest, AGlowMaskTakenFromTheTracesOwnRasterLooksAsOneStrokedForTheGlowAlone)
{
    // The same traces painted by two widgets: one rasterises its trace once for the glow's mask
    // and the line, the other (the direct drawing off) strokes and fills the trace for the mask
    // apart. At display scales whole and fractional, with the widget's corner between physical
    // pixels, in both colourings, and repainted in part. The two masks are the framework's
    // stroke scanned from coordinates rounded apart, a level or two off in a few pixels; the
    // glows differ by a few levels at most (a mask a pixel off shows as tens).
    struct Case { float scale; juce::Point<int> corner; int colourMap; };
    const Case cases[] { { 1.0f, { 0, 0 }, 0 }, { 1.0f, { 7, 3 }, 3 }, { 1.5f, { 13, 7 }, 0 }, { 1.25f, { 3, 5 }, 4 },
                         { 2.0f, { 5, 2 }, 3 }, { 1.75f, { 1, 1 }, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + "x at " + c.corner.toString() + ", map " + juce::String (c.colourMap));
        AnalysisTap feed;
        feed.setSampleRate (48000.0);
        OscilloscopeWidget rastered { &feed }, stroked { &feed };
        const juce::Rectangle<int> bounds (0, 0, 131, 77);

        for (auto* w : { &rastered, &stroked })
        {
            w->setBounds (bounds);
            w->setColourMap (c.colourMap);
        }

        for (int frame = 0; frame < 4; ++frame)
        {
            feedTap (feed, sineSignal (140.0 * std::pow (1.3, (double) frame), 0.3f + 0.15f * (float) frame), 4800);
            rastered.tick();
            stroked.tick();

            const auto clip = frame == 2 ? juce::Rectangle<int> (20, 10, 61, 40) : bounds;
            const auto paint = [&] (OscilloscopeWidget& w, bool direct)
            {
                SoftwareImageBlend::setDirectPathsForcedOff (! direct);
                auto image = paintAt (c.scale, c.corner, clip, [&] (juce::Graphics& g) { w.paint (g); });
                SoftwareImageBlend::setDirectPathsForcedOff (false);
                return image;
            };

            ASSERT_LE (largestDifference (paint (rastered, true), paint (stroked, false)), 4) << "frame " << frame;
        }
    }
}

TEST_F (OscilloscopeWidgetTest, SamplesGoneWildPaintWithoutHarm)
{
    // A hosted instrument's output can hold infinities and NaNs: the trace and its glow are
    // drawn (through the framework where they cannot be rasterised) and nothing else is touched.
    tap.setSampleRate (48000.0);
    widget.setBounds (0, 0, 131, 77);
    feedTap (tap, sineSignal (220.0, 0.5f), 4800);
    widget.tick();

    for (const auto wild : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0e38f })
    {
        for (size_t i = widget.mid.size() / 3; i < widget.mid.size(); i += 97)
            widget.mid[i] = wild;

        for (const auto scale : { 1.0f, 2.0f, 1.5f })
        {
            const auto image = paintAt (scale, { 3, 2 }, widget.getLocalBounds(), [this] (juce::Graphics& g) { widget.paint (g); });
            EXPECT_TRUE (image.isValid());
        }
    }
}
