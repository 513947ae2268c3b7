/*
 * Feeds a WaveformWidget known audio and checks the columns it stores and the pixels it paints.
 * Audio goes through feedTap into an AnalysisTap, tick () turns newly arrived frames into columns
 * of lane1 and lane2 and moves writePos on, and painting reads those columns. At 48 kHz a block of
 * 800 frames lasts 1/60 s, so the tests mostly feed 800 frames and then tick once. The glow tests
 * compare a widget that was painted while it scrolled with a new one given the same history, pixel
 * for pixel.
 */
#include "widgets/analysis/WaveformWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"
#include "ui/ColourMaps.h"

using namespace tonefold::test;

namespace
{
    class WaveformWidgetTest : public AnalysisWidgetTest
    {
    protected:
        void SetUp() override
        {
            AnalysisWidgetTest::SetUp();
            tap.setSampleRate (48000.0);
            widget.setSize (100, 80);
            widget.tick();   // the cursor's first reading: whatever lies 1/60 s back
        }

        // Declared before the widget, which holds its address: the tap is built first and
        // destroyed last.
        AnalysisTap tap;
        WaveformWidget widget { &tap };
    };

    /** Frame n of a block of 800 reads (n mod 800 + 1) / 800 on both sides: a rising ramp. */
    StereoSignal ramp()
    {
        return [] (int n, double)
        {
            // The modulo gives each block the same ramp even if the numbering runs on: frames 0
            // and 800 are both 1/800, frame 799 is 1.0.
            const auto v = (float) (n % 800 + 1) / 800.0f;
            return std::pair<float, float> { v, v };
        };
    }

    StereoSignal constant (float l, float r)
    {
        return [=] (int, double) { return std::pair<float, float> { l, r }; };
    }
}

TEST_F (WaveformWidgetTest, ColumnsOfATickSplitTheFramesRead)
{
    struct Case { float speed; std::vector<float> highs; };

    // The speed is the number of columns per tick. At 4 the 800 frames fall into four slices of
    // 200; the second holds 201/800 to 400/800, so its high is 0.5 and its low 0.5 - 1/4 + 1/800 =
    // 0.25125.
    for (const auto& c : { Case { 1.0f, { 1.0f } }, Case { 4.0f, { 0.25f, 0.5f, 0.75f, 1.0f } }, Case { 2.0f, { 0.5f, 1.0f } } })
    {
        widget.speed = c.speed;
        // Puts writePos back to 0, so the columns of each case start at index 0.
        widget.clearHistory();
        feedTap (tap, ramp(), 800);
        widget.tick();

        ASSERT_EQ (widget.writePos, (int) c.highs.size());

        for (size_t i = 0; i < c.highs.size(); ++i)
        {
            EXPECT_FLOAT_EQ (widget.lane1.highs[i], c.highs[i]) << c.speed << " column " << i;
            EXPECT_FLOAT_EQ (widget.lane1.lows[i], c.highs[i] - 1.0f / (float) c.highs.size() + 1.0f / 800.0f);
        }
    }
}

TEST_F (WaveformWidgetTest, ATickWithoutAColumnLeavesItsFramesForTheNext)
{
    // Half a column per tick: the first tick only reaches 0.5, the second completes a whole
    // column, which spans all 1600 frames. If the first tick discarded its frames, the high of 0.9
    // would be lost.
    widget.speed = 0.5f;
    widget.clearHistory();
    feedTap (tap, constant (0.9f, 0.9f), 800);
    widget.tick();
    EXPECT_EQ (widget.writePos, 0);

    feedTap (tap, constant (-0.9f, -0.9f), 800);
    widget.tick();
    ASSERT_EQ (widget.writePos, 1);
    EXPECT_FLOAT_EQ (widget.lane1.highs[0], 0.9f);    // both ticks' frames in one column
    EXPECT_FLOAT_EQ (widget.lane1.lows[0], -0.9f);

    // No new audio: the next column has an empty slice.
    widget.speed = 1.0f;
    // The column counts even without audio, so the history keeps moving with the ticks.
    widget.tick();
    EXPECT_EQ (widget.writePos, 2);
    EXPECT_EQ (widget.lane1.highs[1], 0.0f);
    EXPECT_EQ (widget.lane1.lows[1], 0.0f);

    // A negative speed writes nothing.
    widget.speed = -1.0f;
    widget.tick();
    EXPECT_EQ (widget.writePos, 2);
}

TEST_F (WaveformWidgetTest, LanesPickTheirChannels)
{
    struct Case { int source; float value; };

    widget.source2 = 2;

    // With 0.8 on the left and -0.4 on the right, source 1 is the left, 2 the right, 3 the mean
    // (0.8 - 0.4) / 2 = 0.2 and 4 half the difference (0.8 + 0.4) / 2 = 0.6. Source 0 in the first
    // lane gives the mean as well.
    for (const auto& c : { Case { 1, 0.8f }, Case { 2, -0.4f }, Case { 3, 0.2f }, Case { 4, 0.6f }, Case { 0, 0.2f } })
    {
        widget.source1 = c.source;
        widget.clearHistory();
        feedTap (tap, constant (0.8f, -0.4f), 800);
        widget.tick();
        EXPECT_FLOAT_EQ (widget.lane1.highs[0], c.value) << c.source;
        // A high is the largest signed value of its slice, not a magnitude, so a constant -0.4
        // stays negative.
        EXPECT_FLOAT_EQ (widget.lane2.highs[0], -0.4f);
    }

    // Without a second source the second lane is left alone.
    widget.source2 = 0;
    // The clear also zeroes the second lane; otherwise the -0.4 of the last case would still stand
    // at index 0 below.
    widget.clearHistory();
    feedTap (tap, constant (0.8f, -0.4f), 800);
    widget.tick();
    EXPECT_EQ (widget.lane2.highs[0], 0.0f);
}

TEST_F (WaveformWidgetTest, ColoursFollowTheMode)
{
    // Multi-band: the first column after a clear takes the band values as they are.
    widget.colorMode = 1;
    // This first block lets the widget take the tap's sample rate into its band split, before the
    // column whose colour is checked.
    feedTap (tap, sineSignal (60.0, 0.8f), 800);
    widget.tick();
    EXPECT_DOUBLE_EQ (widget.splitRate, 48000.0);
    widget.clearHistory();
    feedTap (tap, sineSignal (60.0, 0.8f), 800);
    widget.tick();
    EXPECT_TRUE (widget.lane1.hasBands);
    const auto red = widget.lane1.colours[0];
    EXPECT_EQ (red.getAlpha(), 255);
    EXPECT_GT (red.getRed(), 2 * red.getBlue());
    const auto firstLow = widget.lane1.bandLow;

    feedTap (tap, sineSignal (6000.0, 0.8f), 800);
    widget.tick();
    EXPECT_LT (widget.lane1.bandLow, firstLow);   // smoothed towards the new bands, not replaced
    // The lower bound keeps one tick from covering half the way or more, although the new tone
    // lies far above the old one.
    EXPECT_GT (widget.lane1.bandLow, 0.5f * firstLow);

    // A colour map by peak level; the accent stores nothing.
    widget.colorMode = 3;
    widget.clearHistory();
    feedTap (tap, constant (0.1f, 0.1f), 800);
    widget.tick();
    // A peak of 0.1 is -20 dB. On a scale from -60 to 0 dB that is 40 / 60, about two thirds along
    // the map. Mode 3 draws from map 2.
    EXPECT_EQ (widget.lane1.colours[0], colourMapColour (2, (-20.0f + 60.0f) / 60.0f));

    widget.colorMode = 0;
    widget.clearHistory();
    feedTap (tap, constant (0.1f, 0.1f), 800);
    widget.tick();
    EXPECT_EQ (widget.lane1.colours[0], juce::Colour());
}

TEST_F (WaveformWidgetTest, SilenceDrawsTheLaneCentresAndNewestSitsRight)
{
    // With glow, guides and background off, pixels beside the line stay fully transparent, which
    // the alpha checks below rely on.
    appGlowEnabled = false;
    widget.showGuides = false;
    widget.showBg = false;
    widget.colorMode = 0;
    widget.source2 = 3;
    widget.setSize (100, 80);
    EXPECT_EQ (widget.columns, 100);

    for (int i = 0; i < 10; ++i)
    {
        feedTap (tap, silenceSignal(), 800);
        widget.tick();
    }

    feedTap (tap, constant (0.5f, 0.5f), 800);
    widget.tick();

    const auto image = renderComponent (widget);
    // Two lanes 40 px high, centres at 20 and 60. The newest column (x 99) reaches up by 0.5.
    EXPECT_EQ (image.getPixelAt (98, 20), ThemePalette::accent);
    EXPECT_EQ (image.getPixelAt (98, 60), ThemePalette::accent);
    EXPECT_EQ (image.getPixelAt (98, 15).getAlpha(), 0);
    // The newest column has high and low both at 0.5, so it is a short mark and not a bar rising
    // from the centre: y 15, between the two, stays empty.
    EXPECT_EQ (image.getPixelAt (99, 15).getAlpha(), 0);
    // 20 - 0.5 * 19 is 10.5, which is not a whole row, so rows 9 to 11 are searched for the mark.
    EXPECT_GT (brightestIn (image, { 99, 9, 1, 3 }), 200);   // 0.5 up: y 20 - 0.5 * 19
    EXPECT_EQ (image.getPixelAt (0, 20), ThemePalette::accent);   // empty columns are centre lines too
}

TEST_F (WaveformWidgetTest, SettingsRoundTripClearTheHistory)
{
    widget.clearHistory();
    feedTap (tap, constant (0.5f, 0.5f), 800);
    widget.tick();
    ASSERT_EQ (widget.writePos, 1);

    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (attributeNames (saved), juce::StringArray ({ "speed", "colorMode", "wfSource1", "wfSource2", "showBg", "showGuides" }));

    // Only two attributes are present. The missing wfSource1 leaves source1 at 1, and loading
    // empties the history recorded above.
    juce::XmlElement e ("Widget");
    e.setAttribute ("speed", "0.5");
    e.setAttribute ("wfSource2", "4");
    widget.loadSettings (e);
    EXPECT_FLOAT_EQ (widget.speed, 0.5f);
    EXPECT_EQ (widget.source1, 1);
    EXPECT_EQ (widget.source2, 4);
    EXPECT_EQ (widget.writePos, 0);
    EXPECT_EQ (widget.lane1.highs[0], 0.0f);

    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);
    EXPECT_EQ (rowCaptions (stack), juce::StringArray ({ "Source", "Channel 1", "Channel 2", "Display", "History", "Look",
                                                          "Gradient", "Background", "Guides" }));
    EXPECT_EQ (choiceOf (stack, "History")->getSelectedId(), 1);   // 0.5 is not in the table: the first item

    struct Case { int item; float speed; };

    for (const auto& c : { Case { 1, 2.0f }, Case { 0, 4.0f }, Case { 2, 1.0f } })
    {
        choose (stack, "History", c.item);
        EXPECT_FLOAT_EQ (widget.speed, c.speed);
    }

    feedTap (tap, constant (0.5f, 0.5f), 800);
    widget.tick();
    ASSERT_EQ (widget.writePos, 1);
    // Item 3 is source 4 here, while item 0 of Channel 2 is source 0, which turns the second lane
    // off. A new source also clears the history, since the stored columns came from the old one.
    choose (stack, "Channel 1", 3);
    EXPECT_EQ (widget.source1, 4);
    EXPECT_EQ (widget.writePos, 0);
    choose (stack, "Channel 2", 0);
    EXPECT_EQ (widget.source2, 0);
    choose (stack, "Gradient", 6);
    EXPECT_EQ (widget.colorMode, 6);
    // Three History choices, two channels and one gradient: each choice reports exactly one
    // change.
    EXPECT_EQ (changes, 6);

    widget.setColourMap (0);
    EXPECT_EQ (widget.colorMode, 0);
    // Map 2 is stored as mode 3, the mode tested for that map above; map 0 stays mode 0, the
    // accent.
    widget.setColourMap (2);
    EXPECT_EQ (widget.colorMode, 3);
}

namespace
{
    /** The component painted whole at a display scale, at a place in its window. */
    juce::Image renderAt (juce::Component& component, float scale, juce::Point<int> place)
    {
        // The margin is added on both sides before scaling: 160 wide at place 7 and scale 1.5
        // gives (160 + 14) * 1.5 = 261 pixels.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (component.getWidth() + 2 * place.x) * scale),
                           juce::roundToInt ((float) (component.getHeight() + 2 * place.y) * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Moves first and scales second, so the place is scaled too: x 7 at 1.5 lands on pixel
        // 10.5, between two pixels.
        g.addTransform (juce::AffineTransform::translation (place.toFloat()).scaled (scale));
        component.paintEntireComponent (g, false);
        return image;
    }

    /** A second waveform showing the same history and settings, painted for the first time, so
        that its glow is blurred whole. */
    juce::Image renderAfresh (const WaveformWidget& shown, float scale = 1.0f, juce::Point<int> place = {})
    {
        // It has no tap and is never ticked, so its columns are exactly the copied ones. The size
        // is set first because the copied column count and lanes have to match it.
        WaveformWidget fresh { nullptr };
        fresh.setSize (shown.getWidth(), shown.getHeight());
        fresh.colorMode = shown.colorMode;
        fresh.source1 = shown.source1;
        fresh.source2 = shown.source2;
        fresh.showBg = shown.showBg;
        fresh.showGuides = shown.showGuides;
        fresh.columns = shown.columns;
        fresh.writePos = shown.writePos;
        fresh.lane1 = shown.lane1;
        fresh.lane2 = shown.lane2;
        return renderAt (fresh, scale, place);
    }

    /** A chord whose loudness swells, so the envelopes differ from column to column. */
    StereoSignal swellingChord()
    {
        auto chord = chordWithNoise (0.3f);

        return [chord] (int n, double rate)
        {
            // The swell runs between 0.2 and 1.0, and one full turn takes about 15700 frames. The
            // right side is the left times -0.7, so the different sources give different
            // envelopes.
            const auto swell = 0.6f + 0.4f * (float) std::sin ((double) n * 0.0004);
            const auto c = chord (n, rate).first * swell;
            return std::pair<float, float> { c, -0.7f * c };
        };
    }
}

TEST_F (WaveformWidgetTest, AGlowKeptWhileScrollingMatchesOneBlurredWhole)
{
    // At whole display scales the columns move by whole pixels, at any place in the window; at
    // 150 % by whole pixels every other column, at 125 % and 175 % every fourth.
    struct Case { float speed; int source2; int colorMode; float scale; juce::Point<int> place; int endBlurs; };

    for (const auto& c : { Case { 1.0f, 0, 1, 1.0f, {}, 50 }, Case { 4.0f, 2, 4, 1.0f, {}, 50 }, Case { 2.0f, 3, 0, 1.0f, {}, 50 },
                           Case { 2.0f, 2, 1, 2.0f, { 7, 5 }, 50 }, Case { 1.0f, 0, 4, 1.5f, { 7, 5 }, 20 },
                           Case { 1.0f, 2, 1, 1.25f, { 7, 5 }, 40 }, Case { 1.0f, 0, 4, 1.75f, { 3, 2 }, 40 } })
    {
        SCOPED_TRACE (juce::String (c.colorMode) + " at " + juce::String (c.scale));
        AnalysisTap feed;
        feed.setSampleRate (48000.0);
        WaveformWidget shown { &feed };
        shown.setSize (160, 90);
        shown.speed = c.speed;
        shown.source2 = c.source2;
        shown.colorMode = c.colorMode;
        shown.clearHistory();

        for (int i = 0; i < 60; ++i)
        {
            feedTap (feed, swellingChord(), 800);
            shown.tick();
            renderAt (shown, c.scale, c.place);
        }

        // Requires that most of the 60 paints, or the share given for that scale, took the partial
        // path. Without this a widget that blurred everything each time would pass the pixel
        // comparison too.
        EXPECT_GT (shown.glow.getEndBlurs(), c.endBlurs);
        // Both images are painted without another tick, so they show the same columns.
        EXPECT_TRUE (samePixels (renderAt (shown, c.scale, c.place), renderAfresh (shown, c.scale, c.place)));
    }
}

TEST_F (WaveformWidgetTest, ChangesBetweenPaintsShowInTheNextGlow)
{
    // Each change comes after 20 paints have built up a kept glow. Some go through a setter, one
    // writes source2 directly and one alters only the app-wide glow amount, so the next paint has
    // to notice them by itself.
    struct Case { const char* name; std::function<void (WaveformWidget&)> change; };

    const Case cases[] {
        { "resize", [] (WaveformWidget& w) { w.setSize (120, 100); } },
        { "second lane set directly", [] (WaveformWidget& w) { w.source2 = 4; } },
        { "colour map", [] (WaveformWidget& w) { w.setColourMap (3); } },
        { "glow amount", [] (WaveformWidget&) { appGlowAmount = 0.5f; } },
        { "accent", [] (WaveformWidget& w) { applyThemeSolid (0, juce::Colour (0xFF20C0FFu)); w.setColourMap (0); } },
        { "settings loaded", [] (WaveformWidget& w) { juce::XmlElement e ("Widget"); e.setAttribute ("wfSource1", 3); w.loadSettings (e); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Some cases change app-wide glow or theme state, which a new widget alone would not undo
        // for the next case.
        AnalysisWidgetTest::reset();
        AnalysisTap feed;
        feed.setSampleRate (48000.0);
        WaveformWidget shown { &feed };
        shown.setSize (160, 90);

        for (int i = 0; i < 20; ++i)
        {
            feedTap (feed, swellingChord(), 800);
            shown.tick();
            renderComponent (shown);
        }

        c.change (shown);
        feedTap (feed, swellingChord(), 800);
        shown.tick();
        EXPECT_TRUE (samePixels (renderComponent (shown), renderAfresh (shown)));
    }
}
