#include "widgets/analysis/StereometerWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"

using namespace tonefold::test;

namespace
{
    class StereometerWidgetTest : public AnalysisWidgetTest
    {
    protected:
        AnalysisTap tap;
        StereometerWidget widget { &tap };

        void run (const StereoSignal& signal, int ticks)
        {
            for (int i = 0; i < ticks; ++i)
            {
                feedTap (tap, signal, 800);
                widget.tick();
            }
        }
    };
}

TEST_F (StereometerWidgetTest, ReadsFiftyMillisecondsOfPairs)
{
    struct Case { double rate; int pairs; };

    for (const auto& c : { Case { 48000.0, 2400 }, Case { 1000.0, 64 }, Case { 1.0e7, 32768 } })
        EXPECT_EQ (StereometerWidget::pairsPerRead (c.rate), c.pairs);

    run (sineSignal (300.0, 0.5f), 1);
    EXPECT_EQ (widget.left.size(), 2400u);
    EXPECT_EQ (widget.pointColours.size(), 2400u);
}

TEST_F (StereometerWidgetTest, CorrelationAndPointsOfMonoOppositeAndSilence)
{
    const auto geo = widget.geometry (200.0f, 200.0f);

    // Mono: correlation tends to 1; Lissajous points lie on the vertical axis.
    run (sineSignal (300.0, 0.5f), 40);
    EXPECT_NEAR (widget.correlation, 1.0f, 1.0e-3f);
    widget.mode = 0;
    EXPECT_FLOAT_EQ (widget.pointOf (0.3f, 0.3f, geo.cx, geo.cy, geo.radius, 1.0f).x, geo.cx);

    // In the polar modes above the centre for positive samples, below for negative ones,
    // folded up when unipolar.
    widget.mode = 3;
    EXPECT_LT (widget.pointOf (0.3f, 0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    EXPECT_GT (widget.pointOf (-0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    EXPECT_NEAR (widget.pointOf (-0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).x, geo.cx, 1.0e-4f);
    widget.unipolar = true;
    EXPECT_LT (widget.pointOf (-0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    widget.unipolar = false;

    // Opposite channels: correlation tends to -1; a horizontal Lissajous line; in polar the pan
    // is 0 and L + R = 0 counts as positive.
    run (antiPhase (sineSignal (300.0, 0.5f)), 60);
    EXPECT_NEAR (widget.correlation, -1.0f, 1.0e-3f);
    widget.mode = 0;
    EXPECT_FLOAT_EQ (widget.pointOf (0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    widget.mode = 2;
    const auto polar = widget.pointOf (-0.3f, 0.3f, geo.cx, geo.cy, geo.radius, 1.0f);
    EXPECT_NEAR (polar.x, geo.cx, 1.0e-4f);
    EXPECT_LT (polar.y, geo.cy);

    // Silence halves the correlation each frame and the automatic gain rises to 24.
    const auto before = widget.correlation;
    feedTap (tap, silenceSignal(), 2400);
    widget.tick();
    EXPECT_FLOAT_EQ (widget.correlation, before * 0.5f);
    run (silenceSignal(), 400);
    EXPECT_LT (widget.level, 0.0383f);
    widget.mode = 3;
    EXPECT_FLOAT_EQ (widget.displayGain(), 24.0f);
}

TEST_F (StereometerWidgetTest, GainTable)
{
    struct Case { int mode; int gain; float level; float expected; };

    for (const auto& c : { Case { 3, 3, 0.46f, 2.0f }, Case { 3, 0, 0.46f, 2.0f }, Case { 2, 3, 0.46f, 4.0f },
                           Case { 2, 0, 0.46f, 2.0f }, Case { 0, 4, 0.46f, 8.0f }, Case { 0, 9, 0.46f, 8.0f },
                           Case { 0, -2, 0.46f, 1.0f }, Case { 2, 0, 0.95f, 1.0f } })
    {
        widget.mode = c.mode;
        widget.gain = c.gain;
        widget.level = c.level;
        EXPECT_NEAR (widget.displayGain(), c.expected, 1.0e-5f) << c.mode << " " << c.gain;
    }
}

TEST_F (StereometerWidgetTest, PointColoursByMode)
{
    widget.dotMode = 7;
    run (leftOnly (sineSignal (300.0, 0.5f)), 2);
    const auto leftHeavy = widget.pointColours[2399 - 40];   // a quarter period from the newest: far from zero
    EXPECT_EQ (leftHeavy.getRed(), 255);
    EXPECT_EQ (leftHeavy.getBlue(), 0);

    widget.dotMode = 1;
    run (sineSignal (80.0, 0.5f), 4);
    EXPECT_DOUBLE_EQ (widget.splitRate, 48000.0);
    const auto low = widget.pointColours.back();
    EXPECT_GT (low.getRed(), low.getBlue());

    // Static leaves the colours alone; their count then no longer matters to the drawing.
    widget.dotMode = 0;
    const auto kept = widget.pointColours;
    run (sineSignal (5000.0, 0.5f), 1);
    EXPECT_EQ (widget.pointColours, kept);

    widget.setColourMap (0);
    EXPECT_EQ (widget.dotMode, 0);
    widget.setColourMap (5);
    EXPECT_EQ (widget.dotMode, 6);
}

TEST_F (StereometerWidgetTest, MonoLissajousDrawsAVerticalLine)
{
    appGlowEnabled = false;
    widget.mode = 0;
    widget.style = 1;
    widget.dotMode = 0;
    widget.showGuides = false;
    widget.showBg = false;
    widget.corrBar = false;
    widget.setSize (212, 212);
    run (sineSignal (300.0, 0.5f), 20);

    const auto image = renderComponent (widget);
    EXPECT_GT (image.getPixelAt (106, 70).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (106, 140).getAlpha(), 0);
    EXPECT_EQ (brightestIn (image, { 0, 0, 100, 212 }), 0);
    EXPECT_EQ (brightestIn (image, { 112, 0, 100, 212 }), 0);
}

TEST_F (StereometerWidgetTest, SettingsRoundTripWithTheOlderGuidesKey)
{
    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (attributeNames (saved), juce::StringArray ({ "mode", "style", "dotMode", "stereoUnipolar", "stereoGain",
                                                            "stereoCorrBar", "showBg", "showGuides" }));

    juce::XmlElement older ("Widget");
    older.setAttribute ("stereoLimits", "0");
    widget.loadSettings (older);
    EXPECT_FALSE (widget.showGuides);

    juce::XmlElement both ("Widget");
    both.setAttribute ("stereoLimits", "0");
    both.setAttribute ("showGuides", "1");
    widget.loadSettings (both);
    EXPECT_TRUE (widget.showGuides);

    juce::XmlElement e ("Widget");
    e.setAttribute ("mode", "9");
    e.setAttribute ("stereoGain", "7");
    e.setAttribute ("showGuides", "0");
    widget.loadSettings (e);
    EXPECT_EQ (widget.mode, 9);
    EXPECT_EQ (widget.gain, 7);

    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);
    EXPECT_EQ (rowCaptions (stack), juce::StringArray ({ "Display", "Mode", "Polarity", "Gain", "Style", "Look", "Gradient",
                                                          "Correlation bar", "Background", "Guides" }));
    EXPECT_EQ (choiceOf (stack, "Mode")->getText(), "Scaled");    // 9 is not in the table
    EXPECT_EQ (choiceOf (stack, "Gain")->getText(), "8x");
    EXPECT_EQ (choiceOf (stack, "Polarity")->getText(), "Bipolar");

    struct Case { int item; int mode; };

    for (const auto& c : { Case { 2, 0 }, Case { 3, 1 }, Case { 1, 2 } })
    {
        choose (stack, "Mode", c.item);
        EXPECT_EQ (widget.mode, c.mode);
    }

    choose (stack, "Gradient", 1);
    EXPECT_EQ (widget.dotMode, 7);
    choose (stack, "Gradient", 3);
    EXPECT_EQ (widget.dotMode, 2);
    choose (stack, "Polarity", 0);
    EXPECT_TRUE (widget.unipolar);
    toggleOf (stack, "Correlation bar")->setOn (false, true);
    EXPECT_FALSE (widget.corrBar);
    EXPECT_EQ (changes, 7);
}
