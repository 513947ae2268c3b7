/*
 * Checks how notes and keys are turned into text in three naming styles: letters and two solfege
 * variants. Most cases are rows of an actual name beside its expected UTF-8 text, run through one
 * helper. The remaining checks cover how indices outside the tables are handled and the style
 * setting shared by the application.
 */
#include "theory/NoteNames.h"

#include <gtest/gtest.h>

namespace
{
// Decodes explicitly as UTF-8, since the expected solfege names hold an accented letter.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

struct NameCase
{
    juce::String actual;
    const char* expected;
};

void expectNames (std::initializer_list<NameCase> cases)
{
    int row = 0;

    for (const auto& c : cases)
    {
        // The actual names are already computed when the list is built, so the row number is what
        // identifies a failing case.
        SCOPED_TRACE ("row " + std::to_string (row++));
        EXPECT_EQ (c.actual, utf8 (c.expected));
    }
}

TEST (NoteNames, LetterNamesIncludingWhiteKeyAccidentals)
{
    using namespace NoteNames;
    // Letters count from 0 for C to 6 for B, and accidentals go only from -1 to 1; anything else
    // gives "?". Style 2 writes B natural as "Ti" but B flat as "Sib". The accented literals are
    // split before "b" because b is a hex digit and would be read as part of the escape.
    expectNames ({
        {letterName (2, 1, 0), "E#"},
        {letterName (6, 1, 0), "B#"},
        {letterName (0, -1, 0), "Cb"},
        {letterName (3, -1, 0), "Fb"},
        {letterName (2, 1, 1), "Mi#"},
        {letterName (0, -1, 1), "Dob"},
        {letterName (6, -1, 2), "Sib"},
        {letterName (6, 0, 2), "Ti"},
        {letterName (1, -1, 1), "R\xc3\xa9"
                                "b"},
        {letterName (3, 1, 0), "F#"},
        {letterName (7, 0, 0), "?"},
        {letterName (0, 2, 0), "?"},
        {letterName (-1, 0, 0), "?"},
    });
}

TEST (NoteNames, PitchClassNamesAreSpelledInTheKey)
{
    using namespace NoteNames;
    // The key decides the spelling: pitch class 1 is Db in C major but C# in D major, and 5
    // becomes E# in F sharp major. Key indices are clamped, so -1 means C major and 40 means B
    // minor.
    expectNames ({
        {pitchClassName (1, 0, 0), "Db"},
        {pitchClassName (1, 0, 2), "C#"},
        {pitchClassName (1, 0, 8), "Db"}, // the same black key in A flat major
        {pitchClassName (6, 1, 6), "Fa#"},
        {pitchClassName (5, 0, 6), "E#"},
        {pitchClassName (11, 0, -1), "B"},
        {pitchClassName (10, 0, 40), "A#"}, // B minor has two sharps: A sharp from the sharp spelling
        {pitchClassName (12, 0, 0), "?"},
        {pitchClassName (-1, 0, 0), "?"},
    });
}

TEST (NoteNames, NamesWithOctaves)
{
    using namespace NoteNames;
    // The second argument is the octave number given to note 60. Note 0 lies five octaves lower,
    // so with 0 there it becomes "C-5". A negative note gives empty text, not "?".
    expectNames ({
        {noteNameWithOctave (60, 4, 0, 0), "C4"},
        {noteNameWithOctave (60, 3, 0, 0), "C3"},
        {noteNameWithOctave (61, 4, 0, 0), "Db4"},
        {noteNameWithOctave (61, 4, 0, 7), "C#4"},
        {noteNameWithOctave (60, 4, 1, 14), "Do4"},
        {noteNameWithOctave (59, 4, 0, 6), "B3"},
        {noteNameWithOctave (-1, 4, 0, 0), ""},
        {sharpNameWithOctave (60, 4, 0), "C4"},
        {sharpNameWithOctave (61, 4, 1), "Do#4"},
        {sharpNameWithOctave (0, 0, 0), "C-5"},
        {sharpNameWithOctave (-2, 0, 0), ""},
    });
}

TEST (NoteNames, WidestNamePrefersTheHighestOnTies)
{
    using namespace NoteNames;
    // In letters all the accidentals are equally long, so the highest, Bb or A#, wins. In solfege
    // the name on Sol is longer than the rest and wins outright.
    expectNames ({
        {widestName (0, 0), "Bb"},
        {widestName (1, 0), "Solb"},
        {widestName (0, 6), "A#"},
        {widestName (1, 6), "Sol#"},
    });
}

TEST (NoteNames, KeyNames)
{
    using namespace NoteNames;
    // Indices 0 to 11 are major keys by tonic and 12 to 23 minor ones, so 13 is C# minor. Values
    // beyond either end are clamped to C major or B minor.
    expectNames ({
        {keyDisplayName (0, 0), "C major"},
        {keyDisplayName (13, 0), "C# minor"},
        {keyDisplayName (13, 1), "Do# minor"},
        {keyDisplayName (22, 2), "Sib minor"},
        {keyDisplayName (1, 1), "R\xc3\xa9"
                                "b major"},
        {keyDisplayName (-5, 0), "C major"},
        {keyDisplayName (40, 0), "B minor"},
        {keyTonicName (13, 1), "Do#m"},
        {keyTonicName (22, 2), "Sibm"},
        {keyTonicName (18, 1), "Fa#m"},
        {keyTonicName (18, 0), "F#m"},
    });
    EXPECT_EQ (keyAt (-1).name, "C");
    EXPECT_EQ (keyAt (24).name, "Bm");
    EXPECT_EQ (keyAt (9).name, "A");
}

TEST (NoteNames, RestyleRewritesOnlyTheLeadingNoteName)
{
    using namespace NoteNames;
    // Only an upper-case A to G at the start counts as a note, so "bb" and "Hm" pass unchanged.
    // Style 3 acts like style 2.
    expectNames ({
        {restyle ("Bb", 1), "Sib"},
        {restyle ("F#m", 1), "Fa#m"},
        {restyle ("Cm", 2), "Dom"},
        {restyle ("Gb7", 2), "Solb7"},
        {restyle ("B", 3), "Ti"},
        {restyle ("bb", 1), "bb"},
        {restyle ("Bb", 0), "Bb"},
        {restyle ("", 1), ""},
        {restyle ("Hm", 1), "Hm"},
    });
}

TEST (NoteNames, TablesAndSingleNames)
{
    using namespace NoteNames;
    // The two kinds of lookup treat a style that is too high differently: sharpName takes 3 as
    // solfege, while sharpNamesTable falls back to letters.
    expectNames ({
        {sharpName (1, 3), "Do#"},
        {sharpName (1, -1), "C#"},
        {flatName (11, 2), "Ti"},
        {flatName (10, 2), "Sib"},
        {flatName (2, 1), "R\xc3\xa9"},
        {sharpName (12, 0), "?"},
        {flatName (12, 0), "?"},
        {sharpNamesTable (3)[1], "C#"},
        {flatNamesTable (-1)[10], "Bb"},
        {flatNamesTable (1)[1], "R\xc3\xa9"
                                "b"},
        {sharpNamesTable (2)[11], "Ti"},
    });
}

TEST (NoteNames, AppNamingIsClamped)
{
    setAppNoteNaming (-3);
    EXPECT_EQ (getAppNoteNaming(), 0);
    setAppNoteNaming (7);
    EXPECT_EQ (getAppNoteNaming(), 2);
    setAppNoteNaming (1);
    EXPECT_EQ (getAppNoteNaming(), 1);
    // The style is shared state, so it is put back to letters for the tests that follow.
    setAppNoteNaming (0);
}
} // namespace
