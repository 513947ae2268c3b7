#include "theory/PitchClassSet.h"

#include <algorithm>

PitchClassMask pitchClassMaskFromNotes (const std::vector<int>& notes)
{
    if (notes.empty())
        return 0;

    const auto lowestPitchClass = pitchClassOf (*std::min_element (notes.begin(), notes.end()));
    unsigned mask = 0;

    // Reducing each note first keeps far-apart integers from overflowing the difference.
    for (auto note : notes)
        mask |= 1u << pitchClassOf (pitchClassOf (note) - lowestPitchClass);

    // A single pitch class (one note, or octaves of it) is not a chord.
    if ((mask & (mask - 1)) == 0)
        return 0;

    return static_cast<PitchClassMask> (mask);
}

IntervalSet intervalSetFromMask (PitchClassMask mask, int rootOffset)
{
    const auto root = pitchClassOf (rootOffset);
    IntervalSet result{0};

    for (int i = 0; i < 12; ++i)
        if ((mask >> i) & 1)
            result.insert (pitchClassOf (i - root));

    return result;
}
