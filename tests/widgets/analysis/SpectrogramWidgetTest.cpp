/*
 * Checks a scrolling spectrogram widget: its FFT order, the levels and colours of a column, its
 * settings page and the way its picture is painted. A tick analyses the latest samples in the tap
 * and writes one column into an image used as a ring, and writePos is the position written next,
 * which makes it the oldest once the ring is full. Painting unrolls that ring so that the newest
 * column stands at the end. The later tests compare this painting with a plain two-part drawing of
 * the same image, at whole and fractional display scales. A size has to be set before ticks
 * produce anything.
 */
#include "widgets/analysis/SpectrogramWidget.h"

#include "analysis/MeterHelpers.h"

#include "AnalysisSignals.h"
#include "AnalysisWidgetTesting.h"

#include <cmath>
#include <functional>

using namespace tonefold::test;

namespace
{
    class SpectrogramWidgetTest : public AnalysisWidgetTest
    {
    protected:
        // Comes before the widget, which keeps a pointer to it, so that it is destroyed after the
        // widget.
        AnalysisTap tap;
        SpectrogramWidget widget { &tap };
    };
}

TEST_F (SpectrogramWidgetTest, NothingRunsBeforeTheFirstResize)
{
    // There is plenty of audio to analyse, so the missing size is what keeps the tick from
    // building tables or a picture.
    feedTap (tap, sineSignal (440.0), 8192);
    widget.tick();
    EXPECT_FALSE (widget.imageReady);
    EXPECT_FALSE (widget.analysis.isBuilt());

    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (attributeNames (saved), juce::StringArray ({ "reassign", "smoothAlpha", "autoFft", "fftOrder", "tilt", "colorMap",
                                                            "spectroOrient", "spectroCurve", "spectroBoost", "showBg", "showGuides" }));
    // No order has been built yet, and -1 is what gets saved in that state.
    EXPECT_EQ (saved.getStringAttribute ("fftOrder"), "-1");

    // The background shows until there is a picture.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        // The inner scope ends the Graphics before the pixel is read back.
        juce::Graphics g (image);
        widget.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff0a0a0cu));

    // With the automatic choice off, the saved -1 cannot be used as an order: loading it builds
    // order 10, and does so without any size.
    saved.setAttribute ("autoFft", "0");
    SpectrogramWidget other (&tap);
    other.loadSettings (saved);
    EXPECT_EQ (other.analysis.builtOrder, 10);
}

TEST_F (SpectrogramWidgetTest, AutomaticOrderFollowsTheFrequencyAxis)
{
    // The frequency axis is the height in orientation 0 and the width in orientation 1. The cases
    // sit on both sides of the steps: 239 pixels give order 11, 240 to 419 give 12, and 420 give
    // 13, whatever the other side measures.
    struct Case { int orientation; int width; int height; int order; };

    for (const auto& c : { Case { 0, 300, 239, 11 }, Case { 0, 300, 240, 12 }, Case { 0, 100, 420, 13 },
                           Case { 1, 239, 600, 11 }, Case { 1, 419, 100, 12 }, Case { 1, 420, 100, 13 } })
    {
        SpectrogramWidget s (&tap);
        s.orientation = c.orientation;
        s.setSize (c.width, c.height);
        EXPECT_EQ (s.analysis.builtOrder, c.order) << c.orientation << " " << c.width << "x" << c.height;
    }

    // Tiny widgets get a 4 px picture on that axis.
    widget.setSize (3, 100);
    EXPECT_EQ (widget.image.getWidth(), 4);
}

TEST_F (SpectrogramWidgetTest, AFullScaleSineReadsMinusSixAndTopsTheColourMap)
{
    // No tilt and a smoothing factor of 1 let a single tick show the measured level unaltered.
    widget.setSize (200, 300);
    widget.tilt = 0.0f;
    widget.smoothAlpha = 1.0f;
    feedTap (tap, sineSignal (1000.0), 8192);
    widget.tick();

    const auto loudest = std::max_element (widget.columnDb.begin(), widget.columnDb.end());
    EXPECT_NEAR (*loudest, -6.0f, 1.0f);
    const auto row = (int) (loudest - widget.columnDb.begin());
    EXPECT_EQ (widget.writePos, 1);
    // The level becomes a share from 0 to 1 and then a rounded index into 256 colours; 245 or more
    // means a share of about 0.96 at least. The pixel below must hold exactly the colour at that
    // index.
    const auto k = (int) (MeterHelpers::levelToUnit (*loudest, 0, 0.0f) * 255.0f + 0.5f);
    EXPECT_GE (k, 245);
    // The first column went to x = 0, as writePos has just moved to 1, and an index into columnDb
    // is also the row in the image.
    EXPECT_EQ (widget.image.getPixelAt (0, row).getPixelARGB().getNativeARGB(),
               widget.colourLut[(size_t) k].getNativeARGB());
    // A quiet row far from the tone takes the first colour.
    EXPECT_EQ (widget.image.getPixelAt (0, 299).getPixelARGB().getNativeARGB(), widget.colourLut[0].getNativeARGB());

    // The tilt lifts rows above 1 kHz by its dB per octave.
    const auto flat = widget.columnDb;
    // No audio is fed before the next tick, so it analyses the same samples again and the
    // difference from the copy is the tilt alone.
    widget.tilt = 3.0f;
    widget.tick();
    const auto top = SpectrogramColumns::topFrequency (48000.0);

    for (int i = 0; i < 300; i += 37)
    {
        const auto f = SpectrogramColumns::rowFrequency (i, top, 300);
        // At 3 dB per octave a row at 2 kHz gains 3 dB and one at 4 kHz gains 6 dB; rows at or
        // below 1 kHz gain nothing.
        const auto expected = f > 1000.0 ? 3.0 * std::log2 (f / 1000.0) : 0.0;
        EXPECT_NEAR (widget.columnDb[(size_t) i] - flat[(size_t) i], expected, 0.3) << i;
    }
}

TEST_F (SpectrogramWidgetTest, TimeSmoothingStartsFromZeroAfterAResize)
{
    widget.setSize (100, 200);
    feedTap (tap, chordWithNoise(), 8192);

    // A separate analysis of the same samples, read before the widget ticks and with nothing fed
    // in between. A height of 200 is below 240, so both work at order 11.
    SpectrogramColumns reference;
    reference.buildTables (widget.analysis.builtOrder);
    std::vector<float> l, r, m;
    tap.readLatestWithMid (l, r, m, reference.getSize());
    reference.classicColumn (m, 48000.0, 200);

    widget.smoothAlpha = 0.75f;
    widget.tick();
    ASSERT_EQ (widget.smoothedColumn.size(), 200u);

    // The smoothing keeps 0.75 of the new power plus 0.25 of the old, and the old is zero after a
    // resize, which leaves 0.75 of the reference. The tolerance is relative because powers differ
    // widely between rows, with a tiny absolute part for rows near zero.
    for (size_t i = 0; i < 200; i += 23)
        EXPECT_NEAR (widget.smoothedColumn[i], 0.75f * reference.columnPower[i], 1.0e-3f * reference.columnPower[i] + 1.0e-12f);

    widget.smoothAlpha = 1.0f;
    widget.tick();

    // This compares the power before smoothing, which has to equal the reference without the
    // factor.
    for (size_t i = 0; i < 200; i += 23)
        EXPECT_NEAR (widget.analysis.columnPower[i], reference.columnPower[i], 1.0e-3f * reference.columnPower[i] + 1.0e-12f);
}

TEST_F (SpectrogramWidgetTest, RingShowsTheNewestColumnAtTheEnd)
{
    widget.setSize (50, 100);
    widget.smoothAlpha = 1.0f;

    // Ten silent columns fill positions 0 to 9, so the tone lands at 10 and writePos moves on to
    // 11.
    for (int i = 0; i < 10; ++i)
    {
        feedTap (tap, silenceSignal(), 800);
        widget.tick();
    }

    feedTap (tap, sineSignal (1000.0), 8192);
    widget.tick();
    EXPECT_EQ (widget.writePos, 11);

    auto image = renderComponent (widget);
    const auto loudest = (int) (std::max_element (widget.columnDb.begin(), widget.columnDb.end()) - widget.columnDb.begin());
    // With 50 positions and writePos 11, drawing starts at ring column 11. Ring column 10, the
    // tone, therefore ends up at x = 49, and x = 40 shows ring column 1, which is silent.
    EXPECT_GT (brightnessAt (image, 49, loudest), 200);
    EXPECT_LT (brightnessAt (image, 40, loudest), 40);

    // Vertical: time runs top to bottom, the newest row at the bottom.
    widget.orientation = 1;
    // Setting the field alone does not lay the picture out again; resized() does, and it restarts
    // the ring at 0.
    widget.resized();
    EXPECT_EQ (widget.writePos, 0);
    feedTap (tap, sineSignal (1000.0), 8192);
    widget.tick();
    image = renderComponent (widget);
    // In this orientation frequency runs along x, so the index of the loudest value is an x
    // position and y = 99 is the newest row.
    const auto row = (int) (std::max_element (widget.columnDb.begin(), widget.columnDb.end()) - widget.columnDb.begin());
    EXPECT_GT (brightnessAt (image, row, 99), 200);
}

TEST_F (SpectrogramWidgetTest, PageRowsMapToTheSettings)
{
    widget.setSize (200, 200);
    int changes = 0;
    auto page = widget.createSettingsPanel ([&] { ++changes; });
    auto& stack = asStack (page);
    EXPECT_EQ (rowCaptions (stack), juce::StringArray ({ "Analysis", "Mode", "Curve", "Smoothing", "FFT size", "Tilt", "Look",
                                                          "Orientation", "Gradient", "Brightness", "Background" }));
    EXPECT_EQ (choiceOf (stack, "Smoothing")->getText(), "Light");
    EXPECT_EQ (choiceOf (stack, "Tilt")->getText(), "3 dB/oct");

    // Entry 5 fixes the order at 14, which the resize that follows must not touch. Entry 0 returns
    // to the automatic choice, which gives 13 at once for a height of 500.
    choose (stack, "FFT size", 5);
    EXPECT_FALSE (widget.autoFft);
    EXPECT_EQ (widget.analysis.builtOrder, 14);
    widget.setSize (300, 500);
    EXPECT_EQ (widget.analysis.builtOrder, 14);
    choose (stack, "FFT size", 0);
    EXPECT_TRUE (widget.autoFft);
    EXPECT_EQ (widget.analysis.builtOrder, 13);

    choose (stack, "Mode", 1);
    EXPECT_TRUE (widget.reassign);
    choose (stack, "Smoothing", 0);
    EXPECT_FLOAT_EQ (widget.smoothAlpha, 1.0f);
    choose (stack, "Tilt", 2);
    EXPECT_FLOAT_EQ (widget.tilt, 6.0f);
    // Five choices, five calls: the resize in between is not a change of settings.
    EXPECT_EQ (changes, 5);

    // The same orientation again does nothing; another one rebuilds and restarts the picture.
    feedTap (tap, silenceSignal(), 4096);
    widget.tick();
    // The position has to have left 0 here, or the check for a restart below would prove nothing.
    ASSERT_EQ (widget.writePos, 1);
    widget.orientation = 0;
    choose (stack, "Orientation", 1);
    EXPECT_EQ (widget.orientation, 1);
    EXPECT_EQ (widget.writePos, 0);
    EXPECT_EQ (changes, 6);

    // The synchronous notification runs the slider's callback before setValue returns, so the next
    // lines can check its effect.
    sliderOf (stack, "Brightness")->setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (widget.brightness, 1.0f);
    EXPECT_EQ (changes, 7);

    // Neither value is among the choices. The page still shows an entry for each, and building it
    // must not write that entry back: the tilt stays 4.5 although the row reads 0 dB/oct.
    juce::XmlElement e ("Widget");
    e.setAttribute ("smoothAlpha", "0.51");
    e.setAttribute ("tilt", "4.5");
    widget.loadSettings (e);
    auto again = widget.createSettingsPanel ({});
    EXPECT_EQ (choiceOf (asStack (again), "Smoothing")->getText(), "Medium");
    EXPECT_EQ (choiceOf (asStack (again), "Tilt")->getText(), "0 dB/oct");
    EXPECT_FLOAT_EQ (widget.tilt, 4.5f);
}

namespace
{
    /** The ring drawn through the framework, oldest first, as every frame once drew it. */
    void drawRingThroughTheFramework (juce::Graphics& g, const SpectrogramWidget& widget)
    {
        // drawImage takes the target rectangle first, then the source. With w = 50 and at = 11,
        // source columns 11 to 49 go to x 0 to 38, and columns 0 to 10 follow at x 39 to 49. With
        // at = 0 the first call already draws the whole image and the second part would be empty.
        const auto& image = widget.image;
        const auto w = image.getWidth(), h = image.getHeight(), at = widget.writePos;

        if (widget.orientation == 1)
        {
            g.drawImage (image, 0, 0, w, h - at, 0, at, w, h - at);

            if (at > 0)
                g.drawImage (image, 0, h - at, w, at, 0, 0, w, at);
        }
        else
        {
            g.drawImage (image, 0, 0, w - at, h, at, 0, w - at, h);

            if (at > 0)
                g.drawImage (image, w - at, 0, at, h, 0, 0, at, h);
        }
    }
}

TEST_F (SpectrogramWidgetTest, ThePictureKeptAtPhysicalPixelsEqualsTheFrameworksDrawingAtEveryScale)
{
    // The flag tells whether the widget should hold a picture at physical pixels: it does at 2x
    // and 4x, not at 1x, where the drawing is compared all the same.
    struct Case
    {
        float scale;
        int orientation;
        juce::Point<int> corner;
        bool kept;
    };

    const Case cases[] { { 2.0f, 0, { 13, 7 }, true }, { 2.0f, 1, { 5, 11 }, true }, { 4.0f, 0, { 3, 1 }, true },
                         { 1.0f, 0, { 13, 7 }, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + "x, orientation " + juce::String (c.orientation));
        AnalysisTap caseTap;
        SpectrogramWidget shown (&caseTap);
        shown.orientation = c.orientation;
        shown.setSize (23, 19);
        shown.resized();
        const auto bounds = shown.getLocalBounds();

        // More frames than time positions, so the ring wraps; now and then two columns or none
        // between paints, and a repaint of part of the widget only.
        for (int frame = 0; frame < 30; ++frame)
        {
            // Over 30 frames this makes 31 columns: four frames add a second one and three add
            // none. The longest time axis here has 23 positions.
            const auto columns = frame % 7 == 3 ? 2 : (frame % 11 == 5 ? 0 : 1);

            for (int k = 0; k < columns; ++k)
            {
                // The tone climbs from 300 Hz to about 4.9 kHz in 17 steps and starts over, so
                // neighbouring columns differ and one drawn out of place shows up.
                feedTap (caseTap, sineSignal (300.0 * std::pow (1.19, (double) ((frame + k) % 17)), 0.5f), 2048);
                shown.tick();
            }

            // No tick comes between the two paintings, so both show the same ring at the same
            // writePos.
            const auto kept = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { shown.paint (g); });
            const auto framework = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { drawRingThroughTheFramework (g, shown); });
            ASSERT_TRUE (samePixels (kept, framework)) << "frame " << frame;
            EXPECT_EQ (shown.keepsPicture(), c.kept);

            if (frame % 9 == 4)
            {
                // Both drawings get the same clip of 9 by 6 pixels. The whole widget was painted
                // just before, so this repaints a part without any new column.
                const auto part = [&] (juce::Graphics& g, auto&& draw)
                {
                    g.reduceClipRegion (2, 3, 9, 6);
                    draw (g);
                };
                const auto partKept = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { part (g, [&] (juce::Graphics& h) { shown.paint (h); }); });
                const auto partFramework = paintAt (c.scale, c.corner, bounds,
                                                    [&] (juce::Graphics& g) { part (g, [&] (juce::Graphics& h) { drawRingThroughTheFramework (h, shown); }); });
                ASSERT_TRUE (samePixels (partKept, partFramework)) << "part of frame " << frame;
            }
        }
    }
}

TEST_F (SpectrogramWidgetTest, AtOtherScalesThePicturesKeptForEachPhaseLookAsTheFrameworksDrawing)
{
    struct Case
    {
        float scale;
        int orientation;
        juce::Point<int> corner;
        juce::Rectangle<int> size;
    };

    // Odd corners land on half and quarter pixels; odd sizes put the parts' meeting on a pixel's
    // fraction of its own. The framework places resampled pixels from where its spans start,
    // which differ between the pictures and a whole drawing: a level or two apart, no more.
    const Case cases[] { { 1.5f, 0, { 13, 7 }, { 23, 19 } }, { 1.5f, 1, { 4, 6 }, { 23, 19 } }, { 1.5f, 0, { 2, 2 }, { 24, 18 } },
                         { 1.25f, 0, { 3, 5 }, { 21, 17 } }, { 1.75f, 1, { 1, 1 }, { 19, 22 } }, { 3.0f, 0, { 2, 3 }, { 17, 15 } } };

    // The corner is scaled along with the widget: at 1.5x the corner (13, 7) falls on 19.5 and
    // 10.5, while (2, 2) falls on whole pixels.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + "x, orientation " + juce::String (c.orientation) + " at " + c.corner.toString());
        AnalysisTap caseTap;
        SpectrogramWidget shown (&caseTap);
        shown.orientation = c.orientation;
        shown.setSize (c.size.getWidth(), c.size.getHeight());
        shown.resized();
        const auto bounds = shown.getLocalBounds();
        // An opaque colour beneath both drawings, so that pixels which the picture's edge covers
        // only in part are compared as blended.
        const auto backdrop = [] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff3a6e21)); };

        // More frames than time positions, so the ring wraps; now and then two columns or none
        // between paints, and a repaint of part of the widget only.
        for (int frame = 0; frame < 34; ++frame)
        {
            // 34 frames give 36 columns here, more than the longest time axis of 24 positions.
            const auto columns = frame % 7 == 3 ? 2 : (frame % 11 == 5 ? 0 : 1);

            for (int k = 0; k < columns; ++k)
            {
                feedTap (caseTap, sineSignal (300.0 * std::pow (1.19, (double) ((frame + k) % 17)), 0.5f), 2048);
                shown.tick();
            }

            // What is drawn after the widget reaches its whole clip.
            const auto over = [] (juce::Graphics& g) { g.fillAll (juce::Colour (0x40FF30C0u)); };
            // The translucent layer comes last in both images: if paint left a narrower clip
            // behind, the layer would fall short in this one only.
            const auto kept = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { backdrop (g); shown.paint (g); over (g); });
            const auto framework = paintAt (c.scale, c.corner, bounds,
                                            [&] (juce::Graphics& g) { backdrop (g); drawRingThroughTheFramework (g, shown); over (g); });
            ASSERT_LE (largestDifference (kept, framework), 2) << "frame " << frame;
            EXPECT_TRUE (shown.keepsPicture());
            // The ring's offset can fall on few pixel fractions: at 1.25x each column moves it by
            // a quarter pixel, so the fractions repeat after four columns. The number of pictures
            // must not grow with writePos.
            EXPECT_LE (shown.phasePicturesKept(), 4);

            if (frame % 9 == 4)
            {
                // The backdrop is filled after the clip is set, so both images stay untouched
                // outside the part.
                const auto part = [&] (juce::Graphics& g, auto&& draw)
                {
                    g.reduceClipRegion (2, 3, 9, 6);
                    backdrop (g);
                    draw (g);
                };
                const auto partKept = paintAt (c.scale, c.corner, bounds, [&] (juce::Graphics& g) { part (g, [&] (juce::Graphics& h) { shown.paint (h); }); });
                const auto partFramework = paintAt (c.scale, c.corner, bounds,
                                                    [&] (juce::Graphics& g) { part (g, [&] (juce::Graphics& h) { drawRingThroughTheFramework (h, shown); }); });
                ASSERT_LE (largestDifference (partKept, partFramework), 2) << "part of frame " << frame;
            }
        }
    }
}

TEST_F (SpectrogramWidgetTest, TurningThePictureBetweenPaintsAtAFractionalScaleLeavesNoOldPixels)
{
    AnalysisTap caseTap;
    SpectrogramWidget shown (&caseTap);
    shown.setSize (23, 19);
    shown.resized();
    const auto bounds = shown.getLocalBounds();
    int fed = 0;

    // Columns are written while the picture stands the other way, then it is turned back.
    for (const auto orientation : { 0, 1, 0, 1 })
    {
        // Only the field changes and no resized() follows, so the next tick and paint have to cope
        // with the turn by themselves.
        shown.orientation = orientation;

        for (int frame = 0; frame < 6; ++frame)
        {
            // The count runs on across the turns, so each column differs in tone from the one
            // before it, even where the orientation has just changed.
            feedTap (caseTap, sineSignal (300.0 * std::pow (1.19, (double) (++fed % 17)), 0.5f), 2048);
            shown.tick();

            const auto kept = paintAt (1.5f, { 13, 7 }, bounds, [&] (juce::Graphics& g) { shown.paint (g); });
            const auto framework = paintAt (1.5f, { 13, 7 }, bounds, [&] (juce::Graphics& g) { drawRingThroughTheFramework (g, shown); });
            // Pixels left over from the other orientation would differ by far more than the two
            // levels allowed for resampling.
            ASSERT_LE (largestDifference (kept, framework), 2) << "orientation " << orientation << ", frame " << frame;
        }
    }
}
