#pragma once

#include "theory/IntervalSet.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

/** Interval above the root -> the degree label the user wants printed for it ("b2", "6", ...). */
using SpellingMap = std::map<int, juce::String>;

/** Bits 0..11: the pitch classes of a chord counted in semitones above its lowest note. */
using PitchClassMask = std::uint16_t;

/** Reduces any integer (MIDI note, interval, negative values too) to a pitch class 0..11. */
inline constexpr int pitchClassOf (int n) noexcept
{
    const auto remainder = n % 12; // negative for negative n
    return remainder < 0 ? remainder + 12 : remainder;
}

/** The pitch-class mask of the notes relative to their lowest note, in any order, duplicates
    allowed. 0 when fewer than two distinct pitch classes sound: there is no chord to look up. */
PitchClassMask pitchClassMaskFromNotes (const std::vector<int>& notes);

/** {0} together with every set bit of the mask counted above the root offset. */
IntervalSet intervalSetFromMask (PitchClassMask mask, int rootOffset);
