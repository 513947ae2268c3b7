/*
 * Checks a spectrum display from the audio fed into a tap to the pixels it paints. A case builds a
 * widget on the fixture's tap, feeds it a known signal, calls tick to analyse it, and then reads
 * the widget's fields or a rendered image. The automatic transform size depends on the width, so
 * setSize comes before the tick whose result is read. Settings are checked through XML and through
 * the rows of the settings page. The last cases compare a widget that has already painted with one
 * that has not, since what is kept between paints must not show.
 */
#include "widgets/analysis/SpectrumWidget.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"
#include "support/AllocationCounter.h"
#include "support/PaintAtScale.h"
#include "analysis/MeterHelpers.h"

using namespace tonefold::test;

namespace
{
    class SpectrumWidgetTest : public AnalysisWidgetTest
    {
    protected:
        // Time moves by calls and not by the wall clock: the first highlight reading is 1016 ms,
        // the next 1032. Both clocks belong to the fixture, so widgets made in one test share
        // them, and a reading by one moves time on for the others. A widget must not outlive the
        // fixture.
        std::unique_ptr<SpectrumWidget> make()
        {
            return std::make_unique<SpectrumWidget> (&tap, [this] { return analyserClock.next(); },
                                                     [this] { return highlightMs += 16; });
        }

        AnalysisTap tap;
        SteppingClock analyserClock;
        juce::uint32 highlightMs = 1000;
    };

    // Bin 0, the constant part of the signal, is left out of the search, but the distance is taken
    // from begin(), so the result is a true bin number. The levels must not be empty, as begin() +
    // 1 would then lie past the end. Among equal levels the lowest bin wins.
    int loudestBin (const std::vector<float>& levels)
    {
        return (int) (std::max_element (levels.begin() + 1, levels.end()) - levels.begin());
    }
}

TEST_F (SpectrumWidgetTest, StartsWithTheDefaultsAndAnalysesTheTapsMidMix)
{
    auto widget = make();
    EXPECT_EQ (widget->analyser.order, 11);
    EXPECT_TRUE (widget->autoFft);
    EXPECT_EQ (widget->shape, 1);
    EXPECT_EQ (widget->colorMap, 1);
    EXPECT_EQ (widget->highlight.mode, 0);

    // 1500 Hz lies exactly on bin 64 of a 2048-point transform at 48 kHz.
    feedTap (tap, sineSignal (1500.0), 8192);
    widget->setSize (400, 300);
    widget->tick();

    ASSERT_EQ (widget->mid.size(), 2048u);
    EXPECT_EQ (loudestBin (widget->analyser.smoothedDb), 64);
    EXPECT_NEAR (widget->analyser.levelDb[64], 0.0f, 0.5f);
    EXPECT_TRUE (widget->highlightValues.empty());
}

TEST_F (SpectrumWidgetTest, AutomaticSizeFollowsTheWidth)
{
    struct Case { int width; int order; };

    // 450 and 451 pin the boundary: order 11 (2048 points) up to 450 pixels, order 12 (4096) from
    // there on. Each case has its own widget, so no order carries over.
    for (const auto& c : { Case { 200, 11 }, Case { 450, 11 }, Case { 451, 12 }, Case { 1200, 12 } })
    {
        auto widget = make();
        widget->setSize (c.width, 200);
        widget->tick();
        EXPECT_EQ (widget->analyser.order, c.order) << c.width;
        EXPECT_EQ ((int) widget->mid.size(), 1 << c.order);
    }

    // A fixed size is kept whatever the width.
    auto widget = make();
    // Cleared before the order is set, because at 300 pixels the automatic choice would bring the
    // order back to 11.
    widget->autoFft = false;
    widget->analyser.setOrder (13);
    widget->setSize (300, 200);
    widget->tick();
    EXPECT_EQ (widget->analyser.order, 13);
}

TEST_F (SpectrumWidgetTest, HighlightMapsBinsAndRestartsOnAModeChange)
{
    auto widget = make();
    widget->setSize (400, 300);
    feedTap (tap, chordWithNoise(), 8192);

    widget->highlight.setMode (1);
    widget->tick();
    // At 400 pixels the transform has 2048 points, and there is one value for each bin below
    // Nyquist: 2048 / 2 = 1024.
    ASSERT_EQ (widget->highlightValues.size(), 1024u);

    // Level: the loudest bin sits at the top of the window.
    const auto top = loudestBin (widget->analyser.smoothedDb);
    EXPECT_NEAR (widget->highlightValues[(size_t) top], 1.0f, 1.0e-4f);

    // Contrast: the first frame after the change starts every average at its bin's level.
    widget->highlight.setMode (2);
    feedTap (tap, chordWithNoise(), 800);
    widget->tick();

    // 0.5 is the middle of the contrast range, where a bin stands exactly at its average. Averages
    // carried over from older frames would push bins to either side of it.
    for (auto v : widget->highlightValues)
        ASSERT_FLOAT_EQ (v, 0.5f);

    // Off, or an amount of nothing, empties the values.
    widget->highlight.amount = 0.0f;
    // The mode is still 2, so it is the zero amount alone that empties the values.
    widget->tick();
    EXPECT_TRUE (widget->highlightValues.empty());
}

TEST_F (SpectrumWidgetTest, TickAllocatesNothingOnceSized)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP();

    auto widget = make();
    widget->setSize (400, 300);
    widget->highlight.setMode (2);
    feedTap (tap, chordWithNoise(), 8192);
    // The first tick may size the buffers, so it runs before a counter exists. Inside the counted
    // loop that setup would count as well.
    widget->tick();

    // The framework's transform may take its scratch space from the sanitizer's allocator; what
    // it takes is measured alone and allowed, everything else must not allocate.
    juce::dsp::FFT transform (widget->analyser.order);
    // The transform works in place and needs room for twice its size. Later runs transform the
    // output of earlier ones, which does not matter, as only the allocations are looked at.
    std::vector<float> buffer ((size_t) widget->analyser.fftSize * 2, 0.1f);
    size_t transformAllocations = 0, allocations = 0;
    {
        AllocationCounter counter;

        for (int i = 0; i < 5; ++i)
            transform.performFrequencyOnlyForwardTransform (buffer.data(), true);

        transformAllocations = counter.getAllocationCount();
    }
    {
        AllocationCounter counter;

        // Five ticks stand against five bare transforms: the counts agree when a tick runs one
        // transform and takes nothing more.
        for (int i = 0; i < 5; ++i)
            widget->tick();

        allocations = counter.getAllocationCount();
    }

    EXPECT_EQ (allocations, transformAllocations);
}

TEST_F (SpectrumWidgetTest, SettingsRoundTripInTheirOrderWithClampsAndAbsentKeys)
{
    auto widget = make();
    juce::XmlElement saved ("Widget");
    widget->saveSettings (saved);

    EXPECT_EQ (attributeNames (saved),
               juce::StringArray ({ "autoFFT", "fftOrder", "scale", "spectrumShape", "showNote", "spectrumPeakHold",
                                    "spectrumSlope", "spectrumFall", "colorMap", "highlight", "highlightAmount",
                                    "showBg", "showGuides" }));
    EXPECT_EQ (saved.getStringAttribute ("autoFFT"), "1");
    EXPECT_EQ (saved.getStringAttribute ("fftOrder"), "11");

    // Three kinds of input are mixed here: values in range, such as order 14; values out of range,
    // of which some are kept as stored and some are limited; and absent keys, such as
    // spectrumPeakHold and showBg, where the widget keeps what it had.
    juce::XmlElement changed ("Widget");
    changed.setAttribute ("autoFFT", "0");
    changed.setAttribute ("fftOrder", "14");
    changed.setAttribute ("scale", "7");
    changed.setAttribute ("spectrumShape", "5");
    changed.setAttribute ("showNote", "0");
    changed.setAttribute ("spectrumSlope", "-12.5");
    changed.setAttribute ("spectrumFall", "0");
    changed.setAttribute ("highlight", "9");
    changed.setAttribute ("highlightAmount", "3");
    changed.setAttribute ("showGuides", "0");

    auto other = make();
    other->loadSettings (changed);
    EXPECT_FALSE (other->autoFft);
    EXPECT_EQ (other->analyser.fftSize, 16384);
    EXPECT_EQ (other->scale, 7);                 // taken as stored, drawn as log
    EXPECT_EQ (other->shape, 5);
    EXPECT_FALSE (other->showNote);
    EXPECT_TRUE (other->peakHold);               // absent: kept
    EXPECT_FLOAT_EQ (other->slope, -12.5f);
    // A stored 0 is raised to 0.01, and the peak falls at 0.42 of whatever the limited rate is,
    // here 0.0042.
    EXPECT_FLOAT_EQ (other->analyser.fallRate, 0.01f);
    EXPECT_FLOAT_EQ (other->analyser.peakFallRate, 0.01f * 0.42f);
    EXPECT_EQ (other->highlight.mode, 2);
    EXPECT_FLOAT_EQ (other->highlight.amount, 1.0f);
    EXPECT_TRUE (other->showBg);
    EXPECT_FALSE (other->showGuides);
    // The slow end of the smoothing range, 1, stands for a fall rate of 0.4. A rate of 0.01 lies
    // beyond that end and still reads as 1.
    EXPECT_FLOAT_EQ (other->smoothingValue(), 1.0f);

    // Saving and loading again gives the same element.
    juce::XmlElement resaved ("Widget");
    other->saveSettings (resaved);
    auto third = make();
    third->loadSettings (resaved);
    juce::XmlElement again ("Widget");
    third->saveSettings (again);
    // The false makes the order of the attributes count too. The comparison is with resaved, where
    // the limits are already applied; changed still holds the 9 and the 3 and would not match.
    EXPECT_TRUE (again.isEquivalentTo (&resaved, false));
}

TEST_F (SpectrumWidgetTest, PageRowsMapToTheSettings)
{
    auto widget = make();
    int changes = 0;
    // The callback refers to changes, and the rows write to the widget, so both are declared
    // before the page and destroyed after it. The stack below belongs to the page and is valid
    // only while the page lives.
    auto page = widget->createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);

    EXPECT_EQ (rowCaptions (stack),
               juce::StringArray ({ "Analysis", "FFT size", "Scale", "Mode", "Smoothing", "Slope", "Look", "Gradient",
                                    "Background", "Guides", "Readouts", "Show note", "Ghost (peak hold)", "Highlight",
                                    "Amount" }));
    EXPECT_EQ (itemsOf (stack, "FFT size"), juce::StringArray ({ "Auto", "1024", "2048", "4096", "8192", "16384" }));
    // Combo box ids start at 1, since 0 means no selection, so id 1 is item 0, Auto. choose counts
    // items from 0 instead: item 4 is 8192, order 13.
    EXPECT_EQ (choiceOf (stack, "FFT size")->getSelectedId(), 1);

    choose (stack, "FFT size", 4);
    EXPECT_FALSE (widget->autoFft);
    EXPECT_EQ (widget->analyser.order, 13);
    EXPECT_EQ (changes, 1);

    choose (stack, "FFT size", 5);
    EXPECT_EQ (widget->analyser.fftSize, 16384);
    EXPECT_EQ (widget->fftSizeChoiceIndex(), 5);

    choose (stack, "Mode", 2);
    EXPECT_EQ (widget->shape, 2);
    choose (stack, "Scale", 1);
    EXPECT_EQ (widget->scale, 1);
    choose (stack, "Gradient", 0);
    EXPECT_EQ (widget->colorMap, 0);
    EXPECT_EQ (changes, 5);

    // More smoothing means a slower fall: 1 gives 0.4 and 0 gives 4.0. The synchronous
    // notification runs the handler before setValue returns, so the rate can be read on the next
    // line.
    sliderOf (stack, "Smoothing")->setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (widget->analyser.fallRate, 0.4f, 1.0e-5f);
    sliderOf (stack, "Smoothing")->setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (widget->analyser.fallRate, 4.0f, 1.0e-5f);
    EXPECT_EQ (changes, 7);   // sliders report through their commit

    // The amount row is disabled while the highlight is off.
    const auto amountRow = findRow (stack, "Amount");
    EXPECT_FALSE (stack.getRow (amountRow)->control->isEnabled());
    choose (stack, "Highlight", 1);
    EXPECT_EQ (widget->highlight.mode, 1);
    EXPECT_TRUE (stack.getRow (amountRow)->control->isEnabled());
    choose (stack, "Highlight", 0);
    EXPECT_FALSE (stack.getRow (amountRow)->control->isEnabled());

    toggleOf (stack, "Ghost (peak hold)")->setOn (false, true);
    EXPECT_FALSE (widget->peakHold);
    toggleOf (stack, "Guides")->setOn (false, true);
    EXPECT_FALSE (widget->showGuides);

    // A page built for a loaded order 14 shows the new item.
    auto loaded = make();
    juce::XmlElement e ("Widget");
    e.setAttribute ("autoFFT", "0");
    e.setAttribute ("fftOrder", "14");
    loaded->loadSettings (e);
    auto loadedPage = loaded->createSettingsPanel ({});
    EXPECT_EQ (choiceOf (asStack (loadedPage), "FFT size")->getText(), "16384");
}

TEST_F (SpectrumWidgetTest, FrequencyAxisEndsBelowNyquistAndAtTwentyKilohertz)
{
    auto widget = make();

    struct Case { int scale; double rate; double hz; float x; };

    // The axis runs from 20 Hz to the lower of 20 kHz and Nyquist, and frequencies outside it
    // stick to the ends: at a rate of 32000 it ends at 16000, and 10 Hz gives 0. Scale 2 is
    // linear: (10010 - 20) / (20000 - 20) = 0.5. Scale 9 is drawn as log, whose middle is the
    // geometric mean, sqrt (20 * 20000) = 632.456.
    for (const auto& c : { Case { 0, 44100.0, 20000.0, 100.0f }, Case { 0, 44100.0, 22050.0, 100.0f },
                           Case { 0, 32000.0, 16000.0, 100.0f }, Case { 0, 48000.0, 20.0, 0.0f },
                           Case { 0, 48000.0, 10.0, 0.0f }, Case { 2, 48000.0, 10010.0, 50.0f },
                           Case { 1, 48000.0, 20000.0, 100.0f }, Case { 9, 48000.0, 632.456, 50.0f } })
    {
        widget->scale = c.scale;
        EXPECT_NEAR (widget->frequencyToX (c.hz, c.rate, 100.0f), c.x, 0.01f) << c.scale << " " << c.hz;
    }

    // The slope is in dB per octave around 1 kHz: 2000 Hz lies one octave above and gains 3, 500
    // Hz lies one below and loses 3.
    widget->slope = 3.0f;
    EXPECT_NEAR (widget->slopeGain (2000.0), 3.0f, 1.0e-5f);
    EXPECT_NEAR (widget->slopeGain (500.0), -3.0f, 1.0e-5f);
    // Three octaves up this slope would give 0.00015 dB. The exact zero shows that so small a
    // slope is taken as none.
    widget->slope = 0.00005f;
    EXPECT_EQ (widget->slopeGain (8000.0), 0.0f);
}

TEST_F (SpectrumWidgetTest, BarsRiseWhereTheToneIsAndGuidesStayBelowNyquist)
{
    auto widget = make();
    // A margin of 3 pixels on each side leaves 400 for the axis. That is the width given to
    // frequencyToX below, and its result is moved right by the same 3.
    widget->setSize (406, 206);
    widget->shape = 0;
    widget->colorMap = 2;
    widget->showNote = false;
    widget->peakHold = false;
    widget->showGuides = false;
    widget->showBg = false;
    feedTap (tap, sineSignal (1500.0, 0.5f), 8192);
    widget->tick();

    const auto image = renderComponent (*widget);
    // ln (75) / ln (1000) is about 0.625, so the tone stands at 3 + 250 = 253. The pixel 60
    // further right lies near 4.2 kHz, and with plate and guides off it must stay fully
    // transparent.
    const auto x = 3 + (int) widget->frequencyToX (1500.0, 48000.0, 400.0f);
    EXPECT_GT (brightnessAt (image, x, 60), 60);              // the bar of the tone
    EXPECT_EQ (image.getPixelAt (x + 60, 60).getAlpha(), 0);  // nothing far from it

    // At 20 kHz the 10k guide is gone, 1k stays.
    auto guides = make();
    guides->setSize (406, 206);
    guides->showBg = false;
    feedTap (tap, silenceSignal(), 4096, 20000.0);
    guides->tick();
    const auto guideImage = renderComponent (*guides);
    const auto x1k = 3 + (int) guides->frequencyToX (1000.0, 20000.0, 400.0f);
    EXPECT_GT (guideImage.getPixelAt (x1k, 50).getAlpha(), 0);
    const auto x10k = 3 + (int) guides->frequencyToX (10000.0, 20000.0, 400.0f);
    EXPECT_EQ (x10k, 403);   // the axis ends at the top; no guide is drawn there
    EXPECT_EQ (guideImage.getPixelAt (x10k, 50).getAlpha(), 0);
}

TEST_F (SpectrumWidgetTest, ReadoutAndZeroSizePaintSafely)
{
    auto widget = make();
    widget->setSize (0, 0);
    feedTap (tap, sineSignal (440.0), 8192);
    widget->tick();
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    widget->paint (g);   // every point merges into one: nothing beyond the background

    widget->setSize (400, 200);
    widget->tick();
    // This is 445.3 Hz, the same frequency as bin 19 of the 2048 points used at this width, which
    // is the bin nearest to 440 Hz. It is a little sharp but still closest to A4.
    EXPECT_EQ (MeterHelpers::frequencyToNoteName (38.0 * 48000.0 / 4096.0), "A4");
    widget->showGuides = false;
    widget->shape = 0;
    // The bar of the tone stands near x 179, well to the left of this corner, so what is bright
    // here is the note. The plate stays on, hence a threshold and not zero.
    const juce::Rectangle<int> corner (300, 9, 91, 14);
    const auto withNote = brightestIn (renderComponent (*widget), corner);
    widget->showNote = false;
    const auto withoutNote = brightestIn (renderComponent (*widget), corner);
    EXPECT_GT (withNote, 180);   // the note text at the top right, in the primary text colour
    EXPECT_LT (withoutNote, 180);
}

TEST_F (SpectrumWidgetTest, PlateAndGuidesFollowTheSizeTheSettingsAndTheLook)
{
    struct Case
    {
        const char* what;
        std::function<void (SpectrumWidget&)> change;
    };

    // Each change runs twice, on a widget that has painted and on one that has not. Those that
    // touch the tap or the theme reach both widgets, so repeating them must leave the same state.
    const Case cases[] {
        { "resized", [] (SpectrumWidget& w) { w.setSize (300, 150); } },
        { "guides off", [] (SpectrumWidget& w) { w.showGuides = false; } },
        { "plate off", [] (SpectrumWidget& w) { w.showBg = false; } },
        { "mel axis", [] (SpectrumWidget& w) { w.scale = 1; } },
        { "lower rate", [this] (SpectrumWidget&) { tap.setSampleRate (16000.0); } },
        { "light theme", [] (SpectrumWidget&) { applyThemeSolid (1, juce::Colour (0xFF3080FFu)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reset();
        tap.setSampleRate (48000.0);

        // Nothing analysed yet: the picture is the plate and the guides alone.
        auto widget = make();
        widget->setSize (400, 200);
        const auto before = renderComponent (*widget);
        c.change (*widget);
        const auto after = renderComponent (*widget);

        auto fresh = make();
        fresh->setSize (400, 200);
        c.change (*fresh);

        // Without this a change that shows nowhere would let an outdated picture pass the next
        // check.
        EXPECT_FALSE (samePixels (before, after));
        EXPECT_TRUE (samePixels (after, renderComponent (*fresh)));
    }
}

// The fill under the curve keeps, from frame to frame, the rows that stay its colour whole: frame
// after frame it must be what a widget painting that frame first draws, at every display scale
// and where the widget lands on half a physical pixel.
TEST_F (SpectrumWidgetTest, KeptFillRowsMatchAFreshPaintAtEveryScale)
{

    // Loud, then quiet, then loud again: the curve falls and rises over kept rows.
    const StereoSignal signals[] { chordWithNoise (0.3f), chordWithNoise (0.01f), sineSignal (220.0, 0.5f) };
    // checks must match the number of signals, because frame / framesEach picks the signal: frames
    // 0 to 5 are the loud chord, 6 to 11 the quiet one, 12 to 17 the sine.
    constexpr int framesEach = 6, checks = 3;

    for (const auto colourMap : { 0, 2 })
    {
        for (const auto& where : everyScaleAndAnOddPlace)
        {
            SCOPED_TRACE (juce::String (where.scale) + " at " + where.at.toString() + ", map " + juce::String (colourMap));
            reset();
            AnalysisTap input;
            input.setSampleRate (48000.0);

            // One widget paints every frame; each of the others first paints at its check. Each
            // has clocks of its own, so that all of them analyse alike.
            std::vector<SteppingClock> clocks (checks + 1);
            std::vector<std::unique_ptr<SpectrumWidget>> widgets;

            // The vector has its full size already and must not grow, as each lambda holds a
            // reference to its own element.
            for (auto& clock : clocks)
            {
                widgets.push_back (std::make_unique<SpectrumWidget> (&input, [&clock] { return clock.next(); }));
                widgets.back()->setSize (241, 133);
                widgets.back()->colorMap = colourMap;
            }

            for (int frame = 0; frame < checks * framesEach; ++frame)
            {
                feedTap (input, signals[frame / framesEach], 800);

                // All of them tick on every frame, painted or not. The smoothed levels depend on
                // the earlier ticks, so a widget that skipped some would show another curve.
                for (auto& w : widgets)
                    w->tick();

                const auto kept = paintAtScale (*widgets[0], where);

                // The checks fall on frames 5, 11 and 17 and use widgets 1, 2 and 3, for example 1
                // + 11 / 6 = 2. Each serves once, since after a paint it would hold kept rows
                // itself.
                if (frame % framesEach == framesEach - 1)
                {
                    EXPECT_TRUE (samePixels (kept, paintAtScale (*widgets[(size_t) (1 + frame / framesEach)], where))) << "frame " << frame;
                }
            }
        }
    }
}
