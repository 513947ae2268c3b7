#pragma once

#include "theory/ChordNamer.h"

#include <string>

/** Bit-set form of interval sets that the namer works on internally: the recogniser tries
    every root of a chord, and sets of bits keep that free of allocation. */
namespace ChordTones
{
struct Tones
{
    unsigned bits = 0; // members 0..11
    int outside = 0;   // members outside 0..11, which name nothing but still count as members

    bool has (int interval) const noexcept { return interval >= 0 && interval <= 11 && ((bits >> interval) & 1u) != 0; }
    int size() const noexcept { return __builtin_popcount (bits) + outside; }
};

inline Tones tonesFromBits (unsigned bits) noexcept
{
    return {bits & 0xfffu, 0};
}

Tones tonesOf (const IntervalSet& intervals) noexcept;
IntervalSet intervalSetOf (unsigned bits);
unsigned templateBits (ChordQuality quality) noexcept;
std::vector<int> templateIntervals (ChordQuality quality);
int extensionSortKey (const char* utf8Label) noexcept;
int countAlterations (ChordQuality quality, Tones tones) noexcept;

/** Every interval of the tones counted above the new root. */
inline unsigned rotateBits (unsigned bits, int root) noexcept
{
    bits &= 0xfffu;
    return root == 0 ? bits : ((bits >> root) | (bits << (12 - root))) & 0xfffu;
}

ChordQuality classify (Tones tones) noexcept;
bool isPlausible (ChordQuality quality, Tones tones) noexcept;
bool fitsTemplate (ChordQuality quality, Tones tones) noexcept;
int score (ChordQuality quality, Tones tones, int bassInterval);

/** Appends the suffix in UTF-8; its byte count is its length in characters when no spelling
    map is given, since every built-in label is ASCII. */
void appendSuffix (std::string& out, ChordQuality quality, Tones tones, ChordNamer::SuffixForm form,
                   const SpellingMap* spelling);
} // namespace ChordTones
