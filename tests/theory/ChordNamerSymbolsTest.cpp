/*
 * Checks how a chord that is already analysed is put into text, from the quality name and the
 * suffix with its extensions up to the full symbol with root, slash bass, notation and key. The
 * inputs are qualities and interval sets given by hand, so recognition plays no part. An optional
 * spelling map, keyed by interval, runs through the suffix and degree label tests and replaces
 * default labels. Roots and basses passed to chordSymbol are pitch classes, while the bass stored
 * in a reading is a MIDI note.
 */
#include "theory/ChordNamer.h"

#include <gtest/gtest.h>

namespace
{
using Q = ChordQuality;
using ChordNamer::SuffixForm;

// Text with accents must come through here, because juce::String expects plain ASCII when built
// directly from a char pointer.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

TEST (ChordNamerSymbols, EachQualityOnItsOwnTemplate)
{
    const std::pair<Q, const char*> cases[] = {
        {Q::Major, ""},
        {Q::Minor, "m"},
        {Q::Diminished, "dim"},
        {Q::Augmented, "aug"},
        {Q::Dominant7, "7"},
        {Q::Major7, "maj7"},
        {Q::Minor7, "m7"},
        {Q::MinorMajor7, "m(maj7)"},
        {Q::Diminished7, "dim7"},
        {Q::HalfDiminished7, "m7b5"},
        {Q::Sus2, "sus2"},
        {Q::Sus4, "sus4"},
        {Q::Dominant7Sus4, "7sus4"},
        {Q::Major7Sus4, "maj7sus4"},
        {Q::Power, "5"},
        {Q::Unknown, "?"},
    };

    for (auto [quality, expected] : cases)
    {
        SCOPED_TRACE (chordQualityId (quality));
        EXPECT_EQ (ChordNamer::qualityName (quality), expected);
    }
}

TEST (ChordNamerSymbols, SuffixGrammar)
{
    struct Case
    {
        Q quality;
        IntervalSet intervals;
        const char* expected;
        // The numeral form leaves out what marks a chord as minor or diminished: m7b5 and dim7
        // both shrink to 7, m(maj7) to maj7, and a plain minor triad to nothing.
        SuffixForm form = SuffixForm::full;
        // Maps an interval to the label to print for it. A respelled note can also change the
        // shape of the suffix: C E G A is 6 by default, but with 9 mapped to "6" it becomes
        // (add6), and a 13 chord whose 2 is mapped to "2" becomes 13(add2).
        SpellingMap spelling = {};
        // Tells a null map from an empty one. The last row passes a pointer to an empty map and
        // must get the default (add9).
        bool withMap = false;
    };

    // Natural extensions raise the number, altered ones go in brackets ordered by degree, not by
    // semitone: 1 and 8 give (#5,b9). An eleventh over a major third stays bracketed, as in 9(11),
    // while a minor seventh with a ninth becomes m11. The given quality is taken as it is, and
    // notes it has no label for are dropped, such as 11 in the second plain "7" row. A missing
    // third is reported for major and maj7 chords, but {0, 10} as a dominant is just 7.
    const Case cases[] = {
        {Q::Dominant7, {0, 2, 4, 7, 10}, "9"},
        {Q::Dominant7, {0, 4, 7, 9, 10}, "13"},
        {Q::Dominant7, {0, 1, 4, 7, 10}, "7(b9)"},
        {Q::Dominant7, {0, 3, 4, 7, 10}, "7(#9)"},
        {Q::Dominant7, {0, 4, 6, 7, 10}, "7(#11)"},
        {Q::Dominant7, {0, 4, 7, 8, 10}, "7(#5)"},
        {Q::Dominant7, {0, 1, 4, 7, 8, 10}, "7(#5,b9)"},
        {Q::Dominant7, {0, 1, 3, 4, 7, 10}, "7(b9,#9)"},
        {Q::Dominant7, {0, 2, 4, 5, 7, 10}, "9(11)"},
        {Q::Dominant7, {0, 10}, "7"},
        {Q::Major, {0, 2, 4, 7}, "(add9)"},
        {Q::Major, {0, 4, 7, 9}, "6"},
        {Q::Major, {0, 2, 4, 7, 9}, "6/9"},
        {Q::Major, {0, 4, 5, 7}, "(add11)"},
        {Q::Major, {0}, "(omit 3)"},
        {Q::Major, {0, 3, 4, 7}, "(#9)"},
        {Q::Dominant7, {0, 4, 7, 10, 11}, "7"},
        {Q::Minor, {0, 2, 3, 7}, "m(add9)"},
        {Q::Minor7, {0, 3, 5, 7, 10}, "m7(11)"},
        {Q::Minor7, {0, 2, 3, 5, 7, 10}, "m11"},
        {Q::MinorMajor7, {0, 2, 3, 5, 7, 11}, "m(maj11)"},
        {Q::Major7, {0, 2, 4, 7, 11}, "maj9"},
        {Q::Major7, {0, 4, 5, 7, 11}, "maj7(11)"},
        {Q::HalfDiminished7, {0, 2, 3, 6, 10}, "m9b5"},
        {Q::Diminished, {0, 3, 6, 9}, "dim6"},
        {Q::Diminished7, {0, 2, 3, 6, 9}, "dim7"},
        {Q::Sus4, {0, 5, 7, 9}, "sus4(add13)"},
        {Q::Power, {0, 7, 9}, "5(add13)"},
        {Q::Sus2, {0, 2, 7, 9}, "sus2(add13)"},
        {Q::Dominant7Sus4, {0, 5, 7, 9, 10}, "13sus4"},
        {Q::Major7Sus4, {0, 2, 5, 7, 11}, "maj9sus4"},
        {Q::Augmented, {0, 4, 8, 10}, "aug"},
        {Q::Major7, {0, 4, 8, 11}, "maj7(#5)"},
        {Q::Dominant7, {0, 1, 4, 6, 8, 10}, "7(#5,b9,#11)"},
        {Q::Major7, {0, 5, 9, 11}, "maj13(omit 3)"},
        {Q::Major, {0, 1}, "(b9)(omit 3)"},
        {Q::HalfDiminished7, {0, 3, 6, 10}, "7", SuffixForm::numeral},
        {Q::MinorMajor7, {0, 3, 7, 11}, "maj7", SuffixForm::numeral},
        {Q::Minor, {0, 3, 7}, "", SuffixForm::numeral},
        {Q::Diminished7, {0, 3, 6, 9}, "7", SuffixForm::numeral},
        {Q::Major, {0, 2, 4, 7}, "(add2)", SuffixForm::full, {{2, "2"}}, true},
        {Q::Major, {0, 4, 5, 7}, "(add4)", SuffixForm::full, {{5, "4"}}, true},
        {Q::Major, {0, 4, 7, 9}, "(add6)", SuffixForm::full, {{9, "6"}}, true},
        {Q::Dominant7, {0, 1, 4, 7, 10}, "7(b2)", SuffixForm::full, {{1, "b2"}}, true},
        {Q::Dominant7, {0, 4, 6, 7, 10}, "7(b5)", SuffixForm::full, {{6, "b5"}}, true},
        {Q::Dominant7, {0, 2, 4, 7, 9, 10}, "13(add2)", SuffixForm::full, {{2, "2"}}, true},
        {Q::Dominant7, {0, 4, 7, 8, 10}, "7(b13)", SuffixForm::full, {{8, "b13"}}, true},
        {Q::HalfDiminished7, {0, 3, 6, 10}, "m7#11", SuffixForm::full, {{6, "#11"}}, true},
        {Q::Major, {0, 2, 4, 7}, "(add9)", SuffixForm::full, {}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (chordQualityId (c.quality)) + " " + ::testing::PrintToString (c.intervals) +
                      " -> " + c.expected);
        EXPECT_EQ (ChordNamer::buildSuffix (c.quality, c.intervals, c.form, c.withMap ? &c.spelling : nullptr),
                   c.expected);
    }
}

TEST (ChordNamerSymbols, ChordSymbolSpellsRootAndBassInTheKey)
{
    // The arguments after the suffix are the bass pitch class, the notation and the key. Key 0
    // spells pitch class 6 as Gb and key 6 as F#, and the bass follows the same choice.
    EXPECT_EQ (ChordNamer::chordSymbol (6, "m7", 1, 0, 0), "Gbm7/Db");
    EXPECT_EQ (ChordNamer::chordSymbol (6, "m7", 1, 0, 6), "F#m7/C#");
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows; joined up, the b would be read as part of \xa9.
    EXPECT_EQ (ChordNamer::chordSymbol (6, "m7", 1, 1, 0), utf8 ("Solbm7/R\xc3\xa9"
                                                                 "b"));
    // No slash is written when the bass equals the root or is -1. Other values outside 0 to 11 are
    // not wrapped: a bass of 12 prints as "?", and a root of 13 turns the whole symbol into "?".
    EXPECT_EQ (ChordNamer::chordSymbol (6, "m7", 6, 0, 0), "Gbm7");
    EXPECT_EQ (ChordNamer::chordSymbol (6, "m7", -1, 0, 0), "Gbm7");
    EXPECT_EQ (ChordNamer::chordSymbol (6, "m7", 12, 0, 0), "Gbm7/?");
    EXPECT_EQ (ChordNamer::chordSymbol (13, "", -1, 0, 0), "?");
}

TEST (ChordNamerSymbols, SetReadingWritesTheSymbolThatChordSymbolBuilds)
{
    // The range runs one step past the valid pitch classes at both ends, so the two functions must
    // also agree on bad roots and basses.
    for (int root = -1; root <= 12; ++root)
    {
        for (int bass = -1; bass <= 12; ++bass)
        {
            SCOPED_TRACE (juce::String (root) + " over " + juce::String (bass));
            ChordReading reading;
            ChordNamer::setReading (reading, root, {0, 3, 7, 10}, Q::Minor7, bass);
            // The suffix is filled in even when the root is out of range and the symbol cannot
            // name it.
            EXPECT_EQ (reading.suffix, "m7");
            EXPECT_EQ (reading.symbol, ChordNamer::chordSymbol (root, "m7", bass, 0, 0));
        }
    }
}

TEST (ChordNamerSymbols, ReadingSymbolKeepsTheStoredTextForEnglishInC)
{
    ChordReading reading;
    reading.root = 6;
    reading.quality = Q::Minor7;
    reading.bass = 61;
    reading.suffix = "m7";
    // A text that could not result from building the symbol, so the checks can tell a stored value
    // from a rebuilt one.
    reading.symbol = "stored";

    EXPECT_EQ (ChordNamer::readingSymbol (reading, 0, 0), "stored");
    // Any other key or notation rebuilds the symbol from root, suffix and bass. The MIDI bass 61
    // is first reduced to pitch class 1, giving C# here and Reb in notation 2.
    EXPECT_EQ (ChordNamer::readingSymbol (reading, 0, 6), "F#m7/C#");
    EXPECT_EQ (ChordNamer::readingSymbol (reading, 2, 0), "Solbm7/Reb");

    reading.bass = -1;
    EXPECT_EQ (ChordNamer::readingSymbol (reading, 0, 6), "F#m7");

    // Without a known quality there is nothing to respell, so the stored text comes back even for
    // another notation and key.
    reading.quality = Q::Unknown;
    EXPECT_EQ (ChordNamer::readingSymbol (reading, 2, 6), "stored");
}

TEST (ChordNamerSymbols, DegreeLabels)
{
    struct Case
    {
        int interval;
        Q quality;
        IntervalSet intervals;
        const char* expected;
    };

    // The label depends on the quality and on the other notes. Interval 2 is "2" in a sus2 chord
    // but "9" once a fourth or third is there, and 9 reads as bb7, 6 or 13. Intervals outside one
    // octave are wrapped first: -1 counts as 11 and 14 as 2.
    const Case cases[] = {
        {2, Q::Sus2, {0, 2, 7}, "2"},
        {2, Q::Sus4, {0, 2, 5, 7}, "9"},
        {2, Q::Major, {0, 2, 4, 7}, "9"},
        {5, Q::Sus4, {0, 5, 7}, "4"},
        {5, Q::Major, {0, 4, 5, 7}, "11"},
        {9, Q::Diminished7, {0, 3, 6, 9}, "bb7"},
        {9, Q::Major, {0, 4, 7, 9}, "6"},
        {9, Q::Dominant7, {0, 4, 7, 9, 10}, "13"},
        {-1, Q::Major7, {0, 4, 7, 11}, "7"},
        {14, Q::Major, {0, 2, 4, 7}, "9"},
        {3, Q::Dominant7, {0, 3, 4, 7, 10}, "#9"},
        {3, Q::Minor, {0, 3, 7}, "b3"},
        {6, Q::Diminished, {0, 3, 6}, "b5"},
        {6, Q::Dominant7, {0, 4, 6, 7, 10}, "#11"},
        {0, Q::Major, {0, 4, 7}, "1"},
        {10, Q::Dominant7, {0, 4, 7, 10}, "b7"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.interval) + " -> " + c.expected);
        EXPECT_EQ (ChordNamer::degreeLabel (c.interval, c.quality, c.intervals), c.expected);
    }
}

TEST (ChordNamerSymbols, SpellingMapOverridesOnlyAlterableDegrees)
{
    // The entries for 0 and 4 must be ignored, since root and third have fixed labels; the "x"
    // would show up at once if they were used.
    const SpellingMap map{{0, "x"}, {4, "x"}, {1, "b2"}, {9, "6"}};
    EXPECT_EQ (ChordNamer::degreeLabel (0, Q::Dominant7, {0, 1, 4, 7, 9, 10}, &map), "1");
    EXPECT_EQ (ChordNamer::degreeLabel (4, Q::Dominant7, {0, 1, 4, 7, 9, 10}, &map), "3");
    EXPECT_EQ (ChordNamer::degreeLabel (1, Q::Dominant7, {0, 1, 4, 7, 9, 10}, &map), "b2");
    EXPECT_EQ (ChordNamer::degreeLabel (9, Q::Dominant7, {0, 1, 4, 7, 9, 10}, &map), "6");
    // With no map the given fallback is returned, and spellingIs answers false both for a null map
    // and for an interval the map lacks.
    EXPECT_EQ (ChordNamer::spellingOr (nullptr, 1, "b9"), "b9");
    EXPECT_TRUE (ChordNamer::spellingIs (&map, 9, "6"));
    EXPECT_FALSE (ChordNamer::spellingIs (&map, 2, "2"));
    EXPECT_FALSE (ChordNamer::spellingIs (nullptr, 9, "6"));
}

TEST (ChordNamerSymbols, DegreeAlternativesPutTheQualitysOwnLabelFirst)
{
    struct Case
    {
        int interval;
        Q quality;
        juce::StringArray expected;
    };

    // The first entry is the default label for that quality, and the rest are the other spellings
    // on offer. Intervals 0, 4, 7, 10 and 11 have a single name and give an empty list. The row
    // with 13 shows that the interval is wrapped to 1.
    const Case cases[] = {
        {3, Q::Dominant7, {"#9", "b3"}},
        {3, Q::Minor, {"b3", "#9"}},
        {6, Q::Diminished, {"b5", "#11"}},
        {6, Q::Major, {"#11", "b5"}},
        {9, Q::Major, {"6", "13"}},
        {9, Q::Dominant7, {"13", "6"}},
        {9, Q::Diminished7, {"bb7", "13", "6"}},
        {2, Q::Sus2, {"2", "9"}},
        {5, Q::Sus4, {"4", "11"}},
        {8, Q::Augmented, {"#5", "b13"}},
        {13, Q::Major, {"b9", "b2"}},
        {0, Q::Major, {}},
        {4, Q::Major, {}},
        {7, Q::Major, {}},
        {10, Q::Dominant7, {}},
        {11, Q::Major7, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.interval) + " under " + juce::String (chordQualityId (c.quality)));
        EXPECT_EQ (ChordNamer::degreeAlternatives (c.interval, c.quality), c.expected);
    }
}

TEST (ChordNamerSymbols, ExtensionSortKeys)
{
    // The key is the degree number with the lower-octave names moved up: b2 sorts as 9, 4 as 11
    // and 6 as 13, while altered fifths stay at 5. A label without a known degree, such as "x",
    // sorts last with 13.
    const std::pair<const char*, int> cases[] = {
        {"#5", 5}, {"b9", 9},     {"#9", 9},   {"b2", 9}, {"11", 11}, {"#11", 11}, {"4", 11},
        {"b5", 5}, {"add13", 13}, {"b13", 13}, {"6", 13}, {"", 13},   {"x", 13},
    };

    for (auto [label, key] : cases)
    {
        SCOPED_TRACE (label);
        EXPECT_EQ (ChordNamer::extensionSortKey (label), key);
    }

    // appendExtension stores the sort key beside the label but keeps the order of the calls: 11
    // stays ahead of 9, so sorting is a separate step.
    ChordNamer::ExtensionList list;
    ChordNamer::appendExtension (list, "#11");
    ChordNamer::appendExtension (list, "b9");
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0], std::make_pair (11, juce::String ("#11")));
    EXPECT_EQ (list[1], std::make_pair (9, juce::String ("b9")));
}
} // namespace

namespace
{
TEST (ChordNamerSymbols, SpellingMapMayBeGivenAsPointerReferenceOrNone)
{
    // Over a major triad, interval 9 already prints as 6 by default. Only (add6) proves that the
    // map was read, which is why each way of passing it is compared with that text.
    const SpellingMap map{{9, "6"}};
    const IntervalSet sixth{0, 4, 7, 9};
    EXPECT_EQ (ChordNamer::buildSuffix (ChordQuality::Major, sixth, nullptr), "6");
    EXPECT_EQ (ChordNamer::buildSuffix (ChordQuality::Major, sixth, &map), "(add6)");
    EXPECT_EQ (ChordNamer::buildSuffix (ChordQuality::Major, sixth, map), "(add6)");
    // The map here is a temporary, so the parameter has to accept one as well as a named object.
    EXPECT_EQ (ChordNamer::buildSuffix (ChordQuality::Major, sixth, SpellingMap{}), "6")
        << "an empty map gives what no map gives";
    EXPECT_EQ (ChordNamer::degreeLabel (9, ChordQuality::Dominant7, {0, 4, 7, 9, 10}, map), "6");
}
} // namespace
