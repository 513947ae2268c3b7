#pragma once

#include <juce_core/juce_core.h>

/** The sixteen chord qualities. The ids are stored in files through their tokens and compared
    numerically in places, so the numbering is fixed. Unknown marks a reading with no chord. */
enum class ChordQuality : int
{
    Major = 0,
    Minor = 1,
    Diminished = 2,
    Augmented = 3,
    Dominant7 = 4,
    Major7 = 5,
    Minor7 = 6,
    MinorMajor7 = 7,
    Diminished7 = 8,
    HalfDiminished7 = 9,
    Sus2 = 10,
    Sus4 = 11,
    Dominant7Sus4 = 12,
    Major7Sus4 = 13,
    Power = 14,
    Unknown = 15
};

inline constexpr int chordQualityId (ChordQuality quality) noexcept
{
    return static_cast<int> (quality);
}

/** The file token of a quality ("maj", "min", ...); Unknown and any id without a token give "maj". */
juce::String chordQualityToken (ChordQuality quality);

/** The quality whose token equals the text exactly (case-sensitive); anything else gives Major. */
ChordQuality chordQualityFromToken (const juce::String& token);

bool isMajorFamily (ChordQuality quality) noexcept;
bool isMinorFamily (ChordQuality quality) noexcept;
bool isSusQuality (ChordQuality quality) noexcept;

/** True for the qualities whose suffix starts with "m": Minor, Minor7, MinorMajor7, HalfDiminished7. */
bool usesMinorPrefix (ChordQuality quality) noexcept;

/** True for ids 0..9, the qualities that carry a third of their own. */
bool hasOwnThird (ChordQuality quality) noexcept;
