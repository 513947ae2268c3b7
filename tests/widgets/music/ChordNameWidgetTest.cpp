/*
 * Drives a chord name widget through its public calls and checks the texts it builds, the box its
 * label occupies, how often it repaints and what it stores. A chord goes in as a snapshot built
 * from a few notes. The texts can be read at once, but the label box is placed by painting, so the
 * layout and mouse tests render first and then read the bounds. Expected boxes are computed with
 * the widget's own static fitting and box helpers, which have tests of their own with plain
 * numbers.
 */
#include "widgets/music/ChordNameWidget.h"

#include "theory/ChordNamer.h"
#include "theory/NoteNames.h"
#include "theory/RomanNumerals.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "widgets/music/AlternatesPopover.h"

#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using tonefold::test::RepaintCounter;

namespace
{
    using Notes = std::vector<int>;

    const Notes cMajor { 60, 64, 67 };
    // C, E, G and A are also the notes of Am7, so this chord has more than one reading, which the
    // alternates tests need.
    const Notes c6 { 60, 64, 67, 69 };
    const Notes aMinor { 57, 60, 64 };

    ChordSnapshot snapshotOf (const Notes& notes)
    {
        return buildChordSnapshot (notes, notes, 0);
    }

    // GoogleTest builds a new fixture for each test, so hover, mode and chord never carry over
    // from one test to the next.
    class ChordNameWidgetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The fonts come first because the tests measure text, and the expected boxes depend
            // on those widths.
            loadEmbeddedFonts();
            setAppNoteNaming (0);
            applyTheme (0, AccentPaint());
            // The expected numbers below derive from this size: the text starts at 200 * 0.6 = 120
            // px high and may be 400 - 12 = 388 px wide.
            widget.setSize (400, 200);
        }

        void TearDown() override
        {
            // The naming style is set for the whole process, not for this fixture, so it is put
            // back for whatever test runs next.
            setAppNoteNaming (0);
        }

        /** Paints the widget into an image, which also places its label box. */
        juce::Image render()
        {
            return widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f);
        }

        /** Whether any pixel of the row between the two x positions is drawn. */
        static bool rowHasInk (const juce::Image& image, int y, int x0, int x1)
        {
            // The range is clipped to the image and x1 is exclusive, so a label's getX() and
            // getRight() can be passed as they are. The alpha limit of 40 keeps faint antialiasing
            // from counting as ink.
            for (int x = juce::jmax (0, x0); x < juce::jmin (image.getWidth(), x1); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                    return true;

            return false;
        }

        ChordNameWidget widget;
    };
}

TEST_F (ChordNameWidgetTest, ValidReadingsNameTheChordAndUnknownOnesShowDashes)
{
    widget.chordChanged (snapshotOf (cMajor));
    EXPECT_EQ (widget.getSymbolText(), "C");
    EXPECT_EQ (widget.getRomanText(), "I");

    // A root without a known quality names nothing, like no reading at all.
    auto unknown = snapshotOf (cMajor);
    unknown.reading.quality = ChordQuality::Unknown;
    widget.chordChanged (unknown);
    EXPECT_TRUE (widget.getSymbolText().isEmpty());
    EXPECT_TRUE (widget.getRomanText().isEmpty());

    render();
    // The dashes use weight 400, not the 600 of a real chord name, at the full 120 px: two dashes
    // need no fitting here.
    const auto dashFont = widget.getFont (200.0f * 0.6f, 400);
    EXPECT_EQ (widget.getLabelBounds(), ChordNameWidget::textBoxInArea (dashFont, "--", widget.getLocalBounds(),
                                                                         juce::Justification::centred));
}

TEST_F (ChordNameWidgetTest, RomanModeShowsTheNumeralAlone)
{
    widget.setKeyIndex (7); // G major: C is the fourth degree
    widget.chordChanged (snapshotOf (cMajor));
    widget.setLabelMode (ChordNameWidget::Roman);
    EXPECT_EQ (widget.getRomanText(), "IV");

    render();
    const auto size = 200.0f * 0.6f;
    // The height is fitted first and the font made again at the result, since the box must be
    // measured with the font that is drawn.
    const auto fitted = ChordNameWidget::fitFontHeight (widget.getFont (size, 600), "IV", size, 388.0f);
    EXPECT_EQ (widget.getLabelBounds(), ChordNameWidget::textBoxInArea (widget.getFont (fitted, 600), "IV",
                                                                         widget.getLocalBounds(), juce::Justification::centred));
}

TEST_F (ChordNameWidgetTest, RepaintsOnlyWhenATextChanges)
{
    // take() returns the repaints since the last call and starts again from zero, so each check
    // covers only the steps just above it.
    auto& repaints = RepaintCounter::installOn (widget);

    widget.chordChanged (snapshotOf (cMajor));
    EXPECT_EQ (repaints.take(), 1);

    // The same chord in another voicing reads the same.
    widget.chordChanged (snapshotOf ({ 48, 64, 67, 72 }));
    // All three snapshots hold the pitch classes 0, 4 and 7 (48 and 72 are both C), so neither the
    // symbol nor the numeral changes.
    widget.chordChanged (snapshotOf (cMajor));
    widget.namingChanged();
    EXPECT_EQ (repaints.take(), 0);

    widget.setNoteNames (1);
    EXPECT_EQ (widget.getSymbolText(), "Do");
    // At least one, not exactly one: the test leaves open how many repaints a naming change asks
    // for.
    EXPECT_GE (repaints.take(), 1);
}

TEST_F (ChordNameWidgetTest, AModeChangeRepaintsWithoutRebuildingTheTexts)
{
    // The chord is sent before the counter goes in, so its own repaint is not counted.
    widget.chordChanged (snapshotOf (c6));
    auto& repaints = RepaintCounter::installOn (widget);

    widget.setLabelMode (ChordNameWidget::SymbolAndAlternates);
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_TRUE (widget.getAlternateTexts().isEmpty());

    widget.setLabelMode (ChordNameWidget::SymbolAndAlternates);
    EXPECT_EQ (repaints.take(), 0);

    // The next chord or naming change fills the alternates: every reading after the first.
    widget.namingChanged();
    const auto readings = ChordNamer::alternateReadings (c6);
    // With a single reading the expected list would be empty, and the comparison would pass
    // without showing that anything was filled in.
    ASSERT_GE (readings.size(), 2u);
    juce::StringArray expected;
    for (size_t i = 1; i < readings.size(); ++i)
        expected.add (ChordNamer::readingSymbol (readings[i], 0, 0));
    EXPECT_EQ (widget.getAlternateTexts(), expected);
    // The symbol is the same as before; the alternates going from empty to filled is what calls
    // for this repaint.
    EXPECT_EQ (repaints.take(), 1);

    // Other modes keep no alternates.
    widget.setLabelMode (ChordNameWidget::Both);
    widget.chordChanged (snapshotOf (c6));
    EXPECT_TRUE (widget.getAlternateTexts().isEmpty());
}

TEST_F (ChordNameWidgetTest, TheStoredModeLoadsClampedAndAnAbsentKeyKeepsIt)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    // Modes run from 0 to 3. Text that is no number reads as 0, a leading blank is skipped, a
    // fraction is cut off (3.9 gives 3), and numbers too long for an int end at the limit on their
    // own side.
    const Case cases[] { { "2", 2 }, { "7", 3 }, { "-2", 0 }, { "abc", 0 }, { "", 0 }, { " 1", 1 },
                         { "3.9", 3 }, { "99999999999999999999999", 3 }, { "-99999999999999999999999", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ChordNameWidget fresh;
        // Starting from 1 exposes a load that does nothing in the cases that expect 0, 2 or 3.
        fresh.setLabelMode (1);
        juce::XmlElement element ("Widget");
        element.setAttribute (ChordNameWidget::labelModeKey, c.text);
        fresh.loadSettings (element);
        EXPECT_EQ (fresh.getLabelMode(), c.expected);
    }

    ChordNameWidget kept;
    kept.setLabelMode (2);
    kept.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (kept.getLabelMode(), 2);
}

TEST_F (ChordNameWidgetTest, TheModeRoundTripsIntoAFreshWidget)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        ChordNameWidget saved, loaded;
        saved.setLabelMode (mode);
        juce::XmlElement element ("Widget");
        saved.saveSettings (element);
        // The key is spelled out here instead of using labelModeKey, so changing the constant,
        // which would orphan settings already saved, fails this test.
        EXPECT_EQ (element.getStringAttribute ("chordLabelMode"), juce::String (mode));
        loaded.loadSettings (element);
        EXPECT_EQ (loaded.getLabelMode(), mode);
    }
}

TEST_F (ChordNameWidgetTest, LoadingRepaintsOnlyForAChangedMode)
{
    auto& repaints = RepaintCounter::installOn (widget);
    juce::XmlElement element ("Widget");
    // 0 is the mode the widget already has, so loading it changes nothing.
    element.setAttribute ("chordLabelMode", 0);
    widget.loadSettings (element);
    EXPECT_EQ (repaints.take(), 0);

    element.setAttribute ("chordLabelMode", 2);
    widget.loadSettings (element);
    EXPECT_EQ (repaints.take(), 1);
}

TEST_F (ChordNameWidgetTest, FittingShrinksInProportionAndKeepsEmptyCasesWhole)
{
    const auto font = widgetFont (40.0f, 600);
    const auto width = exactTextWidth (font, "Cmaj7(#11)");
    // The checks below need text clearly wider than the one pixel they squeeze it into.
    ASSERT_GT (width, 20.0f);

    EXPECT_FLOAT_EQ (ChordNameWidget::fitFontHeight (font, "Cmaj7(#11)", 40.0f, width + 1.0f), 40.0f);
    // The height scales with the width available: half the width gives 40 / 2 = 20, and one pixel
    // gives 40 / width.
    EXPECT_FLOAT_EQ (ChordNameWidget::fitFontHeight (font, "Cmaj7(#11)", 40.0f, width / 2.0f), 20.0f);
    EXPECT_FLOAT_EQ (ChordNameWidget::fitFontHeight (font, "Cmaj7(#11)", 40.0f, 1.0f), 40.0f / width);
    // Empty text, no width or no height leaves no ratio to compute, so the height comes back
    // unchanged.
    EXPECT_FLOAT_EQ (ChordNameWidget::fitFontHeight (font, "", 40.0f, 1.0f), 40.0f);
    EXPECT_FLOAT_EQ (ChordNameWidget::fitFontHeight (font, "C", 40.0f, 0.0f), 40.0f);
    EXPECT_FLOAT_EQ (ChordNameWidget::fitFontHeight (font, "C", 0.0f, 10.0f), 0.0f);

    // Blanks count: a trailing space makes the text wider.
    EXPECT_LT (ChordNameWidget::fitFontHeight (font, "C7 ", 40.0f, exactTextWidth (font, "C7")), 40.0f);
}

TEST_F (ChordNameWidgetTest, TextBoxesFollowTheJustification)
{
    const auto font = widgetFont (30.0f, 600);
    // Sizes round up to whole pixels so that the box never cuts into the text.
    const auto w = (int) std::ceil (exactTextWidth (font, "Am7"));
    const auto h = (int) std::ceil (font.getHeight());
    // The offset and the odd width show up mistakes in the origin and in rounding: a text 50 px
    // wide starts at 10 + 151 / 2 = 85, the half pixel dropped.
    const juce::Rectangle<int> area (10, 20, 201, 100);

    EXPECT_EQ (ChordNameWidget::textBoxInArea (font, "", area, juce::Justification::centred), juce::Rectangle<int>());
    EXPECT_EQ (ChordNameWidget::textBoxInArea (font, "Am7", area, juce::Justification::centred),
               juce::Rectangle<int> (10 + (201 - w) / 2, 20 + (100 - h) / 2, w, h));
    // The area ends at 20 + 100 = 120, so a box resting on the bottom starts its own height above
    // that.
    EXPECT_EQ (ChordNameWidget::textBoxInArea (font, "Am7", area, juce::Justification::centredBottom).getY(), 120 - h);
    EXPECT_EQ (ChordNameWidget::textBoxInArea (font, "Am7", area, juce::Justification::centredTop).getY(), 20);

    // The horizontal part of the justification is ignored.
    EXPECT_EQ (ChordNameWidget::textBoxInArea (font, "Am7", area, juce::Justification::topLeft).getX(), 10 + (201 - w) / 2);
}

TEST_F (ChordNameWidgetTest, TinyWidgetsFitToOnePixelAndKeepTheSizeFloors)
{
    widget.chordChanged (snapshotOf (cMajor));

    // 10 px tall in mode 0 still uses the 18 px floor, overflowing the widget.
    widget.setSize (300, 10);
    render();
    // 10 * 0.6 would give only 6 px, so the floor of 18 decides the height.
    EXPECT_EQ (widget.getLabelBounds().getHeight(), (int) std::ceil (widget.getFont (18.0f, 600).getHeight()));

    // 12 px wide or less fits the text to a width of one pixel.
    widget.setSize (12, 200);
    render();
    const auto size = 120.0f;
    // The 12 px margin leaves a width of 0, which the fitting would take as no limit; raising it
    // to 1 makes the text shrink. The result may fall below 18 px, as the floor applies before
    // fitting.
    const auto expected = size / exactTextWidth (widget.getFont (size, 600), "C");
    EXPECT_EQ (widget.getLabelBounds(), ChordNameWidget::textBoxInArea (widget.getFont (expected, 600), "C",
                                                                         widget.getLocalBounds(), juce::Justification::centred));
    // The box width is rounded up, so a text a hair over one pixel wide takes two.
    EXPECT_LE (widget.getLabelBounds().getWidth(), 2);
}

TEST_F (ChordNameWidgetTest, TheHoverAreaReachesSixPixelsSidewaysAndFourUpAndDown)
{
    widget.chordChanged (snapshotOf (aMinor));
    render();
    const auto b = widget.getLabelBounds();
    ASSERT_FALSE (b.isEmpty());
    const auto cy = b.getCentreY();
    const auto cx = b.getCentreX();

    struct Case
    {
        int x, y;
        bool inside;
    };

    // The right and bottom edges are exclusive. For a label from x = 100 to getRight() = 150, the
    // hover area covers 94 to 155, and 156 is already outside.
    const Case cases[] { { b.getX() - 6, cy, true }, { b.getX() - 7, cy, false },
                         { b.getRight() + 5, cy, true }, { b.getRight() + 6, cy, false },
                         { cx, b.getY() - 4, true }, { cx, b.getY() - 5, false },
                         { cx, b.getBottom() + 3, true }, { cx, b.getBottom() + 4, false } };

    // The expected value flips with every case, so a hover state left over from the previous move
    // would fail the next one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y));
        widget.mouseMove (mouseEventAt (widget, (float) c.x, (float) c.y));
        EXPECT_EQ (widget.isLabelHovered(), c.inside);
    }

    widget.mouseMove (mouseEventAt (widget, (float) cx, (float) cy));
    ASSERT_TRUE (widget.isLabelHovered());
    widget.mouseExit (mouseEventAt (widget, -10.0f, -10.0f));
    EXPECT_FALSE (widget.isLabelHovered());
}

TEST_F (ChordNameWidgetTest, HoverRepaintsOnlyWhenItChanges)
{
    widget.chordChanged (snapshotOf (aMinor));
    render();
    auto& repaints = RepaintCounter::installOn (widget);
    const auto centre = widget.getLabelBounds().getCentre().toFloat();

    widget.mouseMove (mouseEventAt (widget, centre.x, centre.y));
    widget.mouseMove (mouseEventAt (widget, centre.x + 1.0f, centre.y));
    // The second move stays inside the label, so only the first one changes the hover state. In
    // the same way, the second exit below finds nothing to clear.
    EXPECT_EQ (repaints.take(), 1);

    widget.mouseExit (mouseEventAt (widget, -10.0f, -10.0f));
    widget.mouseExit (mouseEventAt (widget, -10.0f, -10.0f));
    EXPECT_EQ (repaints.take(), 1);
}

TEST_F (ChordNameWidgetTest, TheUnderlineShowsWhileHoveredOrWhileThePopoverIsOpen)
{
    widget.chordChanged (snapshotOf (aMinor));
    render();
    const auto b = widget.getLabelBounds();
    // This row lies just below the label box. The first check finds it blank, so ink found there
    // later can only be the underline.
    const auto underlineRow = b.getBottom() + 1;

    EXPECT_FALSE (rowHasInk (render(), underlineRow, b.getX(), b.getRight()));

    widget.mouseMove (mouseEventAt (widget, (float) b.getCentreX(), (float) b.getCentreY()));
    EXPECT_TRUE (rowHasInk (render(), underlineRow, b.getX(), b.getRight()));

    // Open, the underline stays after the mouse has left.
    widget.onChordLabelRequest = [] (const VizWidget::ChordLabelRequest&) {};
    auto popover = widget.makeAlternatesPopover();
    widget.mouseExit (mouseEventAt (widget, -10.0f, -10.0f));
    ASSERT_TRUE (widget.isPopoverOpen());
    EXPECT_TRUE (rowHasInk (render(), underlineRow, b.getX(), b.getRight()));

    // Destroying the popover is enough to end the open state; the widget is told nothing else. The
    // mouse has already left, so the underline goes too.
    popover.reset();
    EXPECT_FALSE (widget.isPopoverOpen());
    EXPECT_FALSE (rowHasInk (render(), underlineRow, b.getX(), b.getRight()));
}

TEST_F (ChordNameWidgetTest, ModeThreeWithoutAlternatesSaysSoBelowTheSymbol)
{
    // Switched to mode 3 after the chord arrived, the alternates are not built yet.
    widget.chordChanged (snapshotOf (c6));
    widget.setLabelMode (ChordNameWidget::SymbolAndAlternates);
    ASSERT_TRUE (widget.getAlternateTexts().isEmpty());

    const auto image = render();
    const auto top = 104; // 52% of 200

    // The symbol sits on the split; the one row fills the lower 48%.
    EXPECT_EQ (widget.getLabelBounds().getBottom(), top);
    bool inkBelow = false;
    // The symbol's box ends above row 104 and nothing is hovered, so there is no underline either:
    // ink from row 105 down belongs to the text that stands in for the alternates.
    for (int y = top + 1; y < 200 && ! inkBelow; ++y)
        inkBelow = rowHasInk (image, y, 0, 400);
    EXPECT_TRUE (inkBelow);
}
