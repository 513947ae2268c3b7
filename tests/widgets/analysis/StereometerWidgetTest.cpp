/*
 * Feeds known stereo signals through a tap and checks what the stereometer makes of them:
 * correlation, point positions, colours, gain and pixels. The fixture's run alternates feeding and
 * ticking, so that smoothed values can settle. pointOf and displayGain work from the widget's
 * fields, so several cases set mode, gain or level directly and call them without a tick. The last
 * two cases concern the picture of the guides that the widget keeps: it must look like guides
 * stroked directly, and it must follow the size, figure, theme and scale.
 */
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
        // It is built from the tap's address, so the tap stays declared before it and is destroyed
        // after it.
        StereometerWidget widget { &tap };

        // Each step adds 800 frames, a sixtieth of a second at 48 kHz, while a tick reads the
        // newest 2400 pairs. A read therefore spans three steps, and a new signal fills it only
        // from the third step on.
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

    // The count is a twentieth of the rate, held between 64 and 32768. A rate of 1000 would give
    // 50 and is raised; 1.0e7 would give 500000 and is cut.
    for (const auto& c : { Case { 48000.0, 2400 }, Case { 1000.0, 64 }, Case { 1.0e7, 32768 } })
        EXPECT_EQ (StereometerWidget::pairsPerRead (c.rate), c.pairs);

    run (sineSignal (300.0, 0.5f), 1);
    // Only 800 pairs have been fed, yet the read has its full length, with one colour for each
    // pair.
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
    // y grows downwards, so a value less than cy lies above the centre.
    EXPECT_LT (widget.pointOf (0.3f, 0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    EXPECT_GT (widget.pointOf (-0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    EXPECT_NEAR (widget.pointOf (-0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).x, geo.cx, 1.0e-4f);
    widget.unipolar = true;
    EXPECT_LT (widget.pointOf (-0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    widget.unipolar = false;

    // Opposite channels: correlation tends to -1; a horizontal Lissajous line; in polar the pan
    // is 0 and L + R = 0 counts as positive.
    run (antiPhase (sineSignal (300.0, 0.5f)), 60);
    // The smoothed value comes from near +1 and has to cross the whole range, hence more ticks
    // than the mono run had.
    EXPECT_NEAR (widget.correlation, -1.0f, 1.0e-3f);
    widget.mode = 0;
    EXPECT_FLOAT_EQ (widget.pointOf (0.3f, -0.3f, geo.cx, geo.cy, geo.radius, 1.0f).y, geo.cy);
    widget.mode = 2;
    const auto polar = widget.pointOf (-0.3f, 0.3f, geo.cx, geo.cy, geo.radius, 1.0f);
    EXPECT_NEAR (polar.x, geo.cx, 1.0e-4f);
    EXPECT_LT (polar.y, geo.cy);

    // Silence halves the correlation each frame and the automatic gain rises to 24.
    const auto before = widget.correlation;
    // 2400 zeros at once fill the whole read, so the next tick finds no sound left over and
    // exactly one halving can be checked.
    feedTap (tap, silenceSignal(), 2400);
    widget.tick();
    EXPECT_FLOAT_EQ (widget.correlation, before * 0.5f);
    run (silenceSignal(), 400);
    // The automatic gain is 0.92 / level. 0.92 / 0.0383 is about 24.02, so a level under this
    // bound has reached the upper limit of 24.
    EXPECT_LT (widget.level, 0.0383f);
    widget.mode = 3;
    EXPECT_FLOAT_EQ (widget.displayGain(), 24.0f);
}

TEST_F (StereometerWidgetTest, GainTable)
{
    struct Case { int mode; int gain; float level; float expected; };

    // Mode 3 ignores the chosen gain and stays automatic: 0.92 / 0.46 = 2. In mode 2 a gain of 0
    // is automatic as well, while 3 means 4x. Numbers outside the table go to its ends: 9 acts as
    // 8x and -2 as 1x. The automatic gain does not reduce: 0.92 / 0.95 is below 1 and becomes 1.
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
    // 300 Hz has 160 samples to a period and 800 frames hold five whole periods, so the newest
    // sample lies near a zero crossing, where the balance of the channels has little to go by. 40
    // samples earlier the sine is at a peak.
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
    // A 5 kHz tone differs from the 80 Hz one before it, so colours worked out anew would not stay
    // equal.
    run (sineSignal (5000.0, 0.5f), 1);
    EXPECT_EQ (widget.pointColours, kept);

    // A map number is not a dotMode: 0 stays 0, but 5 becomes 6.
    widget.setColourMap (0);
    EXPECT_EQ (widget.dotMode, 0);
    widget.setColourMap (5);
    EXPECT_EQ (widget.dotMode, 6);
}

TEST_F (StereometerWidgetTest, MonoLissajousDrawsAVerticalLine)
{
    // Glow would spread light beyond the line and break the two checks for zero brightness.
    appGlowEnabled = false;
    widget.mode = 0;
    widget.style = 1;
    widget.dotMode = 0;
    widget.showGuides = false;
    widget.showBg = false;
    widget.corrBar = false;
    // A margin of 6 on each side leaves 200 pixels with the centre at 106. The checks below leave
    // columns 100 to 111 to the line and want the columns on both sides of them empty.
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
    // With only the older key present, it decides about the guides. When both are there showGuides
    // wins, as the next element shows.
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

    // The items are not in the order of the stored numbers, so the place in the list must not be
    // saved as the mode: item 1 is mode 2.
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
    // Three modes, two gradients, one polarity and one toggle, with one report each.
    EXPECT_EQ (changes, 7);
}

TEST_F (StereometerWidgetTest, TheGuidesPictureLooksAsTheGuidesStrokedOverThePlate)
{
    // No pairs and no bar: the widget paints its plate and its guides alone. Against the plate
    // with the guides stroked over it, at display scales whole and fractional, with the widget's
    // corner between physical pixels, in each figure. Where two guides cross, the picture blends
    // one over the other first: a level or two apart there (a picture a pixel off shows as many).
    struct Case { float scale; juce::Point<int> corner; int mode; bool unipolar; };
    const Case cases[] { { 1.0f, { 0, 0 }, 0, false }, { 1.0f, { 7, 3 }, 3, false }, { 1.5f, { 13, 7 }, 3, true },
                         { 1.25f, { 3, 5 }, 0, false }, { 2.0f, { 5, 2 }, 2, false }, { 1.75f, { 1, 1 }, 3, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + "x at " + c.corner.toString() + ", mode " + juce::String (c.mode));
        StereometerWidget shown { &tap };
        shown.mode = c.mode;
        shown.unipolar = c.unipolar;
        shown.corrBar = false;
        shown.setSize (157, 131);
        const auto bounds = shown.getLocalBounds();
        const auto backdrop = [] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff3a6e21)); };

        const auto kept = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { backdrop (g); shown.paint (g); });
        // The widget first paints without its guides, then drawGuides strokes them straight onto
        // the result. 157 x 131 less 6 on each side gives the 145 x 119 for geometry. showGuides
        // has to be on again at the end, because the last check paints this same widget.
        const auto stroked = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g)
        {
            backdrop (g);
            shown.showGuides = false;
            shown.paint (g);
            shown.showGuides = true;
            shown.drawGuides (g, shown.geometry (145.0f, 119.0f));
        });

        EXPECT_LE (largestDifference (kept, stroked), 2);

        // Drawn again from the picture kept: the same pixels.
        EXPECT_TRUE (samePixels (paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { backdrop (g); shown.paint (g); }), kept));
    }
}

TEST_F (StereometerWidgetTest, TheGuidesFollowTheSizeTheFigureTheLookAndTheScale)
{
    struct Case
    {
        const char* what;
        std::function<void (StereometerWidget&)> change;
        float scale = 1.0f;
    };

    const Case cases[] {
        { "resized", [] (StereometerWidget& w) { w.setSize (190, 120); } },
        { "Lissajous", [] (StereometerWidget& w) { w.mode = 0; } },
        { "half disc", [] (StereometerWidget& w) { w.unipolar = true; } },
        { "light theme", [] (StereometerWidget&) { applyThemeSolid (1, juce::Colour (0xFF3080FFu)); } },
        { "scale", [] (StereometerWidget&) {}, 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reset();
        const auto paintOf = [&c] (StereometerWidget& w, float scale)
        {
            return paintAt (scale, { 3, 2 }, w.getLocalBounds(), [&w] (juce::Graphics& g) { w.paint (g); });
        };

        StereometerWidget shown { &tap };
        shown.setSize (160, 140);
        const auto before = paintOf (shown, 1.0f);
        c.change (shown);
        const auto after = paintOf (shown, c.scale);

        StereometerWidget fresh { &tap };
        fresh.setSize (160, 140);
        // Changed before its first paint, this widget has no older picture it could reuse.
        c.change (fresh);

        // In the scale case the two paints were made at different scales, so a difference between
        // them would prove nothing.
        if (c.scale == 1.0f)
        {
            EXPECT_FALSE (samePixels (before, after));
        }

        EXPECT_TRUE (samePixels (after, paintOf (fresh, c.scale)));
    }
}
