/*
 * Maps chord qualities to file tokens and back through one table, and sorts them into families by
 * comparing ids. Both directions fall back to major, so Unknown, which has no entry, comes back as
 * Major after a round trip. The family tests rely on the fixed numbering of the enum.
 */
#include "theory/ChordQuality.h"

#include <array>
#include <utility>

namespace
{
constexpr std::array<std::pair<ChordQuality, const char*>, 15> qualityTokens{{
    {ChordQuality::Major, "maj"},
    {ChordQuality::Minor, "min"},
    {ChordQuality::Diminished, "dim"},
    {ChordQuality::Augmented, "aug"},
    {ChordQuality::Dominant7, "dom7"},
    {ChordQuality::Major7, "maj7"},
    {ChordQuality::Minor7, "min7"},
    {ChordQuality::MinorMajor7, "minmaj7"},
    {ChordQuality::Diminished7, "dim7"},
    {ChordQuality::HalfDiminished7, "halfdim7"},
    {ChordQuality::Sus2, "sus2"},
    {ChordQuality::Sus4, "sus4"},
    {ChordQuality::Dominant7Sus4, "dom7sus4"},
    {ChordQuality::Major7Sus4, "maj7sus4"},
    {ChordQuality::Power, "power"},
}};
} // namespace

juce::String chordQualityToken (ChordQuality quality)
{
    for (const auto& [id, token] : qualityTokens)
        if (id == quality)
            return token;

    return "maj";
}

ChordQuality chordQualityFromToken (const juce::String& token)
{
    auto result = ChordQuality::Major;

    for (const auto& [id, text] : qualityTokens)
        if (token == text)
            result = id;

    return result;
}

// Ids 0, 3, 4 and 5 carry the major third; together with isMinorFamily this splits 0 to 9, so sus,
// power and Unknown belong to neither.
bool isMajorFamily (ChordQuality quality) noexcept
{
    const auto id = chordQualityId (quality);
    return id == 0 || id == 3 || id == 4 || id == 5;
}

bool isMinorFamily (ChordQuality quality) noexcept
{
    const auto id = chordQualityId (quality);
    return id == 1 || id == 2 || (id >= 6 && id <= 9);
}

bool isSusQuality (ChordQuality quality) noexcept
{
    const auto id = chordQualityId (quality);
    return id >= 10 && id <= 13;
}

// Diminished (2) and Diminished7 (8) are left out because their suffix starts with "dim".
bool usesMinorPrefix (ChordQuality quality) noexcept
{
    const auto id = chordQualityId (quality);
    return id == 1 || id == 6 || id == 7 || id == 9;
}

bool hasOwnThird (ChordQuality quality) noexcept
{
    const auto id = chordQualityId (quality);
    return id >= 0 && id <= 9;
}
