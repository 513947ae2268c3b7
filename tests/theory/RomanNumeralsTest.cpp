/*
 * Checks Roman numeral labels, both for single notes within a chord and for whole chords within a
 * key. Roots are first measured from the tonic, then the quality sets upper or lower case and a
 * mark, and extensions and a differing bass are added. Without a usable root, note or quality the
 * label is empty.
 */
#include "theory/RomanNumerals.h"

#include <gtest/gtest.h>

namespace
{
using Q = ChordQuality;

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Fills only the fields set here; a bass of -1 means none is given.
ChordReading reading (int root, Q quality, IntervalSet intervals, int bass = -1)
{
    ChordReading r;
    r.root = root;
    r.quality = quality;
    r.intervals = std::move (intervals);
    r.bass = bass;
    return r;
}

TEST (RomanNumerals, NumeralsCountFromTheTonic)
{
    // The distance from the tonic wraps round the octave: 0 in key 7 is -7, which becomes 5, the
    // IV. The tritone is written as a raised IV, the other black-key steps as flats.
    EXPECT_EQ (romanNumeral (8, 0), "bVI");
    EXPECT_EQ (romanNumeral (6, 0), "#IV");
    EXPECT_EQ (romanNumeral (0, 7), "IV");
    EXPECT_EQ (romanNumeral (11, 0), "VII");
    EXPECT_EQ (romanNumeral (-1, 0), "VII");
}

TEST (RomanNumerals, QualityMarks)
{
    // The mark leaves out the seventh: Minor7 has an empty one and shows its minor third only by
    // lower case.
    EXPECT_TRUE (numeralQualityMark (Q::Minor7).lowerCase);
    EXPECT_EQ (numeralQualityMark (Q::Minor7).mark, "");
    EXPECT_EQ (numeralQualityMark (Q::Diminished).mark, utf8 ("\xc2\xb0"));
    EXPECT_EQ (numeralQualityMark (Q::HalfDiminished7).mark, utf8 ("\xc3\xb8"));
    EXPECT_FALSE (numeralQualityMark (Q::Augmented).lowerCase);
    EXPECT_EQ (numeralQualityMark (Q::Augmented).mark, "+");
    EXPECT_FALSE (numeralQualityMark (static_cast<Q> (99)).lowerCase);
    EXPECT_EQ (numeralQualityMark (Q::Dominant7).mark, "");
}

TEST (RomanNumerals, DegreeLabelsForNotes)
{
    struct Case
    {
        int note, root;
        Q quality;
        IntervalSet intervals;
        bool plain;
        const char* expected;
    };

    // The same distance can get different labels depending on the chord. Note 66 is 6 above root 0
    // and reads "#XI" because the perfect fifth sounds as well, while over the diminished seventh
    // on 9 it is 9 above the root and reads "bbVII". The plain flag gives "b3" instead of "bIII".
    const Case cases[] = {
        {63, 0, Q::Minor, {0, 3, 7}, false, "bIII"},
        {63, 0, Q::Minor, {0, 3, 7}, true, "b3"},
        {66, 0, Q::Dominant7, {0, 4, 6, 7, 10}, false, "#XI"},
        {69, 0, Q::Dominant7, {0, 4, 7, 9, 10}, false, "XIII"},
        {61, 0, Q::Dominant7, {0, 1, 4, 7, 10}, false, "bIX"},
        {70, 0, Q::Dominant7, {0, 4, 7, 10}, false, "bVII"},
        {64, 0, Q::Major, {0, 4, 7}, false, "III"},
        {60, 0, Q::Major, {0, 4, 7}, false, "I"},
        {57, 9, Q::Diminished7, {0, 3, 6, 9}, false, "I"},
        {66, 9, Q::Diminished7, {0, 3, 6, 9}, false, "bbVII"},
        {-1, 0, Q::Major, {0, 4, 7}, false, ""},
        {60, -1, Q::Major, {0, 4, 7}, false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " -> " + c.expected);
        EXPECT_EQ (degreeLabelFor (c.note, c.root, c.quality, c.intervals, c.plain), c.expected);
    }

    // A spelling map given by the caller supplies the label for interval 8, and its number is then
    // written in Roman numerals.
    const SpellingMap map{{8, "b13"}};
    EXPECT_EQ (degreeLabelFor (68, 0, Q::Dominant7, {0, 4, 7, 8, 10}, false, &map), "bXIII");
}

TEST (RomanNumerals, ChordLabelsRelativeToTheTonic)
{
    struct Case
    {
        ChordReading reading;
        const char* expected;
    };

    // A bass of 64 is pitch class 4 and adds "/III", while 48 is the root again and adds nothing.
    // The 2 beside a dominant seventh turns "V7" into "V9". The literals with a mark are split
    // because a following 7 would be read as part of the hex escape.
    const Case cases[] = {
        {reading (2, Q::Minor7, {0, 3, 7, 10}), "ii7"},
        {reading (11, Q::HalfDiminished7, {0, 3, 6, 10}), "vii\xc3\xb8"
                                                          "7"},
        {reading (11, Q::Diminished7, {0, 3, 6, 9}), "vii\xc2\xb0"
                                                     "7"},
        {reading (8, Q::Major, {0, 4, 7}), "bVI"},
        {reading (4, Q::Augmented, {0, 4, 8}), "III+"},
        {reading (0, Q::Major, {0, 4, 7}, 64), "I/III"},
        {reading (0, Q::Major, {0, 4, 7}, 48), "I"},
        {reading (7, Q::Dominant7, {0, 2, 4, 7, 10}), "V9"},
        {reading (0, Q::MinorMajor7, {0, 3, 7, 11}), "imaj7"},
        {reading (0, Q::Unknown, {0, 4, 7}), ""},
        {reading (-1, Q::Major, {0, 4, 7}), ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (utf8 (c.expected));
        EXPECT_EQ (romanNumeralSymbol (c.reading, 0), utf8 (c.expected));
    }

    // Root and bass are both counted from tonic 7: 7 gives I, and 59 is pitch class 11, four steps
    // up, so III.
    EXPECT_EQ (romanNumeralSymbol (reading (7, Q::Dominant7, {0, 4, 7, 10}, 59), 7), "I7/III");
}
} // namespace
