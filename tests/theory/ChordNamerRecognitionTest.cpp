/*
 * Feeds MIDI note lists to ChordNamer::recognise and alternateReadings, then checks the single
 * steps behind a name: classifying an interval set, rejecting implausible readings, scoring,
 * finding an upper triad and filling in a reading. Note lists are absolute MIDI numbers, whereas
 * interval sets count semitones above a candidate root, so the same chord looks different in the
 * two kinds of table. Most tests walk a local case table under SCOPED_TRACE, which puts the
 * failing input in the message. Two tests generate their input instead: one enumerates voicings,
 * the other draws random notes.
 */
#include "theory/ChordNamer.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Q = ChordQuality;

// Keeps the readings' order, so comparing the result with an expected array checks rank and count
// as well as text.
juce::StringArray symbolsOf (const std::vector<ChordReading>& readings)
{
    juce::StringArray symbols;

    for (const auto& reading : readings)
        symbols.add (reading.symbol);

    return symbols;
}

TEST (ChordNamerRecognition, FewerThanTwoPitchClassesNameNoChord)
{
    // Every list collapses to at most one pitch class: 48 and 60 are both C, and 60, 60, 72 is one
    // C played three times. Counting notes instead of pitch classes would let the last two
    // through.
    const std::vector<int> cases[] = {{}, {60}, {48, 60}, {60, 60, 72}};

    for (const auto& notes : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (notes));
        const auto reading = ChordNamer::recognise (notes);
        EXPECT_FALSE (reading.namesChord());
        EXPECT_EQ (reading.quality, Q::Unknown);
        EXPECT_EQ (reading.root, -1);
        // The bass is -1 even for lists that do have a lowest note, so a reading without a chord
        // carries no bass at all.
        EXPECT_EQ (reading.bass, -1);
        EXPECT_TRUE (reading.symbol.isEmpty());
        EXPECT_TRUE (ChordNamer::alternateReadings (notes).empty());
    }
}

TEST (ChordNamerRecognition, RecognisedSymbolsAndAlternates)
{
    struct Case
    {
        std::vector<int> notes;
        const char* symbol;
        // Empty means the alternates are not checked for this row, not that none are expected.
        // Where the list is filled, its first entry repeats the main symbol.
        juce::StringArray alternates;
    };

    // The root need not be among the notes. For {60, 66}, C and G flat are the third and seventh
    // of Ab7, and equally the seventh and third of D7, so both appear as alternates over C. The
    // bass also decides between names for equal pitch classes: C E G A is C6 over C but Am7 over
    // A.
    const Case cases[] = {
        {{60, 64, 67}, "C", {"C"}},
        {{52, 55, 60}, "C/E", {}},
        {{55, 60, 64, 67}, "C/G", {}},
        {{60, 64, 67, 69}, "C6", {"C6", "Am7/C"}},
        {{57, 60, 64, 67}, "Am7", {"Am7", "C6/A"}},
        {{50, 60, 64, 67}, "C/D", {"C/D", "C(add9)/D", "D9sus4"}},
        {{53, 60, 64, 67}, "Fmaj9(omit 3)", {}},
        {{60, 64, 68, 71}, "E/C", {"E/C", "Cmaj7(#5)"}},
        {{60, 66}, "Ab7/C", {"Ab7/C", "D7/C"}},
        {{59, 65}, "G7/B", {}},
        {{60, 67}, "C5", {}},
        {{60, 64}, "C", {}},
        {{60, 63}, "Cm", {}},
        {{60, 62}, "Csus2", {}},
        {{60, 61}, "C(b9)(omit 3)", {}},
        {{48, 64, 67, 70, 74}, "C9", {"C9", "Gb7(#5,b9,#11)/C", "D9sus4(#5)/C"}},
        {{48, 64, 67, 74, 77}, "G13sus4/C", {"G13sus4/C", "Dm11/C", "Fmaj13(omit 3)/C"}},
        {{60, 62, 67, 70}, "Gm(add11)/C", {}},
        {{60, 63, 66, 69}, "Cdim7", {"Cdim7", "Ebdim7/C", "Gbdim7/C"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.notes) + " -> " + c.symbol);
        const auto reading = ChordNamer::recognise (c.notes);
        EXPECT_EQ (reading.symbol, c.symbol);
        EXPECT_TRUE (reading.namesChord());

        // Skips the rows whose alternates were left open; without this test they would demand an
        // empty list.
        if (! c.alternates.isEmpty())
        {
            EXPECT_EQ (symbolsOf (ChordNamer::alternateReadings (c.notes)), c.alternates);
        }
    }
}

TEST (ChordNamerRecognition, MinorAndDiminishedTriadsOverTheirThirdAreNamedOverTheBass)
{
    // E flat G C is C minor over its third, not a sixth chord on E flat without its fifth.
    static const char* const names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

    struct Kind
    {
        Q quality;
        int fifth;
        const char* suffix;
        const char* sixthSuffix; // the same notes read as a sixth chord on the bass
    };

    // The fifth is in semitones above the root: 7 for the minor triad, 6 for the diminished one.
    // With root C the third is E flat, so the expected names are Cm/Eb with Eb6 as alternate, and
    // Cdim/Eb with Ebm6.
    const Kind kinds[] = {{Q::Minor, 7, "m", "6"}, {Q::Diminished, 6, "dim", "m6"}};
    int voicingsChecked = 0;

    for (int root = 0; root < 12; ++root)
    {
        for (const auto& kind : kinds)
        {
            // The wrap keeps the result usable as an index into names: root 10 gives 13, which
            // becomes 1, D flat.
            const auto third = pitchClassOf (root + 3);
            const auto fifth = pitchClassOf (root + kind.fifth);
            const auto symbol = juce::String (names[root]) + kind.suffix + "/" + names[third];
            const auto sixthChord = juce::String (names[third]) + kind.sixthSuffix;

            // Since 36 and 48 are multiples of 12, adding the third's pitch class gives that pitch
            // in two registers. The lambda then returns the first matching note above the bass,
            // plus whole octaves. For bass 39 and pitch class 0 it computes 39 + 1 + 8 = 48,
            // because -40 wraps to 8; this needs pitchClassOf to wrap negative values into 0 to
            // 11.
            for (const auto bass : {36 + third, 48 + third})
            {
                // Every voicing over this bass within two octaves: any doublings of the bass,
                // at least one root and at least one fifth.
                const auto above = [bass] (int pitchClass, int octave)
                { return bass + 1 + pitchClassOf (pitchClass - bass - 1) + 12 * octave; };

                // Each counter is a two-bit mask, one bit per octave above the bass. Doublings
                // start at 0 because the bass already sounds the third; roots and fifths start at
                // 1 so that neither can be missing. A value of 3 puts the note in both octaves.
                for (int doublings = 0; doublings < 4; ++doublings)
                    for (int roots = 1; roots < 4; ++roots)
                        for (int fifths = 1; fifths < 4; ++fifths)
                        {
                            // The bass goes in first and everything added later lies at least one
                            // semitone higher, so it stays the lowest note in every voicing.
                            std::vector<int> notes{bass};

                            for (int octave = 0; octave < 2; ++octave)
                            {
                                if ((doublings >> octave) & 1)
                                    notes.push_back (bass + 12 * (octave + 1));
                                if ((roots >> octave) & 1)
                                    notes.push_back (above (root, octave));
                                if ((fifths >> octave) & 1)
                                    notes.push_back (above (fifth, octave));
                            }

                            SCOPED_TRACE (::testing::PrintToString (notes) + " -> " + symbol.toStdString());
                            const auto reading = ChordNamer::recognise (notes);
                            EXPECT_EQ (reading.symbol, symbol);
                            EXPECT_EQ (reading.root, root);
                            EXPECT_EQ (reading.quality, kind.quality);
                            // The extra parentheses are needed because the preprocessor would
                            // otherwise split the braced list at its commas into several macro
                            // arguments.
                            EXPECT_EQ (reading.intervals, (IntervalSet{0, 3, kind.fifth}));
                            EXPECT_EQ (reading.suffix, kind.suffix);
                            EXPECT_EQ (reading.bass, bass);

                            // An exact two-entry match: the slash chord must come first, the sixth
                            // chord second, and no third reading may slip in.
                            const auto alternates = symbolsOf (ChordNamer::alternateReadings (notes));
                            EXPECT_EQ (alternates, (juce::StringArray{symbol, sixthChord}))
                                << "the sixth chord stays on offer";
                            ++voicingsChecked;
                        }
            }
        }
    }

    // Guards against a loop bound that quietly skips work: 12 roots, 2 kinds, 2 basses and 4 * 3 *
    // 3 masks make 1728 voicings.
    EXPECT_EQ (voicingsChecked, 12 * 2 * 2 * 4 * 3 * 3);
}

TEST (ChordNamerRecognition, SixthChordsWithTheirFifthKeepTheBassAsRoot)
{
    struct Case
    {
        std::vector<int> notes;
        const char* symbol;
    };

    // The counterpart of the triads over their third. {63, 67, 70, 72} contains B flat, the fifth
    // of E flat, and stays Eb6; take that note out and the same bass gives Cm/Eb. The last row
    // groups hold ordinary triads and a C/E inversion, which must not be drawn into either rule.
    const Case cases[] = {
        {{63, 67, 70, 72}, "Eb6"}, {{63, 66, 70, 72}, "Ebm6"}, {{51, 63, 70, 72, 79}, "Eb6"},
        {{60, 64, 67, 69}, "C6"},  {{60, 63, 67, 69}, "Cm6"},  {{60, 64, 67, 69, 74}, "C6/9"},
        {{52, 55, 60}, "C/E"},     {{51, 55, 58}, "Eb"},       {{51, 54, 57}, "Ebdim"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.notes));
        EXPECT_EQ (ChordNamer::recognise (c.notes).symbol, c.symbol);
    }
}

TEST (ChordNamerRecognition, ReadingCarriesRootQualityIntervalsAndBassNote)
{
    const auto major = ChordNamer::recognise ({60, 64, 67});
    EXPECT_EQ (major.root, 0);
    EXPECT_EQ (major.quality, Q::Major);
    EXPECT_EQ (major.intervals, (IntervalSet{0, 4, 7}));
    EXPECT_EQ (major.bass, 60);
    EXPECT_EQ (major.suffix, "");
    EXPECT_TRUE (major.spelling.empty());

    // The input is deliberately out of order, with the lowest note in the middle, so taking the
    // first element as the bass would fail here.
    const auto slash = ChordNamer::recognise ({67, 52, 60});
    EXPECT_EQ (slash.root, 0);
    EXPECT_EQ (slash.bass, 52) << "the bass is the lowest MIDI note, not a pitch class";

    // B and F are read as G7 without its G. The root is 7 although no G sounds, and the interval
    // set still contains 0 for it, next to 4 for B and 10 for F.
    const auto dyad = ChordNamer::recognise ({59, 65});
    EXPECT_EQ (dyad.root, 7);
    EXPECT_EQ (dyad.quality, Q::Dominant7);
    EXPECT_EQ (dyad.intervals, (IntervalSet{0, 4, 10}));
}

TEST (ChordNamerRecognition, AlternatesShareTheBassNote)
{
    // C6/A is among these readings: its root is C, yet its bass must remain the played A, 57.
    for (const auto& reading : ChordNamer::alternateReadings ({57, 60, 64, 67}))
    {
        SCOPED_TRACE (reading.symbol);
        EXPECT_EQ (reading.bass, 57);
        EXPECT_TRUE (reading.namesChord());
    }
}

TEST (ChordNamerRecognition, NotesOutsideTheMidiRangeAreReducedNotRejected)
{
    // Wrapping by octaves turns -12, -8 and -5 into 0, 4 and 7, a C major triad. The bass keeps
    // its raw value, so a negative bass does not by itself mean that there is no chord; only
    // namesChord tells.
    const auto reading = ChordNamer::recognise ({-12, -8, -5});
    EXPECT_EQ (reading.symbol, "C");
    EXPECT_EQ (reading.bass, -12);
}

TEST (ChordNamerRecognition, ClassificationRules)
{
    struct Case
    {
        IntervalSet intervals;
        Q expected;
    };

    // A natural fifth outranks an altered one: {0, 4, 8} is augmented, but with 7 present the 8 is
    // just an added note and the chord stays major. The same holds for 6 next to 7 over a minor
    // third. A lone 2 makes a sus2, while 2 with a sixth or seventh does not. Sets that fit
    // nothing else, including the empty one, fall back to major.
    const Case cases[] = {
        {{}, Q::Major},
        {{0, 4, 7, 10}, Q::Dominant7},
        {{0, 4, 11}, Q::Major7},
        {{0, 4, 8}, Q::Augmented},
        {{0, 4, 7, 8}, Q::Major},
        {{0, 3, 7, 10}, Q::Minor7},
        {{0, 3, 6, 7}, Q::Minor},
        {{0, 3, 7, 11}, Q::MinorMajor7},
        {{0, 3, 6, 10}, Q::HalfDiminished7},
        {{0, 3, 6, 11}, Q::MinorMajor7},
        {{0, 3, 6}, Q::Diminished},
        {{0, 3, 6, 9}, Q::Diminished7},
        {{0, 5, 7, 11}, Q::Major7Sus4},
        {{0, 5, 10}, Q::Dominant7Sus4},
        {{0, 5, 7}, Q::Sus4},
        {{0, 2, 7}, Q::Sus2},
        {{0, 2, 9}, Q::Major},
        {{0, 2}, Q::Sus2},
        {{0, 2, 10}, Q::Dominant7},
        {{0, 2, 11}, Q::Major7},
        {{0, 10}, Q::Dominant7},
        {{0, 7, 11}, Q::Major7},
        {{0, 7}, Q::Power},
        {{0, 7, 9}, Q::Major},
        {{0, 1}, Q::Major},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.intervals));
        EXPECT_EQ (ChordNamer::classifyQuality (c.intervals), c.expected);
    }
}

TEST (ChordNamerRecognition, PlausibilityRejections)
{
    // Quality and intervals are passed separately, so a row can pair a set with a quality of its
    // choosing and does not depend on classifyQuality.
    struct Case
    {
        Q quality;
        IntervalSet intervals;
        bool plausible;
    };

    // Several rows come in pairs that differ by one note. {0, 10} is rejected, but adding 6
    // restores it, since the tritone makes up for the missing third. An eleventh over a major
    // third fails on a triad and passes once 10 is there.
    const Case cases[] = {
        {Q::Major, {0, 4, 7}, true},
        {Q::Major, {0, 4, 6}, false}, // lone flat fifth
        {Q::Diminished, {0, 3, 6}, true},
        {Q::Major, {0, 4, 7, 8}, false}, // sharp fifth without seventh
        {Q::Augmented, {0, 4, 8}, true},
        {Q::Major, {0, 1, 4, 7}, false},      // flat nine without seventh
        {Q::Minor7, {0, 1, 3, 7, 10}, false}, // flat nine over minor third
        {Q::Major7, {0, 2, 11}, false},       // bare major seventh
        {Q::Sus4, {0, 5, 6, 10}, false},      // fourth and flat fifth
        {Q::Dominant7, {0, 10}, false},       // no third, no tritone
        {Q::Dominant7, {0, 6, 10}, true},
        {Q::Major7, {0, 1, 4, 6, 7, 11}, false}, // major seventh with two alterations
        {Q::Major, {0, 4, 5, 7}, false},         // eleven over a major third
        {Q::Dominant7, {0, 4, 5, 7, 10}, true},
        {Q::Major, {0, 3, 4, 7}, false},      // sharp nine without b7
        {Q::Minor, {0, 3, 7, 8}, false},      // flat six over minor third
        {Q::Minor7, {0, 3, 7, 8, 10}, false}, // the same with a seventh, so only that rule applies
        {Q::Major, {0, 6, 8}, false},
        {Q::Dominant7, {0, 6, 8, 10}, false}, // flat fifth and sharp fifth with neither 5 nor 3
        {Q::Minor, {0, 3, 5, 7, 9}, false},   // six and eleven on a triad
        {Q::Sus2, {0, 2, 7}, true},
        {Q::Sus4, {0, 5, 7}, true},
        {Q::Major, {0, 2, 5}, false}, // neither sus shape
        {Q::Major, {}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (chordQualityId (c.quality)) + " " + ::testing::PrintToString (c.intervals));
        EXPECT_EQ (ChordNamer::isPlausibleReading (c.quality, c.intervals), c.plausible);
    }
}

TEST (ChordNamerRecognition, ScoresOfTheTiedRootsInGmAdd11OverC)
{
    // C D G Bb: G and Bb both score 11, D scores 14; G is closest above the bass.
    EXPECT_EQ (ChordNamer::scoreReading (Q::Minor, {0, 3, 5, 7}, 5), 11);
    // The last argument is the bass measured in semitones above the candidate root: C lies 5 above
    // G, 2 above B flat and 10 above D. The lowest score wins, so D drops out although it is
    // nearest to the bass; of the tied roots, G is 7 above C and B flat 10, which gives
    // Gm(add11)/C.
    EXPECT_EQ (ChordNamer::scoreReading (Q::Major, {0, 2, 4, 9}, 2), 11);
    EXPECT_EQ (ChordNamer::scoreReading (Q::Dominant7Sus4, {0, 5, 8, 10}, 10), 14);
    // The bass interval need not belong to the set: 1 here and 3 further down lie outside {0, 4,
    // 7}, and both calls total 9.
    EXPECT_EQ (ChordNamer::scoreReading (Q::Major, {0, 4, 7}, 1), 3 + 6);
    EXPECT_EQ (ChordNamer::scoreReading (Q::Augmented, {0, 4, 8}, 8), 3 + 3) << "the own altered fifth costs nothing";
    EXPECT_EQ (ChordNamer::scoreReading (Q::Diminished, {0, 3, 6}, 6), 3 + 3) << "a bass on the own flat fifth too";
    EXPECT_EQ (ChordNamer::scoreReading (Q::Major, {0, 4, 7}, 3), 6 + 3) << "a minor third under a major chord";
    EXPECT_EQ (ChordNamer::scoreReading (Q::Dominant7, {0, 4, 5, 7, 10}, 0), 10 + 5) << "eleven over 3 and b7: 7(11)";
    EXPECT_EQ (ChordNamer::scoreReading (Q::Dominant7, {0, 4, 7, 8, 10}, 8), 6 + 4 + 5) << "5 and #5, #5 in the bass";
    EXPECT_EQ (ChordNamer::scoreReading (Q::Minor7, {0, 3, 10}, 0), 5 + 2) << "a missing fifth";
}

TEST (ChordNamerRecognition, HelpersOfTheSteps)
{
    EXPECT_TRUE (ChordNamer::fitsTemplate (Q::Major, {0, 4, 7, 9}));
    EXPECT_FALSE (ChordNamer::fitsTemplate (Q::Dominant7, {0, 4, 7, 9, 10}));
    EXPECT_FALSE (ChordNamer::fitsTemplate (Q::Power, {0, 7})) << "no third";

    // The second argument is the bass pitch class, 2 for the D at 50. The notes above it are C E G
    // with C doubled at 72, so repeats do not count as a fourth pitch class. The root is returned
    // as a pitch class too.
    const auto triad = ChordNamer::findUpperTriad ({50, 60, 64, 67, 72}, 2);
    EXPECT_TRUE (triad.found);
    EXPECT_EQ (triad.root, 0);
    EXPECT_FALSE (triad.minor);

    const auto minor = ChordNamer::findUpperTriad ({50, 57, 60, 64}, 2);
    EXPECT_TRUE (minor.found);
    EXPECT_EQ (minor.root, 9);
    EXPECT_TRUE (minor.minor);

    EXPECT_FALSE (ChordNamer::findUpperTriad ({50, 64, 67, 72}, 2).found) << "E G C has its root on top";
    EXPECT_FALSE (ChordNamer::findUpperTriad ({50, 60, 64, 67, 71}, 2).found) << "four upper pitch classes";

    // The bass and spelling are filled in beforehand to show what setReading leaves untouched. It
    // receives the bass as pitch class 7 and uses it for the slash in the symbol, but reading.bass
    // stays at the MIDI note 55, so a caller must set that field itself.
    ChordReading reading;
    reading.bass = 55;
    reading.spelling[2] = "2";
    ChordNamer::setReading (reading, 0, {0, 4, 7}, Q::Major, 7);
    EXPECT_EQ (reading.symbol, "C/G");
    EXPECT_EQ (reading.bass, 55);
    EXPECT_EQ (reading.spelling.size(), 1u) << "setReading leaves the spelling alone";
}

TEST (ChordNamerRecognition, OrderAndDuplicatesNeverChangeTheResult)
{
    // The fixed seed makes a failing trial repeatable with the same standard library.
    std::mt19937 random (20240611);
    std::uniform_int_distribution<int> noteCount (1, 7), note (24, 100), extraCopies (0, 3);

    for (int trial = 0; trial < 1500; ++trial)
    {
        // At least one note is drawn, which also keeps the modulo below from dividing by zero. The
        // draw can repeat a note and is not sorted, so the reference call itself gets unordered
        // input.
        std::vector<int> notes ((size_t)noteCount (random));

        for (auto& n : notes)
            n = note (random);

        const auto reference = ChordNamer::recognise (notes);
        const auto referenceAlternates = ChordNamer::alternateReadings (notes);

        auto shuffled = notes;
        const auto copies = extraCopies (random);

        // Copies only notes already in the list, so neither the pitch classes nor the lowest note
        // can change. The modulo lets a single-note list be copied up to three times.
        for (int i = 0; i < copies; ++i)
            shuffled.push_back (notes[(size_t)i % notes.size()]);

        std::shuffle (shuffled.begin(), shuffled.end(), random);

        SCOPED_TRACE (::testing::PrintToString (notes) + " vs " + ::testing::PrintToString (shuffled));
        // Compares whole readings, not just symbols, and stops at the first mismatch instead of
        // reporting up to 1500 of them.
        ASSERT_EQ (ChordNamer::recognise (shuffled), reference);
        ASSERT_EQ (ChordNamer::alternateReadings (shuffled), referenceAlternates);
    }
}
} // namespace
