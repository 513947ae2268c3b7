#pragma once

#include "theory/KeyInfo.h"

#include <array>

/** A MIDI note written with a letter and an accidental in some key. */
struct SpelledNote
{
    int letter = 0;          // 0..6 = C, D, E, F, G, A, B
    int accidental = 0;      // -1 flat, 0 natural, +1 sharp
    int octave = 0;          // written octave, MIDI 60 = C4
    int shownAccidental = 0; // -2 when the key signature already gives it, else the sign to draw (0 natural)

    /** The staff position counted in letters. */
    int diatonicIndex() const noexcept { return octave * 7 + letter; }

    bool operator== (const SpelledNote&) const = default;
};

/** The accidental the key signature gives each letter C..B. */
std::array<int, 7> keySignatureAccidentals (int fifths);

/** Letter, accidental and octave of the note in the key: scale notes take their scale letter,
    other notes the sharp spelling in sharp keys (and for a minor key's raised leading note),
    the flat spelling otherwise. */
SpelledNote spellInKey (int midiNote, const KeyInfo& key);

/** Natural pitch class of each letter C..B. */
inline constexpr std::array<int, 7> naturalPitchClasses{0, 2, 4, 5, 7, 9, 11};
