#include "theory/ChordTones.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::array<std::array<int, 4>, 16> templates{{
    {0, 4, 7, -1},  // Major
    {0, 3, 7, -1},  // Minor
    {0, 3, 6, -1},  // Diminished
    {0, 4, 8, -1},  // Augmented
    {0, 4, 7, 10},  // Dominant7
    {0, 4, 7, 11},  // Major7
    {0, 3, 7, 10},  // Minor7
    {0, 3, 7, 11},  // MinorMajor7
    {0, 3, 6, 9},   // Diminished7
    {0, 3, 6, 10},  // HalfDiminished7
    {0, 2, 7, -1},  // Sus2
    {0, 5, 7, -1},  // Sus4
    {0, 5, 7, 10},  // Dominant7Sus4
    {0, 5, 7, 11},  // Major7Sus4
    {0, 7, -1, -1}, // Power
    {0, 4, 7, -1},  // Unknown
}};

bool isMinorEleventhQuality (ChordQuality q) noexcept
{
    return q == ChordQuality::Minor7 || q == ChordQuality::MinorMajor7 || q == ChordQuality::HalfDiminished7;
}

enum class SeventhKind
{
    none,
    minor,
    major,
    diminished
};

SeventhKind seventhKindOf (ChordQuality q) noexcept
{
    switch (chordQualityId (q))
    {
        case chordQualityId (ChordQuality::Major7):
        case chordQualityId (ChordQuality::MinorMajor7):
        case chordQualityId (ChordQuality::Major7Sus4):
            return SeventhKind::major;
        case chordQualityId (ChordQuality::Dominant7):
        case chordQualityId (ChordQuality::Minor7):
        case chordQualityId (ChordQuality::HalfDiminished7):
        case chordQualityId (ChordQuality::Dominant7Sus4):
            return SeventhKind::minor;
        case chordQualityId (ChordQuality::Diminished7):
            return SeventhKind::diminished;
        default:
            return SeventhKind::none;
    }
}

/** Label lookups for the suffix grammar, in UTF-8 so that the score can measure the suffix
    without building a juce::String. */
struct Speller
{
    const SpellingMap* map;

    std::string operator() (int interval, const char* defaultText) const
    {
        if (map != nullptr)
            if (auto it = map->find (interval); it != map->end())
                return it->second.toStdString();

        return defaultText;
    }

    bool is (int interval, const char* text) const
    {
        if (map == nullptr)
            return false;

        auto it = map->find (interval);
        return it != map->end() && it->second == text;
    }
};

int sortKeyOfLabel (const char* label) noexcept
{
    while (*label != 0 && ! (*label >= '0' && *label <= '9'))
        ++label;

    int number = 0;

    while (*label >= '0' && *label <= '9')
    {
        number = number * 10 + (*label - '0');

        if (number > 1000)
            break;

        ++label;
    }

    switch (number)
    {
        case 2:
        case 9:
            return 9;
        case 4:
        case 11:
            return 11;
        case 5:
            return 5;
        default:
            return 13;
    }
}

void appendJoined (std::string& out, const char* open, const std::vector<std::string>& items)
{
    if (items.empty())
        return;

    out += open;

    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            out += ',';

        out += items[i];
    }

    out += ')';
}

} // namespace

//==============================================================================
namespace ChordTones
{
Tones tonesOf (const IntervalSet& intervals) noexcept
{
    Tones tones;

    for (auto interval : intervals)
    {
        if (interval >= 0 && interval <= 11)
            tones.bits |= 1u << interval;
        else
            ++tones.outside;
    }

    return tones;
}

IntervalSet intervalSetOf (unsigned bits)
{
    IntervalSet result;

    for (int i = 0; i < 12; ++i)
        if ((bits >> i) & 1u)
            result.insert (result.end(), i);

    return result;
}

int extensionSortKey (const char* label) noexcept
{
    return sortKeyOfLabel (label);
}

unsigned templateBits (ChordQuality quality) noexcept
{
    const auto id = chordQualityId (quality);
    const auto& row = templates[(size_t)((id >= 0 && id <= 15) ? id : 0)];
    unsigned bits = 0;

    for (auto interval : row)
        if (interval >= 0)
            bits |= 1u << interval;

    return bits;
}

std::vector<int> templateIntervals (ChordQuality quality)
{
    const auto id = chordQualityId (quality);
    const auto& row = templates[(size_t)((id >= 0 && id <= 15) ? id : 0)];
    std::vector<int> result;

    for (auto interval : row)
        if (interval >= 0)
            result.push_back (interval);

    return result;
}

int countAlterations (ChordQuality quality, Tones tones) noexcept
{
    const auto a5 = ChordNamer::alteredFifth (quality);
    int count = 0;

    if (tones.has (8) && a5 != 8)
        ++count;

    if (tones.has (1))
        ++count;

    if (tones.has (3) && tones.has (4))
        ++count;

    if (tones.has (6) && a5 != 6)
        ++count;

    return count;
}

void appendSuffix (std::string& out, ChordQuality q, Tones tones, ChordNamer::SuffixForm form, const SpellingMap* map)
{
    if (q == ChordQuality::Unknown)
    {
        out += '?';
        return;
    }

    const Speller spelled{map};
    const auto has = [tones] (int k) { return tones.has (k); };
    const auto kind = seventhKindOf (q);
    const auto a5 = ChordNamer::alteredFifth (q);
    const auto id = chordQualityId (q);
    const bool full = form == ChordNamer::SuffixForm::full;

    bool nine = has (2) && q != ChordQuality::Sus2;
    bool eleven = has (5) && id <= 9;
    bool thirteen = has (9) && q != ChordQuality::Diminished7;

    if (spelled.is (2, "2"))
        nine = false;

    if (spelled.is (5, "4"))
        eleven = false;

    if (spelled.is (9, "6"))
        thirteen = false;

    if (full)
    {
        if (usesMinorPrefix (q))
            out += 'm';
        else if (q == ChordQuality::Diminished || q == ChordQuality::Diminished7)
            out += "dim";
        else if (q == ChordQuality::Augmented)
            out += "aug";
    }

    const bool powerOrSus = q == ChordQuality::Power || q == ChordQuality::Sus2 || q == ChordQuality::Sus4;

    switch (kind)
    {
        case SeventhKind::none:
            if (q == ChordQuality::Power)
                out += '5';
            else if (q == ChordQuality::Sus2)
                out += "sus2";
            else if (q == ChordQuality::Sus4)
                out += "sus4";
            else if (thirteen)
            {
                out += nine ? "6/9" : "6";
                nine = false;
                thirteen = false;
            }
            break;

        case SeventhKind::diminished:
            out += '7';
            break;

        case SeventhKind::minor:
        case SeventhKind::major:
        {
            const char* number = thirteen ? "13" : nine ? ((eleven && isMinorEleventhQuality (q)) ? "11" : "9") : "7";

            if (kind == SeventhKind::minor)
                out += number;
            else if (full && q == ChordQuality::MinorMajor7)
                out.append ("(maj").append (number).append (")");
            else
                out.append ("maj").append (number);

            const std::string n (number);

            if (n == "13")
                nine = eleven = thirteen = false;
            else if (n == "11")
                nine = eleven = false;
            else if (n == "9")
                nine = false;

            if (q == ChordQuality::HalfDiminished7 && full)
                out += spelled (6, "b5");

            if (q == ChordQuality::Dominant7Sus4 || q == ChordQuality::Major7Sus4)
                out += "sus4";
            break;
        }
    }

    std::vector<std::string> tensions;

    if (has (8) && a5 != 8)
        tensions.push_back (spelled (8, "#5"));

    if (has (1))
        tensions.push_back (spelled (1, "b9"));

    if (has (3) && has (4))
        tensions.push_back (spelled (3, "#9"));

    if (eleven && kind != SeventhKind::none)
        tensions.push_back (spelled (5, "11"));

    if (has (6) && a5 != 6)
        tensions.push_back (spelled (6, "#11"));

    if (powerOrSus && thirteen)
        tensions.push_back ("add" + spelled (9, "13"));

    std::stable_sort (tensions.begin(), tensions.end(),
                      [] (const std::string& a, const std::string& b)
                      { return sortKeyOfLabel (a.c_str()) < sortKeyOfLabel (b.c_str()); });

    std::vector<std::string> added;

    if (kind == SeventhKind::none)
    {
        if (nine)
            added.push_back (spelled (2, "9"));

        if (eleven)
            added.push_back (spelled (5, "11"));
    }

    if (map != nullptr)
    {
        if (has (2) && ! nine && q != ChordQuality::Sus2 && spelled.is (2, "2"))
            added.emplace_back ("2");

        if (has (5) && ! eleven && ! isSusQuality (q) && spelled.is (5, "4"))
            added.emplace_back ("4");

        if (has (9) && ! thirteen && q != ChordQuality::Diminished7 && spelled.is (9, "6"))
            added.emplace_back ("6");
    }

    appendJoined (out, "(add", added);
    appendJoined (out, "(", tensions);

    if (hasOwnThird (q) && ! has (3) && ! has (4) && q != ChordQuality::Dominant7)
        out += "(omit 3)";
}
} // namespace ChordTones
