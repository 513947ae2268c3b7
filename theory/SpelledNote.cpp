/*
 * Chooses how a MIDI note is written in a key. The number of fifths becomes one accidental per
 * letter, and a note that matches a letter so altered takes that spelling; other notes come from a
 * chromatic table of sharps or flats. The written octave and the sign to draw are worked out last,
 * as both depend on the chosen letter.
 */
#include "theory/SpelledNote.h"

#include "theory/PitchClassSet.h"

#include <algorithm>

namespace
{
constexpr std::array<int, 7> sharpOrder{3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr std::array<int, 7> flatOrder{6, 2, 5, 1, 4, 0, 3};  // B E A D G C F

struct LetterAndAccidental
{
    int letter;
    int accidental;
};

constexpr std::array<LetterAndAccidental, 12> chromaticSharps{{
    {0, 0},
    {0, 1},
    {1, 0},
    {1, 1},
    {2, 0},
    {3, 0},
    {3, 1},
    {4, 0},
    {4, 1},
    {5, 0},
    {5, 1},
    {6, 0},
}};

constexpr std::array<LetterAndAccidental, 12> chromaticFlats{{
    {0, 0},
    {1, -1},
    {1, 0},
    {2, -1},
    {2, 0},
    {3, 0},
    {4, -1},
    {4, 0},
    {5, -1},
    {5, 0},
    {6, -1},
    {6, 0},
}};

int floorDiv12 (int n) noexcept
{
    // Taking off the remainder first makes the division exact, so it rounds down for negatives
    // too: -1 gives (-1 - 11) / 12 = -1, where plain division would give 0.
    return (n - pitchClassOf (n)) / 12;
}
} // namespace

std::array<int, 7> keySignatureAccidentals (int fifths)
{
    std::array<int, 7> result{};

    // The count stops at 7 because the order arrays have one entry per letter.
    if (fifths > 0)
        for (int i = 0; i < std::min (fifths, 7); ++i)
            result[(size_t)sharpOrder[(size_t)i]] = 1;
    else if (fifths < 0)
        for (int i = 0; i < std::min (-fifths, 7); ++i)
            result[(size_t)flatOrder[(size_t)i]] = -1;

    return result;
}

SpelledNote spellInKey (int midiNote, const KeyInfo& key)
{
    const auto signature = keySignatureAccidentals (key.fifths);
    const auto pitchClass = pitchClassOf (midiNote);

    SpelledNote note;
    bool found = false;

    for (int letter = 0; letter < 7 && ! found; ++letter)
    {
        const auto accidental = signature[(size_t)letter];

        // With one sharp, note 66 has pitch class 6 and matches letter 3, since 5 + 1 = 6. The
        // wrap is needed for C flat (-1) and B sharp (12).
        if (pitchClassOf (naturalPitchClasses[(size_t)letter] + accidental) == pitchClass)
        {
            note.letter = letter;
            note.accidental = accidental;
            found = true;
        }
    }

    if (! found)
    {
        // With tonic 9, minor and no sharps, pitch class 8 is spelled G sharp instead of A flat.
        const bool raisedLeadingNote = key.minor != 0 && pitchClass == pitchClassOf (key.tonic - 1);
        const auto& table = (key.fifths > 0 || raisedLeadingNote) ? chromaticSharps : chromaticFlats;
        note.letter = table[(size_t)pitchClass].letter;
        note.accidental = table[(size_t)pitchClass].accidental;
    }

    // C flat belongs to the octave above its sounding pitch, B sharp to the one below.
    note.octave = floorDiv12 (midiNote) - 1;

    // Note 71 as C flat moves from octave 4 to 5, and note 60 as B sharp from 4 to 3.
    if (note.letter == 0 && pitchClass == 11)
        note.octave += 1;
    else if (note.letter == 6 && pitchClass == 0)
        note.octave -= 1;

    // A natural that cancels the signature must be drawn: F with one sharp in the key has
    // accidental 0 against 1, so 0 is kept.
    note.shownAccidental = note.accidental == signature[(size_t)note.letter] ? -2 : note.accidental;
    return note;
}
