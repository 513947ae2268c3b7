#include "theory/ChordNamer.h"

#include "theory/ChordTones.h"

#include <algorithm>
#include <array>

using namespace ChordTones;

namespace
{
/** What recognition needs of the played notes, gathered in one pass without copying them. */
struct PlayedNotes
{
    unsigned pitchClasses = 0; // bit p: pitch class p sounds
    int lowest = -1;
    int bassPitchClass = -1;
    int lowestUpperPitchClass = -1; // of the lowest note that is not a bass doubling; -1 none
};

PlayedNotes collect (const std::vector<int>& notes) noexcept
{
    PlayedNotes played;

    if (notes.empty())
        return played;

    // One pass: the lowest note, and the lowest one of another pitch class. A new lowest note of
    // another pitch class than the previous lowest makes that one the lowest of the others.
    auto lowest = notes.front();
    auto bassPitchClass = pitchClassOf (lowest);
    bool foundUpper = false;
    int lowestUpper = 0;

    for (auto note : notes)
    {
        const auto pitchClass = pitchClassOf (note);
        played.pitchClasses |= 1u << pitchClass;

        if (note < lowest)
        {
            if (pitchClass != bassPitchClass)
            {
                foundUpper = true;
                lowestUpper = lowest;
            }

            lowest = note;
            bassPitchClass = pitchClass;
        }
        else if (pitchClass != bassPitchClass && (! foundUpper || note < lowestUpper))
        {
            foundUpper = true;
            lowestUpper = note;
        }
    }

    played.lowest = lowest;
    played.bassPitchClass = bassPitchClass;

    if (foundUpper)
        played.lowestUpperPitchClass = pitchClassOf (lowestUpper);

    return played;
}

int countPitchClasses (unsigned bits) noexcept
{
    return countBits (bits);
}

constexpr unsigned majorTriad = (1u << 0) | (1u << 4) | (1u << 7);
constexpr unsigned minorTriad = (1u << 0) | (1u << 3) | (1u << 7);

/** Exactly three upper pitch classes forming a major or minor triad on the lowest of them. */
ChordNamer::UpperTriad upperTriad (unsigned upperPitchClasses, int lowestUpperPitchClass) noexcept
{
    if (countPitchClasses (upperPitchClasses) != 3 || lowestUpperPitchClass < 0)
        return {};

    const auto shape = rotateBits (upperPitchClasses, lowestUpperPitchClass);

    if (shape == majorTriad)
        return {true, lowestUpperPitchClass, false};

    if (shape == minorTriad)
        return {true, lowestUpperPitchClass, true};

    return {};
}

// The stored symbols are English and spelled as in C major, which writes black keys as flats.
constexpr std::array<std::string_view, 12> namesInC{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

void writeSymbol (ChordText& out, int root, std::string_view suffix, int bassPitchClass)
{
    out.append (root >= 0 && root <= 11 ? namesInC[(size_t)root] : "?");
    out.append (suffix);

    if (bassPitchClass >= 0 && bassPitchClass != root)
    {
        out.append ("/");
        out.append (bassPitchClass > 11 ? "?" : namesInC[(size_t)bassPitchClass]);
    }
}

void setReadingFromBits (ChordReading& reading, int root, unsigned bits, ChordQuality quality, int bassPitchClass)
{
    ChordNamer::setReading (reading, root, IntervalSet::fromBits (bits), quality, bassPitchClass);
}

bool rootIsPlausible (unsigned pitchClasses, int root) noexcept
{
    const auto above = tonesFromBits (rotateBits (pitchClasses, root));
    return isPlausible (classify (above), above);
}

/** Total rank of a candidate root: the score decides first; on equal scores the root closest
    above the bass wins, since that distance is below 12 and distinct for every root. */
int candidateTotal (ChordQuality quality, Tones above, int root, int bassPitchClass)
{
    return pitchClassOf (root - bassPitchClass) + 12 * score (quality, above, pitchClassOf (bassPitchClass - root));
}

/** A bass with its third and major sixth and nothing else: a minor (E flat G C) or diminished
    (E flat G flat C) triad over its third. Read as a sixth chord on the bass it would lack its
    fifth, so the bass reading is not taken and the other roots decide. */
bool isTriadOverItsThird (Tones onBass) noexcept
{
    constexpr unsigned sixth = 1u << 9;
    return onBass.outside == 0 &&
           (onBass.bits == ((1u << 0) | (1u << 4) | sixth) || onBass.bits == ((1u << 0) | (1u << 3) | sixth));
}
} // namespace

namespace ChordNamer
{
ChordQuality classifyQuality (const IntervalSet& intervals)
{
    return classify (tonesOf (intervals));
}

bool isPlausibleReading (ChordQuality quality, const IntervalSet& intervals)
{
    return isPlausible (quality, tonesOf (intervals));
}

int scoreReading (ChordQuality quality, const IntervalSet& intervals, int bassInterval)
{
    return score (quality, tonesOf (intervals), bassInterval);
}

bool fitsTemplate (ChordQuality quality, const IntervalSet& intervals)
{
    return ChordTones::fitsTemplate (quality, tonesOf (intervals));
}

UpperTriad findUpperTriad (const std::vector<int>& sortedNotes, int bassPitchClass)
{
    unsigned upper = 0;
    int lowestUpper = -1;

    for (size_t i = 1; i < sortedNotes.size(); ++i)
    {
        const auto pitchClass = pitchClassOf (sortedNotes[i]);

        if (pitchClass == bassPitchClass)
            continue;

        if (lowestUpper < 0)
            lowestUpper = pitchClass;

        upper |= 1u << pitchClass;
    }

    return upperTriad (upper, lowestUpper);
}

void setReading (ChordReading& reading, int root, const IntervalSet& intervals, ChordQuality quality,
                 int bassPitchClass)
{
    reading.root = root;
    reading.intervals = intervals;
    reading.quality = quality;

    reading.suffix.clear();
    writeSuffix (reading.suffix, quality, tonesOf (intervals), SuffixForm::full, nullptr);

    reading.symbol.clear();
    writeSymbol (reading.symbol, root, reading.suffix.view(), bassPitchClass);
}

ChordReading recognise (const std::vector<int>& notes)
{
    ChordReading reading;

    if (notes.size() < 2)
        return reading;

    const auto played = collect (notes);
    const auto pitchClasses = played.pitchClasses;

    if (countPitchClasses (pitchClasses) < 2)
        return reading;

    reading.bass = played.lowest;
    const auto b = played.bassPitchClass;
    const auto onBass = tonesFromBits (rotateBits (pitchClasses, b));
    const auto bassQuality = classify (onBass);
    const bool ok = isPlausible (bassQuality, onBass);
    const bool bassMayBeRoot = ok && ! isTriadOverItsThird (onBass);

    // Root position, and sixth chords on the bass.
    if (bassMayBeRoot && ChordTones::fitsTemplate (bassQuality, onBass))
    {
        setReadingFromBits (reading, b, onBass.bits, bassQuality, b);
        return reading;
    }

    // A plain triad over a foreign bass, such as C/D.
    const auto upperPitchClasses = pitchClasses & ~(1u << b);

    if (const auto triad = upperTriad (upperPitchClasses, played.lowestUpperPitchClass); triad.found)
    {
        const bool takeSlashTriad = ok ? ! onBass.has (7) : ! rootIsPlausible (pitchClasses, triad.root);

        if (takeSlashTriad)
        {
            setReadingFromBits (reading, triad.root, triad.minor ? minorTriad : majorTriad,
                                triad.minor ? ChordQuality::Minor : ChordQuality::Major, b);
            return reading;
        }
    }

    if (bassMayBeRoot)
    {
        setReadingFromBits (reading, b, onBass.bits, bassQuality, b);
        return reading;
    }

    bool found = false;
    int bestTotal = 0, bestRoot = -1;
    Tones bestTones;
    auto bestQuality = ChordQuality::Unknown;

    for (int root = 0; root < 12; ++root)
    {
        if (root == b || ((pitchClasses >> root) & 1u) == 0)
            continue;

        const auto above = tonesFromBits (rotateBits (pitchClasses, root));
        const auto quality = classify (above);

        if (! isPlausible (quality, above))
            continue;

        const auto total = candidateTotal (quality, above, root, b);

        // Strictly smaller only: on a tie the earlier root keeps the chord.
        if (! found || total < bestTotal)
        {
            found = true;
            bestTotal = total;
            bestRoot = root;
            bestTones = above;
            bestQuality = quality;
        }
    }

    if (found)
    {
        setReadingFromBits (reading, bestRoot, bestTones.bits, bestQuality, b);
        return reading;
    }

    // Two notes a tritone apart: the third and seventh of a dominant seventh without its fifth.
    if (countPitchClasses (pitchClasses) == 2 && (pitchClasses & rotateBits (pitchClasses, 6)) != 0)
    {
        setReadingFromBits (reading, pitchClassOf (b - 4), (1u << 0) | (1u << 4) | (1u << 10), ChordQuality::Dominant7,
                            b);
        return reading;
    }

    setReadingFromBits (reading, b, onBass.bits, bassQuality, b);
    return reading;
}

std::vector<ChordReading> alternateReadings (const std::vector<int>& notes)
{
    std::vector<ChordReading> readings;
    auto first = recognise (notes);

    if (! first.namesChord())
        return readings;

    readings.reserve (3);
    readings.push_back (std::move (first));
    const auto played = collect (notes);
    const auto pitchClasses = played.pitchClasses;

    if (countPitchClasses (pitchClasses) < 2)
        return readings;

    const auto b = played.bassPitchClass;

    struct Candidate
    {
        int total, root;
        Tones above;
        ChordQuality quality;
    };

    std::array<Candidate, 12> candidates{};
    size_t candidateCount = 0;

    for (int root = 0; root < 12; ++root)
    {
        if (((pitchClasses >> root) & 1u) == 0)
            continue;

        const auto above = tonesFromBits (rotateBits (pitchClasses, root));
        const auto quality = classify (above);

        if (isPlausible (quality, above))
            candidates[candidateCount++] = {candidateTotal (quality, above, root, b), root, above, quality};
    }

    // At most twelve candidates, whose totals all differ: an insertion sort, in place.
    for (size_t i = 1; i < candidateCount; ++i)
    {
        const auto moving = candidates[i];
        auto j = i;

        for (; j > 0 && candidates[j - 1].total > moving.total; --j)
            candidates[j] = candidates[j - 1];

        candidates[j] = moving;
    }

    const auto makeReading = [&] (int root, unsigned bits, ChordQuality quality)
    {
        ChordReading reading;
        reading.bass = played.lowest;
        setReadingFromBits (reading, root, bits, quality, b);
        return reading;
    };

    if (readings.front().quality == ChordQuality::Dominant7)
    {
        const auto substitute = pitchClassOf (readings.front().root + 6);
        const auto above = tonesFromBits (rotateBits (pitchClasses, substitute) | 1u);
        const auto quality = classify (above);

        if (isPlausible (quality, above))
        {
            auto reading = makeReading (substitute, above.bits, quality);

            if (reading.symbol != readings.front().symbol)
                readings.push_back (std::move (reading));
        }
    }

    for (size_t i = 0; i < candidateCount && readings.size() < 3; ++i)
    {
        const auto& candidate = candidates[i];
        auto reading = makeReading (candidate.root, candidate.above.bits, candidate.quality);

        const bool duplicate =
            std::any_of (readings.begin(), readings.end(),
                         [&] (const ChordReading& existing) { return existing.symbol == reading.symbol; });

        if (! duplicate)
            readings.push_back (std::move (reading));
    }

    return readings;
}
} // namespace ChordNamer
