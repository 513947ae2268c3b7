#pragma once

#include "theory/ChordQuality.h"
#include "theory/ChordText.h"
#include "theory/PitchClassSet.h"

/** One recognised chord. The symbol is stored in English and spelled as in C major; widgets
    re-spell it for their naming style and key with ChordNamer::readingSymbol. Holds nothing on
    the heap unless a user's spelling gives it one, so readings are made and copied freely. */
struct ChordReading
{
    int root = -1; // pitch class 0..11, -1 none
    ChordQuality quality = ChordQuality::Unknown;
    int bass = -1;         // MIDI note of the lowest sounding note, -1 none
    IntervalSet intervals; // above the root, holds 0 for a recognised chord
    ChordText symbol;      // such as "Cm7/G"
    ChordText suffix;      // such as "m7(b9)"
    SpellingMap spelling;  // degree-label overrides from a user definition

    /** The one test every consumer uses for "this reading names a chord". */
    bool namesChord() const noexcept { return root >= 0 && quality != ChordQuality::Unknown; }

    bool operator== (const ChordReading&) const = default;
};
