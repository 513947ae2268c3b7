/*
 * Drives a level meter with sines, noise and silence and checks its ballistics, clip dot, channel
 * choice, settings and painting. A tick reads the newest audio from the tap and moves the state
 * held in meterA and meterB. Several painting cases write those fields directly instead, to get an
 * exact level without ticks. The later cases compare pixel by pixel: a meter that has painted
 * before against a fresh one in the same state, and the direct drawing against the framework's.
 * Theme and glow are global, so a change to them reaches every meter painted afterwards.
 */
#include "widgets/analysis/VuMeterWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"
#include "ui/ColourMaps.h"
#include "ui/render/SoftwareImageBlend.h"
#include "support/PaintAtScale.h"

using namespace tonefold::test;

namespace
{
    // A dark panel under the meter, so that the pictures compare its glow blended over something.
    const juce::Colour backdrop { 0xFF203040u };

    class VuMeterWidgetTest : public AnalysisWidgetTest
    {
    protected:
        AnalysisTap tap;
        VuMeterWidget widget { &tap };

        // The default of 800 frames is a sixtieth of a second at 48 kHz, so 60 calls stand for one
        // second of metering.
        void feedAndTick (const StereoSignal& signal, int frames = 800)
        {
            feedTap (tap, signal, frames);
            widget.tick();
        }
    };
}

TEST_F (VuMeterWidgetTest, ReadsFiftyMillisecondsWithinLimits)
{
    struct Case { double rate; int frames; };

    // A twentieth of the rate, 44100 / 20 = 2205, held between 64 and 32768: 1000 would give 50
    // and is raised, 1.0e7 would give 500000 and is cut.
    for (const auto& c : { Case { 48000.0, 2400 }, Case { 44100.0, 2205 }, Case { 1000.0, 64 }, Case { 1.0e7, 32768 } })
        EXPECT_EQ (VuMeterWidget::framesPerRead (c.rate), c.frames) << c.rate;

    tap.setSampleRate (48000.0);
    widget.tick();
    EXPECT_EQ (widget.left.size(), 2400u);
    // The result is -108. A level starts at -120, silence counts as -100, and a rise covers 0.6 of
    // the distance in one tick.
    EXPECT_EQ (widget.meterA.level, -120.0f + (-100.0f + 120.0f) * 0.6f);   // zeros before any write: a rise to -100
}

TEST_F (VuMeterWidgetTest, FullScaleSineClipsHoldsAndSettlesNearMinusThree)
{
    for (int i = 0; i < 40; ++i)
        feedAndTick (sineSignal (1000.0));

    EXPECT_TRUE (widget.meterA.clip);
    EXPECT_TRUE (widget.meterB.clip);
    // The level is an RMS value: a full-scale sine has 1 / sqrt (2) of its peak, and 20 * log10
    // (0.7071) = -3.01 dB. The peak itself reads 0.
    EXPECT_NEAR (widget.meterA.level, -3.01f, 0.05f);
    EXPECT_NEAR (widget.meterA.peak, 0.0f, 0.01f);

    // Silence: the clip dot stays through 90 frames after the last loud read (whose 50 ms still
    // hold loud frames for a few reads) and goes on the 91st.
    int framesUntilClear = 0;
    feedTap (tap, silenceSignal(), 4800);

    // The 4800 silent frames are two whole reads, so no loud sample is left from the first tick
    // here. The bound of 200 ends the loop if the dot never goes out, and the count then fails the
    // check.
    while (widget.meterA.clip && framesUntilClear < 200)
    {
        widget.tick();
        ++framesUntilClear;
    }

    EXPECT_EQ (framesUntilClear, 91);
}

TEST_F (VuMeterWidgetTest, SilenceFallsByTheBallisticsAndThePeakHolds)
{
    struct Case { bool fast; float share; };

    for (const auto& c : { Case { true, 0.3f }, Case { false, 0.1f } })
    {
        AnalysisTap localTap;
        VuMeterWidget meter (&localTap);
        meter.fast = c.fast;

        for (int i = 0; i < 60; ++i)
        {
            feedTap (localTap, sineSignal (1000.0, 0.5f), 800);
            meter.tick();
        }

        feedTap (localTap, silenceSignal(), 4800);
        const auto before = meter.meterA.level;
        meter.tick();
        // From about -9 dB one tick takes the fast setting to about -36.3 and the slow one to
        // about -18.1.
        EXPECT_NEAR (meter.meterA.level, before + (-100.0f - before) * c.share, 1.0e-3f) << c.fast;

        const auto peak = meter.meterA.peak;

        // Together with the tick above this makes 48 silent ticks during which the peak stands
        // still. The 49th lowers it by 0.6 dB.
        for (int i = 1; i < 48; ++i)
            meter.tick();

        EXPECT_FLOAT_EQ (meter.meterA.peak, peak);
        meter.tick();
        EXPECT_NEAR (meter.meterA.peak, peak - 0.6f, 1.0e-4f);
    }
}

TEST_F (VuMeterWidgetTest, ChannelsPickTheirSampleFromTheLeftOnlySignal)
{
    // 20 * log10 (0.5 / sqrt (2)) = -9.03, and halving the amplitude takes off another 6.02, which
    // gives -15.05. The silent right channel rests at the floor of -100. Numbers outside the
    // table, 9 and -1, are read as side, like 4.
    struct Case { int channel; float rmsDb; };

    // A left-only sine of amplitude 0.5: left -9 dB, right silent, mid and side half of left.
    for (const auto& c : { Case { 1, -9.03f }, Case { 2, -100.0f }, Case { 3, -15.05f }, Case { 4, -15.05f },
                           Case { 9, -15.05f }, Case { -1, -15.05f } })
    {
        AnalysisTap localTap;
        VuMeterWidget meter (&localTap);
        meter.channel = c.channel;

        for (int i = 0; i < 60; ++i)
        {
            feedTap (localTap, leftOnly (sineSignal (1000.0, 0.5f)), 800);
            meter.tick();
        }

        EXPECT_NEAR (meter.meterA.level, c.rmsDb, 0.05f) << c.channel;
        // -120 is the level a bar starts with, while silence would have moved it towards -100, so
        // this bar was not updated at all.
        EXPECT_EQ (meter.meterB.level, -120.0f) << "the right bar rests in single-channel mode";
    }

    EXPECT_EQ (VuMeterWidget::channelLabel (3), "M");
    EXPECT_EQ (VuMeterWidget::channelLabel (7), "S");
    EXPECT_EQ (VuMeterWidget::channelLabel (-2), "S");
}

TEST_F (VuMeterWidgetTest, LitHeightFollowsTheLevel)
{
    appGlowEnabled = false;
    widget.channel = 1;
    widget.setSize (40, 206);
    // Written without a tick, which would pull the level towards what the tap holds. The scale
    // covers 60 dB, so -30 lights 91 of the 182 rows, and the edge lies at 187 - 91 = 96. The peak
    // of -120 keeps its line down at the bottom.
    widget.meterA.level = -30.0f;   // half the scale
    widget.meterA.peak = -120.0f;
    const auto image = renderComponent (widget);

    // The meter spans y 5..187 (label strip below): half lit from 96 down.
    const auto lit = ThemePalette::accent;
    EXPECT_EQ (image.getPixelAt (20, 185), lit);
    EXPECT_EQ (image.getPixelAt (20, 97), lit);
    EXPECT_NE (image.getPixelAt (20, 94), lit);
    EXPECT_NE (image.getPixelAt (20, 40), lit);

    // Too narrow to light anything, though the ballistics still run.
    for (const auto& [ch, width] : { std::pair { 1, 10 }, std::pair { 0, 18 } })
    {
        widget.channel = ch;
        widget.setSize (width, 100);
        // This is the top of the scale, so a bar drawn at all would cross row 50.
        widget.meterA.level = widget.meterB.level = 0.0f;
        const auto narrow = renderComponent (widget);

        for (int x = 0; x < width; ++x)
            ASSERT_NE (narrow.getPixelAt (x, 50), lit) << ch << " " << x;
    }
}

TEST_F (VuMeterWidgetTest, LightThemeStartsTheGradientAtFortyFivePercent)
{
    appGlowEnabled = false;
    applyThemeSolid (1, juce::Colour (0xFF3080FFu));
    widget.channel = 1;
    widget.colorMap = 2;
    widget.setSize (40, 206);
    widget.meterA.level = 0.0f;
    widget.meterA.peak = -120.0f;
    const auto image = renderComponent (widget);
    // Just above the peak line that rests on the bottom (y 187).
    const auto bottomColour = image.getPixelAt (20, 183);
    // Row 183 has its centre at 183.5, which is 3.5 above the bottom. 3.5 / 182 is about 0.019, so
    // the place in the gradient is 0.45 + 0.55 * 0.019, about 0.461.
    const auto expected = colourMapColour (2, 0.45f + 0.55f * (187.0f - 183.5f) / 182.0f);
    EXPECT_NEAR (bottomColour.getRed(), expected.getRed(), 6);
    EXPECT_NEAR (bottomColour.getGreen(), expected.getGreen(), 6);
    EXPECT_NEAR (bottomColour.getBlue(), expected.getBlue(), 6);
}

TEST_F (VuMeterWidgetTest, SettingsRoundTripAndPage)
{
    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    // showGuides is saved and loaded although the page below has no row for it.
    EXPECT_EQ (attributeNames (saved), juce::StringArray ({ "channel", "fast", "colorMap", "showBg", "showGuides" }));

    juce::XmlElement e ("Widget");
    e.setAttribute ("channel", "12");
    e.setAttribute ("colorMap", "-3");
    e.setAttribute ("showGuides", "0");
    widget.loadSettings (e);
    EXPECT_EQ (widget.channel, 12);   // taken as it is
    EXPECT_TRUE (widget.fast);        // absent: kept
    EXPECT_EQ (widget.colorMap, -3);
    EXPECT_TRUE (widget.showBg);
    EXPECT_FALSE (widget.showGuides);

    widget.setColourMap (4);
    EXPECT_EQ (widget.colorMap, 4);

    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);
    EXPECT_EQ (rowCaptions (stack), juce::StringArray ({ "Source", "Channel", "Display", "Ballistics", "Look", "Gradient", "Background" }));
    choose (stack, "Channel", 0);
    EXPECT_EQ (widget.channel, 0);
    choose (stack, "Ballistics", 1);
    EXPECT_FALSE (widget.fast);
    choose (stack, "Gradient", 5);
    EXPECT_EQ (widget.colorMap, 5);
    toggleOf (stack, "Background")->setOn (false, true);
    EXPECT_FALSE (widget.showBg);
    EXPECT_EQ (changes, 4);
}

TEST_F (VuMeterWidgetTest, EveryPaintAfterAChangeMatchesAFreshMeter)
{
    widget.setSize (120, 206);
    widget.meterA.level = -20.0f;
    widget.meterB.level = -35.0f;
    renderComponent (widget);

    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };

    // The steps add up: each starts from the state the one before left, so their order is part of
    // the test. Theme and glow need no copying to the fresh meter, as they are global.
    const Step steps[] {
        { "level", [&] { widget.meterA.level = -10.0f; } },
        { "theme", [&] { applyThemeSolid (1, juce::Colour (0xFF3080FFu)); } },
        { "accent", [&] { applyThemeSolid (1, juce::Colour (0xFF20C060u)); } },
        { "gradient", [&] { choose (stack, "Gradient", 2); } },
        { "size", [&] { widget.setSize (90, 160); } },
        { "channel", [&] { choose (stack, "Channel", 3); } },
        { "glow amount", [&] { appGlowAmount = 0.5f; } },
        { "accent again", [&] { choose (stack, "Gradient", 0); applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu)); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Painting just before the change makes sure that the meter holds a picture of the old
        // state, which it then must not show again.
        const auto before = renderComponent (widget);
        step.change();

        VuMeterWidget fresh (&tap);
        juce::XmlElement settings ("Widget");
        // The settings travel through XML. Levels, peaks and clip states are not among the saved
        // keys, so meterA and meterB are copied separately below.
        widget.saveSettings (settings);
        fresh.loadSettings (settings);
        fresh.setSize (widget.getWidth(), widget.getHeight());
        fresh.meterA = widget.meterA;
        fresh.meterB = widget.meterB;

        const auto after = renderComponent (widget);
        const auto expected = renderComponent (fresh);
        EXPECT_TRUE (samePixels (after, expected));
        EXPECT_FALSE (samePixels (before, after));
    }

    // Only the rows of the page report: the gradient twice and the channel once. Changes of level,
    // size, theme and glow do not.
    EXPECT_EQ (changes, 3);
}

// The wells, the glow and the bars go straight into the target where they fall on whole pixels:
// at every display scale, and where the meter lands on half a physical pixel, the picture is the
// framework's own drawing of it.
TEST_F (VuMeterWidgetTest, DirectDrawingMatchesTheFrameworkAtEveryScale)
{
    if (! SoftwareImageBlend::directPathsEnabled())
        GTEST_SKIP() << "the direct drawing is off on this build";

    for (const auto colourMap : { 0, 1 })
    {
        widget.colorMap = colourMap;
        // With odd sides the edges fall between physical pixels at fractional scales, for example
        // 133 * 1.5 = 199.5.
        widget.setSize (133, 157);

        // The meter ticks only here, so both paints at each place see the same levels.
        for (int i = 0; i < 12; ++i)
            feedAndTick (chordWithNoise (0.2f));

        for (const auto& where : everyScaleAndAnOddPlace)
        {
            SCOPED_TRACE (juce::String (where.scale) + " at " + where.at.toString() + ", map " + juce::String (colourMap));
            const auto direct = paintAtScale (widget, where, backdrop);
            // The switch is global and must be turned back before the next place. Otherwise both
            // pictures would come from the framework and agree without testing anything.
            SoftwareImageBlend::setDirectPathsForcedOff (true);
            const auto framework = paintAtScale (widget, where, backdrop);
            SoftwareImageBlend::setDirectPathsForcedOff (false);
            EXPECT_TRUE (samePixels (direct, framework));
        }
    }
}

// The glow keeps the rows a moving bar leaves alone: as the levels rise and fall, at every
// display scale and where the meter lands on half a physical pixel, each frame is the one a
// fresh meter paints at those levels.
TEST_F (VuMeterWidgetTest, AMovingLevelPaintsWhatAFreshMeterPaintsAtEveryScale)
{
    // Small steps such as -20 to -19.2 move a bar by a row or two and leave most rows as they
    // were; jumps such as -6 to -59 change nearly all of them. The two bars move in opposite
    // directions at each step, so what is kept must suit both.
    const std::pair<float, float> levels[] { { -20.0f, -35.0f }, { -19.2f, -35.5f }, { -18.9f, -36.0f }, { -6.0f, -50.0f },
                                             { -59.0f, -1.0f }, { -30.0f, -30.2f } };

    for (const auto colourMap : { 0, 1 })
    {
        for (const auto& where : everyScaleAndAnOddPlace)
        {
            // Made outside the loop over the levels, so it paints all six pairs in turn and
            // carries what it keeps from one to the next.
            VuMeterWidget kept (&tap);
            kept.colorMap = colourMap;
            kept.setSize (133, 157);

            for (const auto& [a, b] : levels)
            {
                SCOPED_TRACE (juce::String (where.scale) + " at " + where.at.toString() + ", map " + juce::String (colourMap)
                              + ", levels " + juce::String (a) + " " + juce::String (b));
                kept.meterA.level = a;
                kept.meterB.level = b;

                VuMeterWidget fresh (&tap);
                fresh.colorMap = colourMap;
                fresh.setSize (133, 157);
                // The whole state is copied, since the peak line and the clip dot are part of the
                // picture too.
                fresh.meterA = kept.meterA;
                fresh.meterB = kept.meterB;

                EXPECT_TRUE (samePixels (paintAtScale (kept, where, backdrop), paintAtScale (fresh, where, backdrop)));
            }
        }
    }
}
