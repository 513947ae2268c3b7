/*
 * Checks MiniKeyboard through its setters, getters and snapshots. The first two tests set notes,
 * then read back the set that was kept and the octave count that follows from it. The last one
 * renders the component off screen and compares single pixels with the theme's accent and fixed
 * key colours.
 */
#include "ui/MiniKeyboard.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

TEST (MiniKeyboardTest, NotesDropNegativesAndMergeDuplicates)
{
    MiniKeyboard keyboard;
    keyboard.setNotes ({ -1, 4, 4, 7 });
    EXPECT_EQ (keyboard.getNotes(), (std::set<int> { 4, 7 }));
    keyboard.setNotes ({ 7, 4 });
    EXPECT_EQ (keyboard.getNotes(), (std::set<int> { 4, 7 }));
    keyboard.clearNotes();
    EXPECT_TRUE (keyboard.getNotes().empty());
}

TEST (MiniKeyboardTest, AutomaticOctaveCount)
{
    struct Case { juce::Array<int> notes; int octaves; };
    // In these cases the count is the highest note / 12 + 1: 35 gives 3 and 60 gives 6. 127 would
    // come to 11 but stops at 6, and no notes still give 1.
    const Case cases[] {
        { {}, 1 },
        { { 0, 4, 7 }, 1 },
        { { 11 }, 1 },
        { { 12 }, 2 },
        { { 35 }, 3 },
        { { 60 }, 6 },
        { { 127 }, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notes.isEmpty() ? -1 : c.notes.getLast());
        MiniKeyboard keyboard;
        keyboard.setNotes (c.notes);
        EXPECT_EQ (keyboard.getOctaveCount(), c.octaves);
    }

    // A count set explicitly holds, although note 60 would otherwise ask for 6.
    MiniKeyboard fixed;
    fixed.setOctaveCount (3);
    fixed.setNotes ({ 60 });
    EXPECT_EQ (fixed.getOctaveCount(), 3);
}

TEST (MiniKeyboardTest, DrawsNothingWhenTooSmallAndShowsNotesInTheAccent)
{
    applyTheme (0, AccentPaint());

    MiniKeyboard tiny;
    tiny.setNotes ({ 0 });
    tiny.setSize (13, 30);
    const auto nothing = tiny.createComponentSnapshot (tiny.getLocalBounds(), true, 1.0f);
    for (int x = 0; x < 13; ++x)
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ (nothing.getPixelAt (x, y).getAlpha(), 0);

    MiniKeyboard keyboard;
    keyboard.setNotes ({ 0, 1 });
    keyboard.setSize (70, 30);   // one octave: white keys 10 wide
    const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (4, 26).getARGB(), ThemePalette::accent.getARGB());    // C, below the black keys
    EXPECT_EQ (image.getPixelAt (14, 26).getARGB(), 0xFFDDDDE1u);                      // D, not shown
    // x = 10 is where the first two white keys meet, so the black key is sampled there.
    EXPECT_EQ (image.getPixelAt (10, 8).getARGB(), ThemePalette::accent.getARGB());    // C sharp
    EXPECT_EQ (image.getPixelAt (20, 8).getARGB(), 0xFF2C2C30u);                       // D sharp
}
