/*
 * Works on the intervals above a candidate root, held as a bit set. It derives a quality from
 * them, rejects unlikely readings, adds up a penalty score and writes the chord's suffix. The
 * suffix writer is a template over its sink: a ChordText receives the text, while a SuffixLength
 * yields the byte count that score uses, so both follow the same grammar. Intervals that do not
 * fit the bit set are carried as a separate count, which the subset and template tests check
 * first.
 */
#include "theory/ChordTones.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace
{
// Indexed by quality id, so the rows must stay in enum order; -1 pads the shorter chords.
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

// Sevenths whose number may rise to 11. Others keep the eleventh as a tension: 0, 2, 4, 5, 7, 10
// is "9(11)", but with a minor third it is "m11".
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

/** Label lookups for the suffix grammar. Labels are views of built-in literals or of the
    spelling map's own texts, so measuring or writing a suffix copies no string. */
struct Speller
{
    // Null means built-in labels throughout. Otherwise the map must outlive the labels taken from
    // it, since they are views of its texts.
    const SpellingMap* map;

    std::string_view operator() (int interval, const char* defaultText) const
    {
        if (map != nullptr)
            if (auto it = map->find (interval); it != map->end())
                return {it->second.toRawUTF8(), it->second.getNumBytesAsUTF8()};

        return defaultText;
    }

    // True only for a label the map sets itself; a built-in default never counts.
    bool is (int interval, const char* text) const
    {
        if (map == nullptr)
            return false;

        auto it = map->find (interval);
        return it != map->end() && it->second == text;
    }
};

// Sorts by the first run of digits: "#5" gives 5, "b9" gives 9. The close forms 2 and 4 sort with
// 9 and 11, and everything else, including a label without digits, gives 13.
int sortKeyOfLabel (std::string_view label) noexcept
{
    size_t i = 0;

    while (i < label.size() && ! (label[i] >= '0' && label[i] <= '9'))
        ++i;

    int number = 0;

    while (i < label.size() && label[i] >= '0' && label[i] <= '9')
    {
        number = number * 10 + (label[i] - '0');

        // Stops before a long run of digits can overflow the int; a number this large gets key 13
        // anyway.
        if (number > 1000)
            break;

        ++i;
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

/** A label of the suffix: a fixed prefix ("add" before an added thirteenth) and the tone's text.
    The prefix holds no digit, so the text alone decides where a tension sorts. Trivially
    constructible, so that the lists below cost nothing until a label is added. */
struct Label
{
    const char* prefixData;
    size_t prefixSize;
    const char* textData;
    size_t textSize;

    std::string_view prefix() const noexcept { return {prefixData, prefixSize}; }
    std::string_view text() const noexcept { return {textData, textSize}; }
};

template <size_t capacity>
struct LabelList
{
    std::array<Label, capacity> items; // only the first count are set
    size_t count = 0;

    // Stores views, not copies, so the characters must outlive the list. In a release build a
    // label beyond the capacity is dropped.
    void add (std::string_view text, std::string_view prefix = {})
    {
        jassert (count < capacity);

        if (count < capacity)
            items[count++] = {prefix.data(), prefix.size(), text.data(), text.size()};
    }

    /** Stable and in place: an insertion sort, since a list holds a handful of labels. */
    void sortByExtension() noexcept
    {
        for (size_t i = 1; i < count; ++i)
        {
            const auto moving = items[i];
            const auto key = sortKeyOfLabel (moving.text());
            auto j = i;

            // The strict comparison leaves equal keys in the order they were added, so "b9" stays
            // ahead of "#9".
            for (; j > 0 && sortKeyOfLabel (items[j - 1].text()) > key; --j)
                items[j] = items[j - 1];

            items[j] = moving;
        }
    }
};

// Writes nothing for an empty list, so no stray brackets appear. The caller's opening text
// includes the bracket: "(add" with 9 gives "(add9)".
template <typename Sink, size_t capacity>
void appendJoined (Sink& out, std::string_view open, const LabelList<capacity>& list)
{
    if (list.count == 0)
        return;

    out.append (open);

    for (size_t i = 0; i < list.count; ++i)
    {
        if (i > 0)
            out.append (",");

        out.append (list.items[i].prefix());
        out.append (list.items[i].text());
    }

    out.append (")");
}
} // namespace

//==============================================================================
namespace ChordTones
{
Tones tonesOf (const IntervalSet& intervals) noexcept
{
    return {intervals.getBits(), (int)intervals.countOutside()};
}

int extensionSortKey (std::string_view label) noexcept
{
    return sortKeyOfLabel (label);
}

// Sets one bit per template interval: Minor7 is 0, 3, 7, 10, or 1 + 8 + 128 + 1024 = 1161. An id
// outside 0 to 15 uses the Major row, and the padding is skipped because a shift by -1 is
// undefined.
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

// Counts sharp fifth, flat ninth, sharp ninth and flat fifth or sharp eleventh. An altered fifth
// that belongs to the quality itself is not counted.
int countAlterations (ChordQuality quality, Tones tones) noexcept
{
    const auto a5 = ChordNamer::alteredFifth (quality);
    int count = 0;

    if (tones.has (8) && a5 != 8)
        ++count;

    if (tones.has (1))
        ++count;

    // Interval 3 is a sharp ninth only beside a major third; alone it is the minor third.
    if (tones.has (3) && tones.has (4))
        ++count;

    if (tones.has (6) && a5 != 6)
        ++count;

    return count;
}

// Writes the parts in a fixed order: prefix, number or sus, added tones, tensions, then the
// missing third. The flags nine, eleven and thirteen mean "still to be written", and a step that
// covers a tone clears its flag so that it is not named twice. Dominant7 with 0, 2, 4, 6, 7, 10
// folds the ninth into "9" and leaves the 6, giving "9(#11)".
template <typename Sink>
void writeSuffix (Sink& out, ChordQuality q, Tones tones, ChordNamer::SuffixForm form, const SpellingMap* map)
{
    if (q == ChordQuality::Unknown)
    {
        out.append ("?");
        return;
    }

    const Speller spelled{map};
    const auto has = [tones] (int k) { return tones.has (k); };
    const auto kind = seventhKindOf (q);
    const auto a5 = ChordNamer::alteredFifth (q);
    const auto id = chordQualityId (q);
    const bool full = form == ChordNamer::SuffixForm::full;

    // A tone counts as an extension only where the quality does not own it: 2 belongs to Sus2, 5
    // to the sus fourths and 9 to Diminished7 as its seventh.
    bool nine = has (2) && q != ChordQuality::Sus2;
    bool eleven = has (5) && id <= 9;
    bool thirteen = has (9) && q != ChordQuality::Diminished7;

    // A tone the user spells as "2", "4" or "6" must not be folded into the number. Clearing its
    // flag here lets the map step below write it as an added tone, so 0, 2, 4, 7 becomes "(add2)"
    // instead of "(add9)".
    if (spelled.is (2, "2"))
        nine = false;

    if (spelled.is (5, "4"))
        eleven = false;

    if (spelled.is (9, "6"))
        thirteen = false;

    if (full)
    {
        if (usesMinorPrefix (q))
            out.append ("m");
        else if (q == ChordQuality::Diminished || q == ChordQuality::Diminished7)
            out.append ("dim");
        else if (q == ChordQuality::Augmented)
            out.append ("aug");
    }

    const bool powerOrSus = q == ChordQuality::Power || q == ChordQuality::Sus2 || q == ChordQuality::Sus4;

    switch (kind)
    {
        case SeventhKind::none:
            if (q == ChordQuality::Power)
                out.append ("5");
            else if (q == ChordQuality::Sus2)
                out.append ("sus2");
            else if (q == ChordQuality::Sus4)
                out.append ("sus4");
            else if (thirteen)
            {
                // The sixth, and the ninth with it, are spent here. Power and sus chords never
                // reach this branch, so their sixth stays set and is later written as "add13".
                out.append (nine ? "6/9" : "6");
                nine = false;
                thirteen = false;
            }
            break;

        case SeventhKind::diminished:
            out.append ("7");
            break;

        case SeventhKind::minor:
        case SeventhKind::major:
        {
            // The highest extension names the chord. Thirteen wins even without a ninth, but
            // eleven needs the ninth below it: 0, 3, 5, 7, 10 stays "m7(11)".
            const int number = thirteen ? 13 : nine ? ((eleven && isMinorEleventhQuality (q)) ? 11 : 9) : 7;
            const std::string_view numberText = number == 13 ? "13" : number == 11 ? "11" : number == 9 ? "9" : "7";

            if (kind == SeventhKind::minor)
            {
                out.append (numberText);
            }
            else if (full && q == ChordQuality::MinorMajor7)
            {
                // The brackets separate the prefix from the number, as in "m(maj7)"; without the
                // prefix it is plain "maj7".
                out.append ("(maj");
                out.append (numberText);
                out.append (")");
            }
            else
            {
                out.append ("maj");
                out.append (numberText);
            }

            // A 13 also swallows the ninth and eleventh. After a 9, a remaining eleventh goes to
            // the tensions.
            if (number == 13)
                nine = eleven = thirteen = false;
            else if (number == 11)
                nine = eleven = false;
            else if (number == 9)
                nine = false;

            if (q == ChordQuality::HalfDiminished7 && full)
                out.append (spelled (6, "b5"));

            // The sus follows the number, so an added ninth gives "9sus4".
            if (q == ChordQuality::Dominant7Sus4 || q == ChordQuality::Major7Sus4)
                out.append ("sus4");
            break;
        }
    }

    // At most six tensions and three added tones exist, so fixed arrays keep the recogniser's
    // scoring free of allocation.
    LabelList<6> tensions;

    // With the built-in labels the tensions are added in sorted order already. Sorting matters for
    // user labels: if 8 is spelled "b13", it has to move behind "b9".
    if (has (8) && a5 != 8)
        tensions.add (spelled (8, "#5"));

    if (has (1))
        tensions.add (spelled (1, "b9"));

    if (has (3) && has (4))
        tensions.add (spelled (3, "#9"));

    // Without a seventh the eleventh is an added tone instead, and is collected below.
    if (eleven && kind != SeventhKind::none)
        tensions.add (spelled (5, "11"));

    if (has (6) && a5 != 6)
        tensions.add (spelled (6, "#11"));

    if (powerOrSus && thirteen)
        tensions.add (spelled (9, "13"), "add");

    // Only the written text depends on the order, not its length.
    if constexpr (! std::is_same_v<Sink, SuffixLength>)
        tensions.sortByExtension();

    LabelList<3> added;

    if (kind == SeventhKind::none)
    {
        if (nine)
            added.add (spelled (2, "9"));

        if (eleven)
            added.add (spelled (5, "11"));
    }

    if (map != nullptr)
    {
        // The cleared flag and the spelling test together ensure that interval 2 gives one label
        // at most, either "9" or "2"; the same holds for 5 and 9, so three slots suffice.
        if (has (2) && ! nine && q != ChordQuality::Sus2 && spelled.is (2, "2"))
            added.add ("2");

        if (has (5) && ! eleven && ! isSusQuality (q) && spelled.is (5, "4"))
            added.add ("4");

        if (has (9) && ! thirteen && q != ChordQuality::Diminished7 && spelled.is (9, "6"))
            added.add ("6");
    }

    appendJoined (out, "(add", added);
    appendJoined (out, "(", tensions);

    // Dominant7 is exempt, so 0, 7, 10 is simply "7" while 0, 7, 11 is "maj7(omit 3)".
    if (hasOwnThird (q) && ! has (3) && ! has (4) && q != ChordQuality::Dominant7)
        out.append ("(omit 3)");
}
// The template body lives in this source file, so other files can link only against the sinks
// instantiated here; a further sink needs its own line.
template void writeSuffix (ChordText&, ChordQuality, Tones, ChordNamer::SuffixForm, const SpellingMap*);
template void writeSuffix (SuffixLength&, ChordQuality, Tones, ChordNamer::SuffixForm, const SpellingMap*);
} // namespace ChordTones

//==============================================================================
namespace ChordTones
{
namespace
{
constexpr unsigned bitsOf (std::initializer_list<int> intervals)
{
    unsigned bits = 0;

    for (auto i : intervals)
        bits |= 1u << i;

    return bits;
}

// Masks for sus shapes: 0, 2, 7 gives 1 + 4 + 128 = 133 and 0, 5, 7 gives 1 + 32 + 128 = 161.
constexpr unsigned rootSecondFifth = bitsOf ({0, 2, 7});
constexpr unsigned rootFourthFifth = bitsOf ({0, 5, 7});

// Allows missing tones but no extra ones, so 0, 2 passes as part of 0, 2, 7.
bool isSubsetOf (Tones tones, unsigned allowed) noexcept
{
    return tones.outside == 0 && (tones.bits & ~allowed) == 0;
}
} // namespace

// The order of the tests is the rule: major third, minor third, fourth, then second, and within
// each the minor seventh before the major. A 3 beside a 4 is therefore read as a sharp ninth, so
// 0, 3, 4, 7, 10 is Dominant7.
ChordQuality classify (Tones t) noexcept
{
    const auto has = [t] (int k) { return t.has (k); };

    if (has (4))
    {
        if (has (10))
            return ChordQuality::Dominant7;
        if (has (11))
            return ChordQuality::Major7;
        // A perfect fifth rules out the augmented reading: 0, 4, 7, 8 stays Major and its 8
        // becomes a tension.
        if (has (8) && ! has (7))
            return ChordQuality::Augmented;
        return ChordQuality::Major;
    }

    if (has (3))
    {
        // The 6 is a diminished fifth only when no perfect fifth sounds; 0, 3, 6, 7, 10 is Minor7
        // with a "#11".
        if (! has (6) || has (7))
        {
            if (has (10))
                return ChordQuality::Minor7;
            return has (11) ? ChordQuality::MinorMajor7 : ChordQuality::Minor;
        }

        if (has (10))
            return ChordQuality::HalfDiminished7;
        if (has (11))
            return ChordQuality::MinorMajor7;
        // Interval 9 counts as the diminished seventh only after 10 and 11 have been ruled out.
        return has (9) ? ChordQuality::Diminished7 : ChordQuality::Diminished;
    }

    if (has (5))
    {
        if (has (11))
            return ChordQuality::Major7Sus4;
        return has (10) ? ChordQuality::Dominant7Sus4 : ChordQuality::Sus4;
    }

    if (has (2))
    {
        if (has (10))
            return ChordQuality::Dominant7;
        if (has (11))
            return ChordQuality::Major7;
        if (isSubsetOf (t, rootSecondFifth))
            return ChordQuality::Sus2;
        // A second with other tones and no seventh falls through to the power/major rule.
    }
    else
    {
        if (has (10))
            return ChordQuality::Dominant7;
        if (has (11))
            return ChordQuality::Major7;
    }

    // A bare 0, 7 is Power. Whatever is left, including an empty set, defaults to Major.
    return (has (7) && t.size() < 3) ? ChordQuality::Power : ChordQuality::Major;
}

bool isPlausible (ChordQuality q, Tones t) noexcept
{
    const auto has = [t] (int k) { return t.has (k); };
    const auto a5 = ChordNamer::alteredFifth (q);
    const bool third = has (3) || has (4);
    const bool seventh = has (10) || has (11);

    // One match is enough to reject. The rotation by six looks for two tones a tritone apart,
    // which a dominant without a third must have: 0, 7, 10 fails, but 0, 1, 7, 10 passes. The
    // final rule drops sets with neither third nor seventh unless they fit a sus shape, so 0, 7
    // passes and 0, 2, 5, 7 does not.
    const bool rejected = (has (6) && a5 != 6 && ! seventh && ! has (7))                // lone flat fifth
                          || (has (8) && a5 != 8 && ! seventh)                          // sharp fifth, no seventh
                          || (has (1) && ! seventh)                                     // flat nine, no seventh
                          || (has (1) && has (3) && ! has (4))                          // flat nine over minor third
                          || (has (11) && ! (has (3) || has (4) || has (5) || has (7))) // bare major seventh
                          || (has (5) && has (6) && a5 != 6)                            // fourth with flat fifth
                          || (q == ChordQuality::Dominant7 && ! third && (t.bits & rotateBits (t.bits, 6)) == 0) ||
                          (has (11) && countAlterations (q, t) > 1) ||
                          (has (5) && has (4) && ! has (10))              // eleven over major third
                          || (has (3) && has (4) && ! has (10))           // sharp nine, no b7
                          || (has (3) && ! has (4) && has (8) && a5 != 8) // flat six over minor third
                          || (has (6) && has (8) && ! has (7) && ! has (4)) ||
                          (! seventh && has (9) && has (5) && third) // six and eleven on a triad
                          || (! third && ! seventh && t.size() > 0 && ! isSubsetOf (t, rootSecondFifth) &&
                              ! isSubsetOf (t, rootFourthFifth));

    return ! rejected;
}

// Demands a third and no tones beyond the template, though template tones may be missing: 0, 4
// fits Major.
bool fitsTemplate (ChordQuality q, Tones t) noexcept
{
    if (! (t.has (3) || t.has (4)) || t.outside != 0)
        return false;

    auto allowed = templateBits (q);

    // Without a seventh a sixth is also accepted, so 0, 4, 7, 9 fits Major.
    if (ChordNamer::seventhInterval (q) < 0)
        allowed |= 1u << 9;

    return (t.bits & ~allowed) == 0;
}

// Sums penalties for missing template tones, an awkward bass, clashing tones, a lacking seventh
// and a long suffix. For C, E, G, A over C, the root C scores 3 + 1 for "6", which is 4, and the
// root A scores 2 for "m7".
int score (ChordQuality q, Tones t, int bassInterval)
{
    const auto has = [t] (int k) { return t.has (k); };
    const auto a5 = ChordNamer::alteredFifth (q);
    const auto k = bassInterval;

    // A bass on the flat ninth, the sharp ninth or an altered fifth foreign to the quality costs
    // 6.
    const bool bassPenalty = k == 1 || (k == 3 && has (4)) || ((k == 6 || k == 8) && k != a5);
    const int missing = countBits (templateBits (q) & ~t.bits);

    // Built-in labels are ASCII: the suffix's byte count is its length in characters.
    SuffixLength suffix;
    // Passing no map keeps user spellings from influencing the score.
    writeSuffix (suffix, q, t, ChordNamer::SuffixForm::full, nullptr);

    return 5 * missing + 6 * (bassPenalty ? 1 : 0) + ((has (4) && has (10) && has (5)) ? 10 : 0) +
           ((has (7) && has (8)) ? 4 : 0) + ((! has (10) && ! has (11)) ? 3 : 0) + (int)suffix.bytes;
}
} // namespace ChordTones
