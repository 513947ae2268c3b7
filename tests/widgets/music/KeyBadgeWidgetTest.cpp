/*
 * Feeds the badge chords as snapshots and reads back its text, its painted pixels or whether it
 * asked for a repaint. Painting goes to off-screen images, so no window is needed. Note naming and
 * theme are app-wide settings, so a test that depends on one sets it before building what it
 * measures.
 */
#include "widgets/music/KeyBadgeWidget.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

namespace
{
    ChordSnapshot snapshotOf (const std::vector<int>& notes)
    {
        return buildChordSnapshot (notes, notes, 0);
    }

    // Calls paint() directly on a cleared, transparent image, so alpha found there was put down by
    // the badge. Size the badge first, as the image takes its size.
    juce::Image paintBadge (KeyBadge& badge)
    {
        juce::Image image (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true);
        juce::Graphics g (image);
        badge.paint (g);
        return image;
    }

    /** Pixels drawn well inside the badge (beyond the tint and the outline). */
    int countStrongPixels (const juce::Image& image)
    {
        int count = 0;

        // With a margin of 2 on both sides, an image of 4 pixels or fewer in either direction
        // counts as 0.
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 120)
                    ++count;

        return count;
    }
}

TEST (KeyBadgeWidgetTest, TheBadgeMovesFromItsFirstTextToTheChord)
{
    setAppNoteNaming (0);
    KeyBadgeWidget widget;
    EXPECT_EQ (widget.getBadge().getText(), "C");
    bool clicks = true, childClicks = true;
    widget.getBadge().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // No chord has arrived yet, so a refresh swaps the initial "C" for the empty mark.
    widget.refreshNaming();
    EXPECT_EQ (widget.getBadge().getText(), "--");

    struct Case
    {
        std::vector<int> notes;
        int keyIndex;
        const char* expected;
    };

    const Case cases[] {
        { { 62, 66, 69 }, 0, "D" },
        { { 70, 74, 77 }, 0, "Bb" },
        { { 70, 74, 77 }, 6, "A#" },  // F# major spells it sharp
        { { 63 }, 2, "D#" },          // a single note, in D major
        { { 63 }, 3, "Eb" },
        { {}, 0, "--" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // The key goes in before the chord because it decides the spelling: 70 is pitch class 10,
        // Bb in key 0 but A# in key 6.
        widget.setKeyIndex (c.keyIndex);
        widget.chordChanged (snapshotOf (c.notes));
        EXPECT_EQ (widget.getBadge().getText(), c.expected);
    }

    auto odd = snapshotOf ({});
    // Roots run from 0 to 11, so 14 has no name and gives "?", kept apart from the "--" of no
    // notes.
    odd.root = 14;
    widget.chordChanged (odd);
    EXPECT_EQ (widget.getBadge().getText(), "?");

    widget.setNoteNames (1);
    widget.chordChanged (snapshotOf ({ 67, 71, 74 }));
    EXPECT_EQ (widget.getBadge().getText(), "Sol");
}

TEST (KeyBadgeWidgetTest, ABadgeTooNarrowDrawsNeitherCaptionNorName)
{
    loadEmbeddedFonts();
    applyTheme (0, AccentPaint());

    KeyBadge narrow;
    narrow.setSize (24, 60);
    narrow.setText ("F#");
    EXPECT_EQ (KeyBadge::availableWidth (24), 0);
    EXPECT_EQ (countStrongPixels (paintBadge (narrow)), 0);

    KeyBadge wide;
    wide.setSize (200, 100);
    wide.setText ("F#");
    // The same text must show up here, or the zero above would prove nothing.
    EXPECT_GT (countStrongPixels (paintBadge (wide)), 50);
}

TEST (KeyBadgeWidgetTest, TheBadgeKeepsTheThemeAccentOverTheWidgetsOwn)
{
    loadEmbeddedFonts();
    applyTheme (0, parseAccentPaint ("FF00FF00", {}));
    KeyBadgeWidget widget;
    widget.setSize (200, 100);
    widget.setAccentPaint ("FF0000FF");

    const auto image = [&widget]
    {
        // The widget's blue stays in force until the lambda returns, so just the snapshot is
        // painted under it.
        WidgetPaintStyle::Scope scope (true, 1.0f, widget.getEffectiveAccentPaint());
        return widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f);
    }();

    bool sawGreen = false, sawBlue = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // White text has both channels high and so counts as neither colour.
            sawGreen = sawGreen || (c.getGreen() > 200 && c.getBlue() < 50 && c.getAlpha() > 200);
            sawBlue = sawBlue || (c.getBlue() > 200 && c.getGreen() < 50 && c.getAlpha() > 200);
        }

    EXPECT_TRUE (sawGreen);
    EXPECT_FALSE (sawBlue);
    applyTheme (0, AccentPaint());
}

TEST (KeyBadgeWidgetTest, AChordWithTheSameRootDoesNotRepaintTheBadge)
{
    setAppNoteNaming (0);
    KeyBadgeWidget widget;
    widget.setBounds (0, 0, 120, 60);
    widget.refreshNaming();
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }));
    // Installed after the first chord, so the repaint for that chord is not counted.
    auto& repaints = tonefold::test::RepaintCounter::installOn (widget);

    struct Case
    {
        std::vector<int> notes;
        const char* expected;
        bool repaints;
    };

    const Case cases[] {
        { { 60, 64, 67, 70 }, "C", false },  // C7 keeps the root
        { { 48, 55, 64 }, "C", false },      // another voicing
        { { 62, 65, 69 }, "D", true },
        { { 62, 65, 69 }, "D", false },
        { {}, "--", true },
        { {}, "--", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        widget.chordChanged (snapshotOf (c.notes));
        EXPECT_EQ (widget.getBadge().getText(), c.expected);
        // Rows build on the one before, so take() must also clear the count: the second D would
        // otherwise still see the first one's repaint.
        EXPECT_EQ (repaints.take() > 0, c.repaints);
    }
}
