/*
 * Checks the chord definition record and the list functions around it: making one from a chord
 * reading, normalising it, turning it into text, merging it into a list and taking it through XML.
 * Mask, root and voicing count semitones from the lowest note, while the intervals count from the
 * root, so one definition fits every transposition. The list functions work by mask: saving a
 * definition switches it on and the others of the same mask off. Each case builds its own data, so
 * their order does not matter.
 */
#include "theory/ChordDefinition.h"
#include "theory/ChordNamer.h"

#include <gtest/gtest.h>

namespace
{
using Q = ChordQuality;

// Sets bit i for each index i, so {0, 4, 7} gives 1 + 16 + 128 = 145, the mask the XML cases write
// as a number.
PitchClassMask bits (std::initializer_list<int> indices)
{
    unsigned mask = 0;

    for (auto i : indices)
        mask |= 1u << i;

    return static_cast<PitchClassMask> (mask);
}

// Accepts 32 lower-case hex digits with dashes at 8, 13, 18 and 23; capitals fail. The length is
// checked first so that the loop can index all 36 characters.
bool isDashedUuid (const juce::String& id)
{
    if (id.length() != 36)
        return false;

    for (int i = 0; i < 36; ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;

        if (dash ? id[i] != '-' : ! juce::String ("0123456789abcdef").containsChar (id[i]))
            return false;
    }

    return true;
}

// Leaves voicing, spelling and the flags at their defaults and does not normalise, so a case can
// pass values out of range, such as root 14.
ChordDefinition definition (PitchClassMask mask, int root, Q quality, IntervalSet intervals, juce::String id = {})
{
    ChordDefinition d;
    d.id = std::move (id);
    d.mask = mask;
    d.root = root;
    d.quality = quality;
    d.intervals = std::move (intervals);
    return d;
}

TEST (ChordDefinition, DefaultsMatchTheRecord)
{
    const ChordDefinition d;
    EXPECT_TRUE (d.id.isEmpty());
    // Mask 1 is bit 0 alone, the lowest note by itself.
    EXPECT_EQ (d.mask, 1);
    EXPECT_EQ (d.root, 0);
    EXPECT_EQ (d.quality, Q::Major);
    EXPECT_EQ (d.intervals, (IntervalSet{0}));
    EXPECT_TRUE (d.slash);
    EXPECT_TRUE (d.on);
    EXPECT_FALSE (d.session);
}

TEST (ChordDefinition, FromAnAlternateReading)
{
    const std::vector<int> notes{57, 60, 64, 67};
    // The recognised reading comes first, so index 1 is the first alternative to it.
    const auto alternates = ChordNamer::alternateReadings (notes);
    ASSERT_EQ (alternates.size(), 2u);
    ASSERT_EQ (alternates[1].symbol, "C6/A");

    const auto d = ChordDefinition::fromReading (alternates[1], notes);
    // Counted from the lowest note, 57, the others lie 3, 7 and 10 above. The root C is 3 above
    // it, and seen from C the bass A is interval 9.
    EXPECT_EQ (d.mask, bits ({0, 3, 7, 10}));
    EXPECT_EQ (d.root, 3);
    EXPECT_EQ (d.quality, Q::Major);
    EXPECT_EQ (d.intervals, (IntervalSet{0, 4, 7, 9}));
    EXPECT_TRUE (d.slash);
    EXPECT_EQ (d.voicing, (std::vector<int>{0, 3, 7, 10}));
    EXPECT_TRUE (d.spelling.empty());
    EXPECT_TRUE (d.on);
    EXPECT_FALSE (d.session);
    EXPECT_TRUE (isDashedUuid (d.id)) << d.id;
    // Each call makes a new id, even for the same reading and notes.
    EXPECT_NE (d.id, ChordDefinition::fromReading (alternates[1], notes).id);
    // The first argument is the pitch class of the bass: 9 + 3 wraps to 0, a C, and 2 + 3 gives 5,
    // an F.
    EXPECT_EQ (d.symbolFor (9, 0, 0), "C6/A");
    EXPECT_EQ (d.symbolFor (2, 0, 0), "F6/D") << "the same shape in another transposition";
}

// Without a named chord the lowest note serves as the root, the intervals equal the mask's own
// offsets, and no slash is shown.
TEST (ChordDefinition, FromAReadingThatNamesNoChord)
{
    const std::vector<int> notes{60, 61};
    const auto d = ChordDefinition::fromReading (ChordReading{}, notes);
    EXPECT_EQ (d.mask, bits ({0, 1}));
    EXPECT_EQ (d.root, 0);
    EXPECT_EQ (d.intervals, (IntervalSet{0, 1}));
    EXPECT_EQ (d.quality, Q::Major);
    EXPECT_FALSE (d.slash);
    EXPECT_EQ (d.voicing, (std::vector<int>{0, 1}));
}

// Mask 6 gains bit 0 and becomes 7, root 14 wraps to 2, and intervals 12, 16, 19 wrap to 0, 4, 7.
// The voicing is sorted and loses its duplicate and its negative entry; -2 is dropped, not wrapped
// to 10.
TEST (ChordDefinition, NormaliseBringsEveryFieldIntoRange)
{
    auto d = definition (6, 14, Q::Unknown, {12, 16, 19});
    d.voicing = {7, 0, 7, -2};
    // Interval 3 is not in the chord, so its label goes; 4 is, yet its label "3" is not kept
    // either.
    d.spelling = {{3, "#9"}, {4, "3"}};
    d.normalise();

    EXPECT_EQ (d.mask, 7);
    EXPECT_EQ (d.root, 2);
    EXPECT_EQ (d.intervals, (IntervalSet{0, 4, 7}));
    EXPECT_EQ (d.voicing, (std::vector<int>{0, 7}));
    EXPECT_EQ (d.quality, Q::Major);
    EXPECT_TRUE (d.spelling.empty());
}

TEST (ChordDefinition, NormaliseKeepsOnlyLabelsTheToneMayCarry)
{
    auto d = definition (bits ({0, 4, 7, 9}), 0, Q::Major, {0, 1, 4, 9});
    // Key 21 wraps to 9, so "6" and "13" compete for the same tone. "#9" is dropped because
    // interval 4 may not carry it.
    d.spelling = {{1, "b2"}, {9, "13"}, {21, "6"}, {4, "#9"}};
    d.normalise();
    EXPECT_EQ (d.spelling, (SpellingMap{{1, "b2"}, {9, "6"}})) << "the larger key 21 wins over 9";
}

TEST (ChordDefinition, TextsOfADefinition)
{
    auto sixth = definition (bits ({0, 3, 7, 10}), 3, Q::Major, {0, 4, 7, 9});
    // The first 6 names the chord, the one after the slash the bass: with the root 3 above the
    // bass, the bass is 12 - 3 = 9 above the root, the sixth.
    EXPECT_EQ (sixth.suffixText(), "6/6");
    sixth.slash = false;
    EXPECT_EQ (sixth.suffixText(), "6");
    EXPECT_EQ (sixth.symbolFor (9, 0, 0), "C6");

    const auto minor7 = definition (bits ({0, 3, 7, 10}), 0, Q::Minor7, {0, 3, 7, 10});
    EXPECT_EQ (minor7.degreesText(), juce::String (juce::CharPointer_UTF8 ("1 \xc2\xb7 b3 \xc2\xb7 5 \xc2\xb7 b7")));
    EXPECT_EQ (minor7.suffixText(), "m7") << "a bass on the root adds no slash";

    // The intervals equal those of the C6 above, but an explicit label on 9 turns the symbol into
    // an added sixth.
    auto spelled = definition (bits ({0, 4, 7, 9}), 0, Q::Major, {0, 4, 7, 9});
    spelled.spelling[9] = "6";
    EXPECT_EQ (spelled.symbolFor (0, 0, 0), "C(add6)");
}

TEST (ChordDefinition, VoicingAndPreviewNotes)
{
    auto d = definition (bits ({0, 4, 7}), 0, Q::Major, {0, 4, 7});
    // With no voicing stored, the intervals come from the mask; a stored one wins and may reach
    // past the octave, as 16 does.
    EXPECT_EQ (d.voicingIntervals(), (std::vector<int>{0, 4, 7}));
    d.voicing = {0, 7, 16};
    EXPECT_EQ (d.voicingIntervals(), (std::vector<int>{0, 7, 16}));

    // Preview notes start at 48, and even an empty mask yields that one note.
    EXPECT_EQ (notesFromMask (0), (std::vector<int>{48}));
    EXPECT_EQ (notesFromMask (bits ({0, 4, 7})), (std::vector<int>{48, 52, 55}));
    EXPECT_EQ (relativeVoicing ({}), (std::vector<int>{}));
    // Sorted, freed of the second 60 and counted from the lowest: 76 - 60 stays 16 and is not
    // folded into the octave.
    EXPECT_EQ (relativeVoicing ({67, 60, 64, 60, 76}), (std::vector<int>{0, 4, 7, 16}));
}

TEST (ChordDefinition, UpsertIntoAnEmptyListInsertsSwitchedOn)
{
    ChordDefinitionList list;
    auto d = definition (bits ({0, 4, 7}), 0, Q::Major, {0, 4, 7}, "a");
    // The definition comes in switched off; the insert turns it on regardless.
    d.on = false;
    upsertChordDefinition (list, d);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_TRUE (list[0].on);
    EXPECT_EQ (list[0].id, "a");
}

TEST (ChordDefinition, UpsertOfEqualContentKeepsTheOldIdAndSwitchesTheRestOff)
{
    const auto shape = bits ({0, 4, 7, 9});
    ChordDefinitionList list{definition (bits ({0, 4, 7}), 0, Q::Major, {0, 4, 7}, "other-mask"),
                             definition (shape, 0, Q::Major, {0, 4, 7, 9}, "old"),
                             definition (shape, 9, Q::Minor7, {0, 3, 7, 10}, "later")};

    // The match is on content, not on id, so "new" only switches "old" on again, and the list does
    // not grow.
    upsertChordDefinition (list, definition (shape, 0, Q::Major, {0, 4, 7, 9}, "new"));

    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[1].id, "old");
    EXPECT_TRUE (list[1].on);
    EXPECT_FALSE (list[2].on);
    EXPECT_TRUE (list[0].on) << "other masks are left alone";
}

TEST (ChordDefinition, UpsertOfANewShapeForAMaskInsertsItFirst)
{
    const auto shape = bits ({0, 4, 7, 9});
    ChordDefinitionList list{definition (shape, 0, Q::Major, {0, 4, 7, 9}, "old")};

    upsertChordDefinition (list, definition (shape, 9, Q::Minor7, {0, 3, 7, 10}, "new"));

    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].id, "new");
    EXPECT_TRUE (list[0].on);
    EXPECT_FALSE (list[1].on);
}

// A matching id with other content overwrites the entry where it stands and switches it back on.
TEST (ChordDefinition, UpsertBySameIdReplacesTheContent)
{
    const auto shape = bits ({0, 4, 7, 9});
    ChordDefinitionList list{definition (shape, 0, Q::Major, {0, 4, 7, 9}, "edited")};
    list[0].on = false;

    upsertChordDefinition (list, definition (shape, 9, Q::Minor7, {0, 3, 7, 10}, "edited"));

    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].quality, Q::Minor7);
    EXPECT_TRUE (list[0].on);
}

// Masks must be equal, not merely overlap: 7 contains both bits of 6 and still stays on.
TEST (ChordDefinition, DisableSwitchesOffEveryEntryOfTheMask)
{
    ChordDefinitionList list{definition (6, 0, Q::Major, {0}), definition (7, 0, Q::Major, {0}),
                             definition (6, 1, Q::Major, {0})};
    disableChordDefinitionsWithMask (list, 6);
    EXPECT_FALSE (list[0].on);
    EXPECT_TRUE (list[1].on);
    EXPECT_FALSE (list[2].on);
}

TEST (ChordDefinition, XmlRoundTripWritesEveryAttribute)
{
    auto d = definition (bits ({0, 3, 7, 10}), 3, Q::HalfDiminished7, {0, 3, 6, 10}, "id-1");
    d.voicing = {0, 3, 7, 10, 15};
    d.spelling = {{6, "#11"}, {3, "#9"}};
    d.slash = false;
    d.on = false;

    const auto element = writeChordDefinitions ({d});
    ASSERT_EQ (element->getTagName(), "ChordDefinitions");
    const auto* def = element->getChildByName ("Def");
    ASSERT_NE (def, nullptr);

    // The order of the attributes is checked too, and the count of 10 below must change together
    // with this list.
    const char* names[] = {"id",      "mask",     "root",  "quality", "intervals",
                           "voicing", "spelling", "slash", "on",      "session"};
    ASSERT_EQ (def->getNumAttributes(), 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (def->getAttributeName (i), names[i]);

    // Bits 0, 3, 7 and 10 add up to 1 + 8 + 128 + 1024.
    EXPECT_EQ (def->getStringAttribute ("mask"), "1161");
    EXPECT_EQ (def->getStringAttribute ("quality"), "halfdim7");
    EXPECT_EQ (def->getStringAttribute ("intervals"), "0,3,6,10");
    EXPECT_EQ (def->getStringAttribute ("spelling"), "3:#9,6:#11");
    EXPECT_EQ (def->getStringAttribute ("slash"), "0");

    const auto read = readChordDefinitions (*element);
    ASSERT_EQ (read.size(), 1u);
    // What is read back is in normalised form, so the original is normalised before the two are
    // compared.
    auto expected = d;
    expected.normalise();
    EXPECT_EQ (read[0], expected);
}

TEST (ChordDefinition, ReadingToleratesMalformedValues)
{
    const auto element = juce::parseXML (R"(<ChordDefinitions>
        <Def mask="145" root="16" quality="Maj7" intervals=" 0, 4 ,,7 ,x" voicing="7, 0" spelling="9:6,nonsense, 9 : 13 ,2:9"/>
        <Other mask="145"/>
        <def mask="145" id="lower-case tag"/>
        <Def mask="1" id="single"/>
        <Def mask="abc" id="garbage"/>
        <Def mask="145" session="1" on="1" id="session"/>
        <Def mask="145" slash="yes" on="t" id="truthy"/>
        <Def mask="65681" id="wide"/>
    </ChordDefinitions>)");
    ASSERT_NE (element, nullptr);

    const auto list = readChordDefinitions (*element);
    // Five of eight elements survive. The foreign tag is passed over, and masks that hold no more
    // than the lowest note, "1" and "abc", are dropped; the tag's case does not matter.
    ASSERT_EQ (list.size(), 5u);

    EXPECT_EQ (list[0].mask, 145);
    EXPECT_EQ (list[0].root, 4);
    EXPECT_EQ (list[0].quality, Q::Major) << "tokens compare case-sensitively";
    EXPECT_EQ (list[0].intervals, (IntervalSet{0, 4, 7}));
    EXPECT_EQ (list[0].voicing, (std::vector<int>{0, 7}));
    EXPECT_TRUE (list[0].spelling.empty()) << "9 is not one of the intervals";
    EXPECT_TRUE (list[0].slash);
    EXPECT_TRUE (list[0].on);
    EXPECT_TRUE (list[0].id.length() == 36) << "a missing id gets a new one";

    EXPECT_EQ (list[1].id, "lower-case tag");
    EXPECT_EQ (list[2].id, "session");
    // A session entry loads switched off although its attribute says on, and is written back that
    // way.
    EXPECT_FALSE (list[2].on);
    EXPECT_TRUE (list[2].session);
    EXPECT_EQ (list[3].id, "truthy");
    EXPECT_TRUE (list[3].on);
    // 65681 is 65536 + 145, so the low 16 bits leave 145.
    EXPECT_EQ (list[4].mask, 145) << "truncated to 16 bits";

    const auto written = writeChordDefinitions (list);
    EXPECT_EQ (written->getChildElement (2)->getStringAttribute ("on"), "0");
}

// Blanks around key and label are trimmed, and the later piece for key 9 replaces the earlier one.
TEST (ChordDefinition, SpellingPiecesReadTheLastEntryOfAKey)
{
    const auto element = juce::parseXML (
        R"(<ChordDefinitions><Def mask="529" intervals="0,4,7,9" spelling="9:13, 9 : 6 "/></ChordDefinitions>)");
    const auto list = readChordDefinitions (*element);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].spelling, (SpellingMap{{9, "6"}}));
}
} // namespace

TEST (ChordDefinition, NumbersBeyondAnIntAreSkippedOrKeepTheirDefault)
{
    // The first literal ends inside the second mask's value, which becomes a 1 followed by 400
    // fours.
    const auto element = juce::parseXML (R"(<ChordDefinitions>
        <Def mask="145" root="99999999999999999999999" intervals="0,4,44444444444444444444444444444,7"
             voicing="7,-99999999999999999999,0" spelling="99999999999999999999:x" id="huge"/>
        <Def mask="1)" + juce::String::repeatedString ("4", 400) + R"(" id="huge mask"/>
    </ChordDefinitions>)");
    ASSERT_NE (element, nullptr);

    const auto list = readChordDefinitions (*element);
    ASSERT_EQ (list.size(), 1u) << "a mask beyond an int reads as the lowest note alone";

    // A single value too large leaves the default root 0, while in a list only the oversized entry
    // is lost and its neighbours stay.
    EXPECT_EQ (list[0].root, 0);
    EXPECT_EQ (list[0].intervals, (IntervalSet{0, 4, 7}));
    EXPECT_EQ (list[0].voicing, (std::vector<int>{0, 7}));
    EXPECT_TRUE (list[0].spelling.empty());
}
