#pragma once

#include "theory/ChordNamer.h"

#include <string_view>

/** Bit-set form of interval sets that the namer works on internally: the recogniser tries
    every root of a chord, and sets of bits keep that free of allocation. */
namespace ChordTones
{
/** Number of set bits; spelled out because the default target has no popcount instruction and
    the library call it would otherwise make shows up in the recogniser's profile. */
inline constexpr int countBits (unsigned bits) noexcept
{
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    return (int)((((bits + (bits >> 4)) & 0x0f0f0f0fu) * 0x01010101u) >> 24);
}

struct Tones
{
    unsigned bits = 0; // members 0..11
    int outside = 0;   // members outside 0..11, which name nothing but still count as members

    bool has (int interval) const noexcept { return interval >= 0 && interval <= 11 && ((bits >> interval) & 1u) != 0; }
    int size() const noexcept { return countBits (bits) + outside; }
};

inline Tones tonesFromBits (unsigned bits) noexcept
{
    return {bits & 0xfffu, 0};
}

Tones tonesOf (const IntervalSet& intervals) noexcept;
unsigned templateBits (ChordQuality quality) noexcept;
std::vector<int> templateIntervals (ChordQuality quality);
int extensionSortKey (std::string_view utf8Label) noexcept;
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

/** Measures a suffix without writing it anywhere. */
struct SuffixLength
{
    size_t bytes = 0;

    void append (std::string_view utf8) noexcept { bytes += utf8.size(); }
};

/** Appends the suffix in UTF-8 to a ChordText, or measures it with a SuffixLength. */
template <typename Sink>
void writeSuffix (Sink& out, ChordQuality quality, Tones tones, ChordNamer::SuffixForm form,
                  const SpellingMap* spelling);
} // namespace ChordTones
