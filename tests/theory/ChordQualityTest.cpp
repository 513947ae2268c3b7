/*
 * Checks the fixed facts kept for each chord quality: its storage token, its template and altered
 * intervals, and the family flags used when naming. Ids outside the enum are cast in on purpose,
 * because lookups must answer them with a fallback rather than fail. The last part pins when a
 * reading counts as naming a chord.
 */
#include "theory/ChordQuality.h"
#include "theory/ChordNamer.h"
#include "theory/ChordReading.h"

#include <gtest/gtest.h>

namespace
{
using Q = ChordQuality;

TEST (ChordQuality, TokensRoundTripForEveryNamedQuality)
{
    // Unknown is left out because it cannot round-trip: its token is "maj", which reads back as
    // Major.
    for (int id = 0; id < 15; ++id)
    {
        SCOPED_TRACE (id);
        const auto quality = static_cast<Q> (id);
        EXPECT_EQ (chordQualityFromToken (chordQualityToken (quality)), quality);
    }
}

TEST (ChordQuality, TokenEdgeCases)
{
    EXPECT_EQ (chordQualityFromToken ("power"), Q::Power);
    EXPECT_EQ (chordQualityFromToken ("halfdim7"), Q::HalfDiminished7);
    // Unreadable text falls back to Major, not to Unknown, so a caller cannot tell a bad token
    // from a real major one.
    EXPECT_EQ (chordQualityFromToken (""), Q::Major);
    EXPECT_EQ (chordQualityFromToken ("nonsense"), Q::Major);
    EXPECT_EQ (chordQualityFromToken ("Maj7"), Q::Major) << "tokens compare case-sensitively";
    EXPECT_EQ (chordQualityToken (Q::Unknown), "maj");
    EXPECT_EQ (chordQualityToken (static_cast<Q> (42)), "maj");
    EXPECT_EQ (chordQualityToken (Q::MinorMajor7), "minmaj7");
}

TEST (ChordQuality, AttributesMatchTheTable)
{
    // Intervals are semitones above the root, and -1 means the quality has no seventh or no
    // altered fifth.
    struct Row
    {
        Q quality;
        int seventh, alteredFifth;
        bool major, minor, sus, minorPrefix;
    };

    // The families do not cover everything: sus chords and Power are neither major nor minor. The
    // minor prefix is narrower than the minor family, since Diminished and Diminished7 are in the
    // family but take no prefix.
    const Row rows[] = {
        {Q::Major, -1, -1, true, false, false, false},         {Q::Minor, -1, -1, false, true, false, true},
        {Q::Diminished, -1, 6, false, true, false, false},     {Q::Augmented, -1, 8, true, false, false, false},
        {Q::Dominant7, 10, -1, true, false, false, false},     {Q::Major7, 11, -1, true, false, false, false},
        {Q::Minor7, 10, -1, false, true, false, true},         {Q::MinorMajor7, 11, -1, false, true, false, true},
        {Q::Diminished7, 9, 6, false, true, false, false},     {Q::HalfDiminished7, 10, 6, false, true, false, true},
        {Q::Sus2, -1, -1, false, false, true, false},          {Q::Sus4, -1, -1, false, false, true, false},
        {Q::Dominant7Sus4, 10, -1, false, false, true, false}, {Q::Major7Sus4, 11, -1, false, false, true, false},
        {Q::Power, -1, -1, false, false, false, false},        {Q::Unknown, -1, -1, false, false, false, false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (chordQualityId (row.quality));
        EXPECT_EQ (ChordNamer::seventhInterval (row.quality), row.seventh);
        EXPECT_EQ (ChordNamer::alteredFifth (row.quality), row.alteredFifth);
        EXPECT_EQ (isMajorFamily (row.quality), row.major);
        EXPECT_EQ (isMinorFamily (row.quality), row.minor);
        EXPECT_EQ (isSusQuality (row.quality), row.sus);
        EXPECT_EQ (usesMinorPrefix (row.quality), row.minorPrefix);
    }
}

TEST (ChordQuality, TemplatesInTableOrder)
{
    EXPECT_EQ (ChordNamer::qualityTemplate (Q::HalfDiminished7), (std::vector<int>{0, 3, 6, 10}));
    EXPECT_EQ (ChordNamer::qualityTemplate (Q::Power), (std::vector<int>{0, 7}));
    // Unknown and ids on either side of the enum, such as -3 and 16, get the major triad.
    EXPECT_EQ (ChordNamer::qualityTemplate (Q::Unknown), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ (ChordNamer::qualityTemplate (static_cast<Q> (-3)), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ (ChordNamer::qualityTemplate (static_cast<Q> (16)), (std::vector<int>{0, 4, 7}));
}

TEST (ChordQuality, CountAlterationsCountsEachAlteredTension)
{
    EXPECT_EQ (ChordNamer::countAlterations (Q::Dominant7, {0, 4, 7, 10}), 0);
    // The four are 1, 3, 6 and 8. The 3 counts only because the major third 4 sounds too, and 10
    // is the chord's own seventh.
    EXPECT_EQ (ChordNamer::countAlterations (Q::Dominant7, {0, 1, 3, 4, 6, 8, 10}), 4);
    EXPECT_EQ (ChordNamer::countAlterations (Q::Augmented, {0, 4, 8}), 0) << "an augmented fifth is its own";
    EXPECT_EQ (ChordNamer::countAlterations (Q::HalfDiminished7, {0, 3, 6, 10}), 0);
    EXPECT_EQ (ChordNamer::countAlterations (Q::Minor, {0, 3, 7}), 0) << "a minor third alone is no sharp nine";
}

TEST (ChordReading, DefaultNamesNoChord)
{
    const ChordReading reading;
    EXPECT_FALSE (reading.namesChord());
    EXPECT_EQ (reading.root, -1);
    EXPECT_EQ (reading.bass, -1);
    EXPECT_EQ (reading.quality, Q::Unknown);
    EXPECT_TRUE (reading.intervals.empty());
    EXPECT_TRUE (reading.symbol.isEmpty());

    // Root 3 is a valid pitch class, yet the quality is still Unknown, so both are needed.
    ChordReading rootOnly;
    rootOnly.root = 3;
    EXPECT_FALSE (rootOnly.namesChord()) << "a root without a quality names nothing";
}
} // namespace
