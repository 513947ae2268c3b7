#include "widgets/music/ChromaticStripWidget.h"

#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/PaintAtScale.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using tonefold::test::RepaintCounter;

namespace
{
    ChordSnapshot snapshotOf (const std::vector<int>& notes)
    {
        return buildChordSnapshot (notes, notes, 0);
    }

    /** The strip painted at 1:1 with the given glow switch and accent. */
    juce::Image paintStrip (ChromaticStrip& strip, bool glowOn, const AccentPaint& paint)
    {
        WidgetPaintStyle::Scope scope (glowOn, 1.0f, paint);
        juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
        juce::Graphics g (image);
        strip.paint (g);
        return image;
    }

    const AccentPaint red = parseAccentPaint ("FFFF0000", {});
}

TEST (ChromaticStripWidgetTest, TheChordsCellsAndTheRootAreLit)
{
    ChromaticStripWidget widget;
    widget.setSize (400, 100);
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));

    const auto& strip = widget.getStrip();
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (4, 4, 392, 92));

    for (int pc = 0; pc < 12; ++pc)
        EXPECT_EQ (strip.isLit (pc), pc == 0 || pc == 4 || pc == 7) << pc;

    // A root outside the listed pitch classes lights too.
    auto snapshot = snapshotOf ({ 64, 67 });
    snapshot.root = 2;
    widget.chordChanged (snapshot);
    EXPECT_TRUE (widget.getStrip().isLit (2));
    EXPECT_TRUE (widget.getStrip().isLit (4));
    EXPECT_FALSE (widget.getStrip().isLit (0));
}

TEST (ChromaticStripWidgetTest, SmallWidgetsGiveTheStripNoSize)
{
    ChromaticStripWidget widget;
    widget.setSize (8, 40);
    EXPECT_EQ (widget.getStrip().getBounds(), juce::Rectangle<int> (4, 4, 0, 32));
    widget.setSize (40, 9);
    EXPECT_EQ (widget.getStrip().getBounds(), juce::Rectangle<int> (4, 4, 32, 1));
}

TEST (ChromaticStripWidgetTest, TheGlowBandExistsOnlyWithTheGlowOn)
{
    loadEmbeddedFonts();
    applyTheme (0, AccentPaint());
    ChromaticStrip strip;
    strip.setSize (405, 100);
    strip.setChord (0, { 0 });

    // H = 100: labels d = 22, glow band e = 14; C's cell spans x 0..31 (cw = 31).
    const auto withGlow = paintStrip (strip, true, red);
    const auto withoutGlow = paintStrip (strip, false, red);

    EXPECT_EQ (withoutGlow.getPixelAt (15, 5).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (withGlow.getPixelAt (15, 20).getARGB(), 0xFFFF0000u);

    // Above the lit cell the glow shows with the glow on, nothing without.
    EXPECT_GT (withGlow.getPixelAt (15, 8).getAlpha(), 0);
    EXPECT_NE (withGlow.getPixelAt (15, 8).getARGB(), 0xFFFF0000u);

    // Between C's cell and C#'s the glow fills the gap; without it the gap stays empty.
    EXPECT_GT (withGlow.getPixelAt (32, 40).getAlpha(), 0);
    EXPECT_EQ (withoutGlow.getPixelAt (32, 40).getAlpha(), 0);
    EXPECT_EQ (strip.getGlow().getArea(), strip.getLocalBounds());
}

TEST (ChromaticStripWidgetTest, CellsAreSpelledInTheKey)
{
    struct Case
    {
        int keyIndex, pitchClass;
        const char* expected;
    };

    const Case cases[] { { 5, 10, "Bb" }, { 2, 6, "F#" }, { 0, 6, "Gb" }, { 7, 6, "F#" }, { 3, 3, "Eb" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (ChromaticStrip::cellName (c.pitchClass, 0, c.keyIndex), c.expected);
    }

    ChromaticStripWidget widget;
    widget.setKeyIndex (2);
    widget.setNoteNames (2);
    EXPECT_EQ (widget.getStrip().getKeyIndex(), 2);
    EXPECT_EQ (widget.getStrip().getNamingStyle(), 2);
}

TEST (ChromaticStripWidgetTest, NamingAndFontChangesRepaintOnlyWhenTheyChangeSomething)
{
    ChromaticStripWidget widget;
    widget.setSize (400, 100);
    auto& repaints = RepaintCounter::installOn (const_cast<ChromaticStrip&> (widget.getStrip()));

    widget.namingChanged();
    EXPECT_EQ (repaints.take(), 0);
    widget.setKeyIndex (4);
    EXPECT_EQ (repaints.take(), 1);

    widget.setFontName (monoFamilyName());
    EXPECT_EQ (widget.getStrip().getFontName(), monoFamilyName());
    EXPECT_EQ (repaints.take(), 1);

    widget.chordChanged (snapshotOf ({ 60, 64 }));
    widget.chordChanged (snapshotOf ({ 60, 64 }));
    EXPECT_EQ (repaints.take(), 2);
}

TEST (ChromaticStripWidgetTest, CellsCopiedFromTheirPicturesLookAsCellsDrawnInPlaceAtEveryScale)
{
    // The glow off, so that the cells' rows hold the cells alone: against the same cells drawn
    // in place, at whole and fractional scales and where the strip lands between physical
    // pixels. Where an outline lies over its plate's soft edge the picture blends one over the
    // other first: a level or two apart there (a picture a pixel off shows as many).
    loadEmbeddedFonts();
    applyTheme (0, AccentPaint());
    ChromaticStrip strip;
    strip.setSize (405, 100);
    strip.setChord (0, { 0, 4, 7 });

    struct InPlace final : juce::Component
    {
        const ChromaticStrip& strip;
        explicit InPlace (const ChromaticStrip& s) : strip (s) { setSize (s.getWidth(), s.getHeight()); }

        void paint (juce::Graphics& g) override
        {
            // H = 100 without the glow: cells from the top, 78 high, 31 wide, 3 apart.
            for (int i = 0; i < 12; ++i)
            {
                const auto lit = strip.isLit (i);
                const juce::Colour a (colourAtPosition (WidgetPaintStyle::effectivePaint(), (float) i / 11.0f));
                ChromaticStrip::drawCell (g, { (float) i * 34.0f, 0.0f, 31.0f, 78.0f }, lit ? a : ThemePalette::controlBackground,
                                          lit ? a : ThemePalette::outline);
            }
        }
    } inPlace (strip);

    auto places = std::vector<ScaledPlacement> (everyScaleAndAnOddPlace.begin(), everyScaleAndAnOddPlace.end());
    places.push_back ({ 1.25f, { 3.3f, 1.7f } });
    places.push_back ({ 1.75f, { 0.5f, 0.25f } });

    for (const auto& where : places)
    {
        SCOPED_TRACE (juce::String (where.scale) + "x at " + where.at.toString());
        WidgetPaintStyle::Scope scope (false, 1.0f, red);
        const auto backdrop = juce::Colour (0xff3a6e21);
        const auto kept = paintAtScale (strip, where, backdrop);
        const auto drawn = paintAtScale (inPlace, where, backdrop);

        // The rows above the names.
        const auto rows = (int) ((where.at.y + 77.0f) * where.scale);
        EXPECT_LE (largestDifference (kept.getClippedImage ({ 0, 0, kept.getWidth(), rows }),
                                      drawn.getClippedImage ({ 0, 0, drawn.getWidth(), rows })), 2);

        // Copied again from the pictures kept: the same pixels.
        EXPECT_EQ (largestDifference (paintAtScale (strip, where, backdrop), kept), 0);
    }
}

TEST (ChromaticStripWidgetTest, KeptCellsFollowTheLookTheChordTheSizeAndTheScale)
{
    struct Case
    {
        const char* what;
        std::function<void (ChromaticStrip&)> change;
        ScaledPlacement where { 1.0f, { 7.0f, 5.0f } };
    };

    const Case cases[] {
        { "light theme", [] (ChromaticStrip&) { applyTheme (1, AccentPaint()); } },
        { "another chord", [] (ChromaticStrip& s) { s.setChord (2, { 2, 5, 9 }); } },
        { "resized", [] (ChromaticStrip& s) { s.setSize (333, 90); } },
        { "scale", [] (ChromaticStrip&) {}, { 1.5f, { 3.5f, 2.25f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadEmbeddedFonts();
        applyTheme (0, AccentPaint());
        WidgetPaintStyle::Scope scope (true, 1.0f, red);
        const auto made = [] (ChromaticStrip& s)
        {
            s.setSize (405, 100);
            s.setChord (0, { 0, 4, 7 });
        };

        ChromaticStrip shown;
        made (shown);
        paintAtScale (shown, { 1.0f, { 7.0f, 5.0f } });
        c.change (shown);

        ChromaticStrip fresh;
        made (fresh);
        c.change (fresh);

        EXPECT_EQ (largestDifference (paintAtScale (shown, c.where), paintAtScale (fresh, c.where)), 0);
    }

    applyTheme (0, AccentPaint());
}
