/*
 * Checks the circle of fifths from its slot arithmetic to its painted pixels. Tests of chord
 * handling send notes through snapshotOf to the widget's chordChanged and read the pitch classes,
 * slots and root back from its chart. Tests of drawing use a bare chart, paint it into an image
 * and look at pixels whose places slotCentre works out. The theme and the note naming are shared
 * by the whole program, so a test that depends on a theme or naming style sets it first. The
 * drawing tests load the embedded fonts before they paint.
 */
#include "widgets/music/CircleOfFifthsWidget.h"

#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/Gallery.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using tonefold::test::RepaintCounter;

namespace
{
    // Gives the same list for both note arguments, so the two never disagree in these tests.
    ChordSnapshot snapshotOf (const std::vector<int>& notes)
    {
        return buildChordSnapshot (notes, notes, 0);
    }

    juce::Image paintChart (CircleOfFifthsChart& chart, bool glowOn = false)
    {
        // The scope has to outlive the paint call. Its pure red accent lets a fully lit disc be
        // compared with exactly 0xFFFF0000.
        WidgetPaintStyle::Scope scope (glowOn, 1.0f, parseAccentPaint ("FFFF0000", {}));
        // Cleared to transparent, so a pixel with alpha above zero can only come from the chart.
        juce::Image image (juce::Image::ARGB, chart.getWidth(), chart.getHeight(), true);
        juce::Graphics g (image);
        chart.paint (g);
        return image;
    }

    /** The centre of a slot in a chart of the size. */
    juce::Point<int> slotCentre (int slot, int w, int h)
    {
        // These formulas must match the chart's own layout, or the pixel tests look in the wrong
        // place. For 400 x 400 the disc radius is 27.2 and the ring radius 200 - 32.64 - 8 =
        // 159.36.
        const auto m = (float) juce::jmin (w, h);
        const auto r = juce::jlimit (9.0f, 56.0f, 0.068f * m);
        const auto ring = 0.5f * m - 1.2f * r - 8.0f;
        // Slot 0 points straight up and each slot adds 30 degrees clockwise, as y grows downwards.
        // At 400 x 400 slot 0 lands on (200, 41) and slot 1 on (280, 62).
        const auto angle = ((double) slot / 6.0 - 0.5) * juce::MathConstants<double>::pi;
        return { juce::roundToInt ((float) w * 0.5f + ring * (float) std::cos (angle)),
                 juce::roundToInt ((float) h * 0.5f + ring * (float) std::sin (angle)) };
    }
}

TEST (CircleOfFifthsWidgetTest, SlotsRunInFifthsFromCAtTheTop)
{
    const int expected[] { 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5 };

    for (int slot = 0; slot < 12; ++slot)
    {
        EXPECT_EQ (CircleOfFifthsChart::slotOf (slot), expected[slot]) << slot;
        // One function serves both directions: a step of 7 semitones undoes itself modulo 12,
        // since 7 * 7 = 49 leaves 1. Pitch class 9 gives slot 3, and 3 gives 9.
        EXPECT_EQ (CircleOfFifthsChart::slotOf (expected[slot]), slot) << slot;
    }
}

TEST (CircleOfFifthsWidgetTest, TwoNotesMakeOneEdgeAndMoreAClosedPolygon)
{
    using Edges = std::vector<std::pair<int, int>>;
    EXPECT_EQ (CircleOfFifthsChart::edgesBetween ({}), Edges {});
    EXPECT_EQ (CircleOfFifthsChart::edgesBetween ({ 3 }), Edges {});
    // Closing the polygon here would draw the same line twice, as 0-1 and 1-0, so the way back is
    // added only from three slots up.
    EXPECT_EQ (CircleOfFifthsChart::edgesBetween ({ 0, 1 }), (Edges { { 0, 1 } }));
    EXPECT_EQ (CircleOfFifthsChart::edgesBetween ({ 0, 1, 4 }), (Edges { { 0, 1 }, { 1, 4 }, { 4, 0 } }));

    // C E G sit in slots 0, 4 and 1: the triangle runs through C, G, E.
    CircleOfFifthsWidget widget;
    // Unsorted, with C twice: the pitch classes must come out sorted and without duplicates, and
    // the slots in order around the circle, not in pitch order.
    widget.chordChanged (snapshotOf ({ 64, 67, 72, 60 }));
    EXPECT_EQ (widget.getChart().getPitchClasses(), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (widget.getChart().activeSlots(), (std::vector<int> { 0, 1, 4 }));
    EXPECT_EQ (widget.getChart().getRoot(), 0);
}

TEST (CircleOfFifthsWidgetTest, TheRootIsHighlightedOnlyWhenAskedFor)
{
    loadEmbeddedFonts();
    applyTheme (0, AccentPaint());
    CircleOfFifthsChart chart;
    chart.setSize (400, 400);
    chart.setChord ({ 0, 4, 7 }, 0);

    // G's disc: lit (full accent) without highlighting, dimmed to alpha 97 with it.
    const auto g = slotCentre (1, 400, 400);
    // 12 pixels is well within the disc radius of 27.2.
    const auto offset = juce::Point<int> (0, 12); // below the label, inside the disc
    const auto plain = paintChart (chart).getPixelAt (g.x + offset.x, g.y + offset.y);
    chart.setHighlightRoot (true);
    const auto highlighted = paintChart (chart);
    const auto dimmed = highlighted.getPixelAt (g.x + offset.x, g.y + offset.y);

    EXPECT_EQ (plain.getARGB(), 0xFFFF0000u);
    EXPECT_LT (dimmed.getRed(), 255);
    EXPECT_GT (dimmed.getRed(), dimmed.getGreen());

    // The root disc is 1.2 times larger: its edge reaches further out.
    const auto r = 0.068f * 400.0f;
    const auto c = slotCentre (0, 400, 400);
    // 30 pixels lies between the plain radius of 27.2 and the root's 32.64, so this pixel is lit
    // only while the root is enlarged.
    const auto beyondPlain = juce::roundToInt (r * 1.1f);
    EXPECT_EQ (highlighted.getPixelAt (c.x + beyondPlain, c.y).getARGB(), 0xFFFF0000u);
    chart.setHighlightRoot (false);
    EXPECT_NE (paintChart (chart).getPixelAt (c.x + beyondPlain, c.y).getARGB(), 0xFFFF0000u);
}

TEST (CircleOfFifthsWidgetTest, FollowingTheKeySpellsSharpKeysWithSharpsAndTheRestWithFlats)
{
    CircleOfFifthsWidget widget;

    struct Case
    {
        int keyIndex;
        bool sharps;
    };

    // Eb major, A major, C major, A minor, E minor.
    const Case cases[] { { 3, false }, { 9, true }, { 0, false }, { 21, false }, { 16, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyIndex);
        // Relies on a new widget following the key, with accidentals at -1.
        widget.setKeyIndex (c.keyIndex);
        EXPECT_EQ (widget.getChart().getUseSharps(), c.sharps);
    }

    // The last key was E minor, a sharp key, so flats here show that the fixed choice overrides
    // the key.
    widget.setAccidentals (0);
    EXPECT_FALSE (widget.getChart().getUseSharps());
    // Values out of range are clamped to -1..1: 5 becomes 1, and -9 below becomes -1.
    widget.setAccidentals (5);
    EXPECT_EQ (widget.getAccidentals(), 1);
    EXPECT_TRUE (widget.getChart().getUseSharps());
    widget.setAccidentals (-9);
    EXPECT_EQ (widget.getAccidentals(), -1);
}

TEST (CircleOfFifthsWidgetTest, SettingsRoundTripAndTheOlderSharpsKeyStillReads)
{
    CircleOfFifthsWidget saved;
    saved.setHighlightRoot (true);
    saved.setAccidentals (0);
    juce::XmlElement element ("Widget");
    saved.saveSettings (element);
    EXPECT_EQ (element.getStringAttribute ("cofHighlightRoot"), "1");
    EXPECT_EQ (element.getStringAttribute ("cofAccidentals"), "0");

    CircleOfFifthsWidget loaded;
    loaded.loadSettings (element);
    EXPECT_TRUE (loaded.getHighlightRoot());
    EXPECT_TRUE (loaded.getChart().getHighlightRoot());
    EXPECT_EQ (loaded.getAccidentals(), 0);

    struct Case
    {
        const char* accidentals; // null: absent
        const char* sharps;      // null: absent
        int expected;
    };

    // cofAccidentals wins whenever it is present; it is clamped, and text that is no number reads
    // as 0. Otherwise cofSharps decides: true gives 1, while false or absent gives -1, which
    // follows the key rather than forcing flats.
    const Case cases[] {
        { nullptr, "true", 1 }, { nullptr, "1", 1 }, { nullptr, "0", -1 }, { nullptr, nullptr, -1 },
        { "0", "1", 0 }, { "7", nullptr, 1 }, { "-5", nullptr, -1 }, { "abc", nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.accidentals != nullptr ? c.accidentals : "-") + " " + (c.sharps != nullptr ? c.sharps : "-"));
        CircleOfFifthsWidget fresh;
        // Starts away from the default of -1, so a row expecting -1 proves that loading set it.
        fresh.setAccidentals (0);
        juce::XmlElement e ("Widget");
        if (c.accidentals != nullptr)
            e.setAttribute ("cofAccidentals", c.accidentals);
        if (c.sharps != nullptr)
            e.setAttribute ("cofSharps", c.sharps);
        fresh.loadSettings (e);
        EXPECT_EQ (fresh.getAccidentals(), c.expected);
    }
}

TEST (CircleOfFifthsWidgetTest, NothingIsDrawnBelowSixtyPixels)
{
    loadEmbeddedFonts();
    CircleOfFifthsChart chart;
    chart.setChord ({ 0, 4, 7 }, 0);

    // Each side alone can fall short, and 60 x 60 is the smallest size that draws.
    for (auto size : { juce::Point<int> (59, 400), juce::Point<int> (400, 59), juce::Point<int> (60, 60) })
    {
        SCOPED_TRACE (size.toString());
        chart.setSize (size.x, size.y);
        // Glow is on, so it too must stay away from a chart that is too small.
        const auto image = paintChart (chart, true);
        bool anything = false;

        for (int y = 0; y < image.getHeight() && ! anything; ++y)
            for (int x = 0; x < image.getWidth() && ! anything; ++x)
                anything = image.getPixelAt (x, y).getAlpha() > 0;

        EXPECT_EQ (anything, size.x >= 60 && size.y >= 60);
    }
}

TEST (CircleOfFifthsWidgetTest, ARepeatedChordDoesNotRepaint)
{
    CircleOfFifthsWidget widget;
    widget.setSize (300, 300);
    // Installed after setSize, so the repaint for the new size isn't counted.
    auto& repaints = RepaintCounter::installOn (const_cast<CircleOfFifthsChart&> (widget.getChart()));

    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));
    EXPECT_EQ (repaints.take(), 1);
    // Other notes, but again pitch classes 0, 4 and 7 on root 0, so the picture would be the same.
    widget.chordChanged (snapshotOf ({ 48, 64, 67, 72 }));
    EXPECT_EQ (repaints.take(), 0);
    widget.chordChanged (snapshotOf ({ 60, 63, 67 }));
    EXPECT_EQ (repaints.take(), 1);
}

TEST (CircleOfFifthsWidgetTest, NamingAndFontReachTheChart)
{
    setAppNoteNaming (2);
    CircleOfFifthsWidget widget;
    widget.refreshNaming();
    EXPECT_EQ (widget.getChart().getNamingStyle(), 2);
    widget.setNoteNames (1);
    EXPECT_EQ (widget.getChart().getNamingStyle(), 1);
    widget.setFontName (monoFamilyName());
    EXPECT_EQ (widget.getChart().getFontName(), monoFamilyName());
    // Puts the shared naming style back to 0 for the tests that follow.
    setAppNoteNaming (0);
}

TEST (CircleOfFifthsWidgetTest, LitNamesReadOnTheirDiscWhateverTheAccent)
{
    loadEmbeddedFonts();
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
    CircleOfFifthsChart chart;
    chart.setSize (300, 300);
    chart.setChord ({ 0, 4, 7 }, 0);

    // A white accent (as on the mobile layout), a light yellow one, and the red default.
    struct Case { const char* accent; bool darkName; };
    const Case cases[] { { "FFFFFFFF", true }, { "FFFDE68A", true }, { "FFFF5B5B", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.accent);
        juce::Image image (juce::Image::ARGB, 300, 300, true);
        {
            WidgetPaintStyle::Scope scope (false, 1.0f, parseAccentPaint (c.accent, {}));
            juce::Graphics g (image);
            g.fillAll (ThemePalette::canvasBackground);
            chart.paint (g);
        }

        tonefold::test::saveGalleryPng (image, juce::String ("circle-of-fifths-lit-") + c.accent + ".png");

        // Inside C's lit disc (slot 0), the name's strokes stand out from the fill.
        const auto centre = slotCentre (0, 300, 300);
        // About 17 pixels from the centre: inside the disc, whose radius is 20.4, yet outside the
        // 8-pixel box searched for the name.
        const auto fill = image.getPixelAt (centre.x - 12, centre.y + 12);
        int darker = 0, lighter = 0;

        for (int y = centre.y - 8; y <= centre.y + 8; ++y)
        {
            for (int x = centre.x - 8; x <= centre.x + 8; ++x)
            {
                const auto difference = image.getPixelAt (x, y).getPerceivedBrightness() - fill.getPerceivedBrightness();
                darker += difference < -0.3f ? 1 : 0;
                lighter += difference > 0.3f ? 1 : 0;
            }
        }

        // Checks both directions, so a name with strokes of the wrong brightness fails even if
        // enough others are right.
        EXPECT_GT (c.darkName ? darker : lighter, 10);
        EXPECT_EQ (c.darkName ? lighter : darker, 0);
    }
}

TEST (CircleOfFifthsWidgetTest, AChangedSettingShowsInTheNextPaintAsOnANewChart)
{
    loadEmbeddedFonts();
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));

    // Steps add up: each call applies the settings of all steps up to the given one, so both
    // charts end with equal settings.
    const auto configure = [] (CircleOfFifthsChart& chart, int step)
    {
        chart.setSize (step >= 6 ? 260 : 300, 300);
        chart.setChord ({ 0, 4, 7 }, 0);

        if (step >= 1) chart.setNamingStyle (1);
        if (step >= 2) chart.setUseSharps (true);
        if (step >= 3) chart.setFontName (monoFamilyName());
        if (step >= 4) chart.setHighlightRoot (true);
        if (step >= 5) chart.setChord ({ 2, 6, 9 }, 2);
        // No setter of the chart is called here, so a kept chart has to notice the new theme by
        // itself when it paints.
        if (step >= 7) applyThemeSolid (1, juce::Colour (0xFFFF5B5Bu));
    };

    // One chart painted after each change, against a chart that never painted before.
    CircleOfFifthsChart kept;

    for (int step = 0; step <= 7; ++step)
    {
        SCOPED_TRACE (step);
        configure (kept, step);
        const auto keptImage = paintChart (kept, true);

        CircleOfFifthsChart fresh;
        configure (fresh, step);
        const auto freshImage = paintChart (fresh, true);

        int different = 0;

        for (int y = 0; y < freshImage.getHeight(); ++y)
            for (int x = 0; x < freshImage.getWidth(); ++x)
                different += keptImage.getPixelAt (x, y) != freshImage.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (different, 0);
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
