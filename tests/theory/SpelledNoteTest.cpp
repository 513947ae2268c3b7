#include "theory/SpelledNote.h"
#include "theory/KeyInfo.h"

#include <gtest/gtest.h>

namespace
{
constexpr int C = 0, D = 1, E = 2, F = 3, G = 4, A = 5, B = 6;

TEST (KeyInfo, ListHoldsTwelveMajorThenTwelveMinorKeys)
{
    const auto& keys = keyList();
    ASSERT_EQ (keys.size(), 24u);

    const int fifths[] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5, -3, 4, -1, 6, 1, -4, 3, -2, 5, 0, -5, 2};

    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (keys[(size_t)i].tonic, i % 12);
        EXPECT_EQ (keys[(size_t)i].minor, i >= 12 ? 1 : 0);
        EXPECT_EQ (keys[(size_t)i].fifths, fifths[i]);
        EXPECT_EQ (keys[(size_t)i].name.endsWith ("m"), i >= 12);
    }

    EXPECT_EQ (keys[6].name, "F#");
    EXPECT_EQ (keys[22].name, "Bbm");
    EXPECT_EQ (&keyList(), &keys) << "built once";
}

TEST (SpelledNote, KeySignatureAccidentals)
{
    using Sig = std::array<int, 7>;
    EXPECT_EQ (keySignatureAccidentals (0), (Sig{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ (keySignatureAccidentals (2), (Sig{1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ (keySignatureAccidentals (-3), (Sig{0, 0, -1, 0, 0, -1, -1}));
    EXPECT_EQ (keySignatureAccidentals (9), keySignatureAccidentals (7));
    EXPECT_EQ (keySignatureAccidentals (-8), keySignatureAccidentals (-7));
    EXPECT_EQ (keySignatureAccidentals (7), (Sig{1, 1, 1, 1, 1, 1, 1}));
}

TEST (SpelledNote, SpellsInTheKey)
{
    struct Case
    {
        int note, keyIndex;
        SpelledNote expected;
    };

    const Case cases[] = {
        {60, 0, {C, 0, 4, -2}},   {61, 0, {D, -1, 4, -1}},
        {61, 2, {C, 1, 4, -2}}, // D major: C sharp from the signature
        {61, 14, {C, 1, 4, 1}}, // D minor: raised leading note
        {63, 0, {E, -1, 4, -1}},  {66, 0, {G, -1, 4, -1}},
        {70, 14, {B, -1, 4, -2}},                          // D minor: B flat from the signature
        {71, 14, {B, 0, 4, 0}},                            // D minor: B natural needs a sign
        {66, 19, {F, 1, 4, 1}},                            // G minor: F sharp
        {68, 21, {G, 1, 4, 1}},                            // A minor: G sharp
        {70, 21, {B, -1, 4, -1}}, {65, 6, {E, 1, 4, -2}},  // F sharp major: E sharp
        {68, 0, {A, -1, 4, -1}},  {70, 0, {B, -1, 4, -1}}, // C major: the other black keys flat
        {63, 14, {E, -1, 4, -1}}, {66, 14, {G, -1, 4, -1}},
        {68, 14, {A, -1, 4, -1}}, // D minor: only the leading note is sharp
        {61, 21, {D, -1, 4, -1}}, {63, 21, {E, -1, 4, -1}},
        {66, 21, {G, -1, 4, -1}}, // A minor: flats beside the G sharp
        {-1, 0, {B, 0, -2, -2}},  // below note 0 the octave keeps counting down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " in key " + juce::String (c.keyIndex));
        EXPECT_EQ (spellInKey (c.note, keyList()[(size_t)c.keyIndex]), c.expected);
    }
}

TEST (SpelledNote, EnharmonicLettersMoveTheOctave)
{
    const KeyInfo cSharpMajor{"C#", 1, 0, 7};
    const KeyInfo gFlatMajor{"Gb", 6, 0, -6};

    EXPECT_EQ (spellInKey (60, cSharpMajor), (SpelledNote{B, 1, 3, -2}));
    EXPECT_EQ (spellInKey (71, gFlatMajor), (SpelledNote{C, -1, 5, -2}));
}

TEST (SpelledNote, DiatonicIndexCountsLetters)
{
    EXPECT_EQ (spellInKey (60, keyList()[0]).diatonicIndex(), 28);
    EXPECT_EQ (spellInKey (59, keyList()[0]).diatonicIndex(), 27);
}
} // namespace
