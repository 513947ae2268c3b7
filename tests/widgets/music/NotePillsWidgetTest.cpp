/*
 * Feeds chords to a widget that shows them as a row of text pills and checks what the row then
 * holds: texts, positions, bounds, font and sizing text. Chords go in as snapshots through
 * chordChanged, settings go through the widget's setters, and results are read back from the row
 * it owns. Widths are derived from the measured pills, because the text can make a pill wider than
 * its minimum.
 */
#include "widgets/music/NotePillsWidget.h"

#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    using Notes = std::vector<int>;
    using Texts = std::vector<juce::String>;

    ChordSnapshot snapshotOf (const Notes& notes)
    {
        return buildChordSnapshot (notes, notes, 0);
    }

    class NotePillsWidgetTest : public ::testing::Test
    {
    protected:
        // The widget is a member, so it already exists when this runs. The naming style is set for
        // the whole application, hence the reset to 0 and then refreshNaming to make the widget
        // take it up.
        void SetUp() override
        {
            loadEmbeddedFonts();
            setAppNoteNaming (0);
            widget.setSize (600, 100);
            widget.refreshNaming();
        }

        const NotePillRow& row() const { return widget.getRow(); }

        NotePillsWidget widget;
    };
}

TEST_F (NotePillsWidgetTest, TextsFollowTheLabelMode)
{
    const Notes cMinor { 60, 63, 67 };

    struct Case
    {
        int mode;
        Texts expected;
    };

    // The notes lie 0, 3 and 7 semitones above the root C, so the middle one reads Eb, bIII or b3
    // depending on the mode.
    const Case cases[] {
        { 0, { "C", "Eb", "G" } },
        { 1, { "I", "bIII", "V" } },
        { 2, { "1", "b3", "5" } },
    };

    // The chord is sent once, before the loop, so a mode change alone has to renew the texts.
    widget.chordChanged (snapshotOf (cMinor));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        widget.setLabelMode (c.mode);
        EXPECT_EQ (row().getTexts(), c.expected);
    }

    // Solfège names in mode 0.
    widget.setLabelMode (0);
    widget.setNoteNames (1);
    EXPECT_EQ (row().getTexts(), (Texts { "Do", NoteNames::pitchClassName (3, 1, 0), "Sol" }));
}

TEST_F (NotePillsWidgetTest, NotesWithoutARootAreCountedFromTheKeysTonic)
{
    // One note names no chord: the degree is taken against the tonic of the key (D major).
    widget.setKeyIndex (2);
    widget.setLabelMode (2);
    // Note 66 is F#, pitch class 6. Counted from D, pitch class 2, that is 4 semitones, a major
    // third, hence "3".
    widget.chordChanged (snapshotOf ({ 66 }));
    ASSERT_EQ (widget.getRow().getTexts().size(), 1u);
    EXPECT_EQ (widget.getRow().getTexts()[0], "3");

    widget.setLabelMode (0);
    EXPECT_EQ (widget.getRow().getTexts(), (Texts { "F#" }));

    widget.chordChanged (snapshotOf ({}));
    EXPECT_EQ (widget.getRow().getNumPills(), 0);
}

TEST_F (NotePillsWidgetTest, PillsTakeTheirPlaceAlongTheAccent)
{
    widget.chordChanged (snapshotOf ({ 64 }));
    ASSERT_EQ (row().getNumPills(), 1);
    // A single pill sits in the middle of the accent, while three spread evenly from 0 to 1.
    EXPECT_FLOAT_EQ (row().getPill (0)->getPosition(), 0.5f);

    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));
    ASSERT_EQ (row().getNumPills(), 3);
    EXPECT_FLOAT_EQ (row().getPill (0)->getPosition(), 0.0f);
    EXPECT_FLOAT_EQ (row().getPill (1)->getPosition(), 0.5f);
    EXPECT_FLOAT_EQ (row().getPill (2)->getPosition(), 1.0f);
}

TEST_F (NotePillsWidgetTest, TheRowIsPlacedLeftCentredOrRight)
{
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));

    // h = 100: c = 72, gap = 14; the pills are at least c wide and all alike.
    const auto g = row().getPill (0)->getWidth();
    ASSERT_GE (g, 72);
    const auto total = 3 * g + 2 * 14;

    struct Case
    {
        int alignment, firstX;
    };

    // With g = 72 the total is 244, so the row starts at 0, 178 or 356. Alignments outside 0 to 2
    // are clamped: -4 acts as left and 9 as right.
    const Case cases[] { { 0, 0 }, { 1, (600 - total) / 2 }, { 2, 600 - total }, { -4, 0 }, { 9, 600 - total } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alignment);
        widget.setAlignment (c.alignment);
        EXPECT_EQ (row().getPill (0)->getX(), c.firstX);
        EXPECT_EQ (row().getPill (1)->getX(), c.firstX + g + 14);
        EXPECT_EQ (row().getPill (2)->getBounds(), juce::Rectangle<int> (c.firstX + 2 * (g + 14), 0, g, 100));
    }

    // A row wider than the widget overflows on both sides when centred.
    widget.setAlignment (1);
    // Three pills need at least 244 pixels, so in a width of 100 the centred row starts at -72 or
    // further left.
    widget.setSize (100, 100);
    EXPECT_LT (row().getPill (0)->getX(), 0);
    EXPECT_GT (row().getPill (2)->getRight(), 100);
}

TEST_F (NotePillsWidgetTest, SmallRowsUseTheMinimumPillAndGap)
{
    widget.setSize (600, 20);
    widget.chordChanged (snapshotOf ({ 60, 64 }));

    // c = 24 at the floor; 24 × 0.2 = 5 is kept; the sizing text may widen the pill.
    const auto font = NotePill::pillFont ({}, 10.0f);
    const auto expectedWidth = juce::jmax (24, juce::roundToInt (exactTextWidth (font, row().getSizingText())) + 9);
    EXPECT_EQ (row().getPill (0)->getWidth(), expectedWidth);
    EXPECT_EQ (row().getPill (1)->getX() - row().getPill (0)->getRight(), 5);

    // The height shrinks further but the gap stays at 5, since the floor of 24 already applies at
    // 20.
    widget.setSize (600, 12);
    EXPECT_EQ (row().getPill (1)->getX() - row().getPill (0)->getRight(), 5);
}

TEST_F (NotePillsWidgetTest, PillsAreRebuiltOnlyWhenTheTextsChange)
{
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));
    const auto* first = row().getPill (0);

    // Other octaves and a doubled C still give C, E and G, so the pill objects must survive; the
    // same address shows that they did.
    widget.chordChanged (snapshotOf ({ 48, 64, 67, 72 }));
    widget.namingChanged();
    EXPECT_EQ (row().getPill (0), first);

    // Only count and text are checked here, because a rebuilt pill could be allocated at the old
    // address.
    widget.chordChanged (snapshotOf ({ 60, 63, 67 }));
    EXPECT_EQ (row().getNumPills(), 3);
    EXPECT_EQ (row().getTexts()[1], "Eb");
}

TEST_F (NotePillsWidgetTest, TheSizingTextFollowsTheMode)
{
    widget.setLabelMode (1);
    EXPECT_EQ (row().getSizingText(), "bXIII");
    widget.setLabelMode (2);
    EXPECT_EQ (row().getSizingText(), "#11");
    widget.setLabelMode (0);
    EXPECT_EQ (row().getSizingText(), NoteNames::widestName (0, 0));
}

TEST_F (NotePillsWidgetTest, SettingsRoundTripAndLoadClamped)
{
    NotePillsWidget saved;
    saved.setAlignment (2);
    saved.setLabelMode (1);
    juce::XmlElement element ("Widget");
    saved.saveSettings (element);
    EXPECT_EQ (element.getStringAttribute ("notePillsAlign"), "2");
    EXPECT_EQ (element.getStringAttribute ("notePillsLabel"), "1");

    NotePillsWidget loaded;
    loaded.loadSettings (element);
    EXPECT_EQ (loaded.getAlignment(), 2);
    EXPECT_EQ (loaded.getLabelMode(), 1);
    EXPECT_EQ (loaded.getRow().getAlignment(), 2);

    juce::XmlElement odd ("Widget");
    odd.setAttribute ("notePillsAlign", "-3");
    odd.setAttribute ("notePillsLabel", "8");
    loaded.loadSettings (odd);
    EXPECT_EQ (loaded.getAlignment(), 0);
    EXPECT_EQ (loaded.getLabelMode(), 2);

    // An element without attributes leaves the values alone, so the clamped 0 and 2 from the
    // previous load remain.
    loaded.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (loaded.getAlignment(), 0);
    EXPECT_EQ (loaded.getLabelMode(), 2);
}

TEST_F (NotePillsWidgetTest, AFontChangeReachesEveryPill)
{
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));
    widget.setFontName (monoFamilyName());
    EXPECT_EQ (row().getFontName(), monoFamilyName());

    for (int i = 0; i < row().getNumPills(); ++i)
        EXPECT_EQ (row().getPill (i)->getFontName(), monoFamilyName());
}
