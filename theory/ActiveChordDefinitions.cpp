/*
 * Keeps one shared list of chord definitions and finds entries in it by pitch-class mask. A new
 * list is normalised while still private to the setter and then swapped in under the lock. Lookups
 * take their own shared pointer first and search without the lock, so a replacement in the
 * meantime doesn't disturb them. A match can be copied out or written into a chord reading,
 * transposed to the lowest note played.
 */
#include "theory/ActiveChordDefinitions.h"

#include "theory/ChordNamer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
// Replaced on the message thread; read there by the frame timer and by widgets, and possibly by
// other non-audio threads. The lock only guards the pointer swap, never a walk of the list.
std::mutex activeListLock;
// Starts as an empty list, not a null pointer, so lookups can dereference it without a check.
std::shared_ptr<const ChordDefinitionList> activeList = std::make_shared<const ChordDefinitionList>();
std::atomic<int> generation{0};

// The result points into the list, so the caller must hold the shared pointer for as long as it
// uses it. When several entries with this mask are on, the first one wins.
const ChordDefinition* findOn (const ChordDefinitionList& list, PitchClassMask mask)
{
    for (const auto& definition : list)
        if (definition.on && definition.mask == mask)
            return &definition;

    return nullptr;
}
} // namespace

std::shared_ptr<const ChordDefinitionList> activeChordDefinitions()
{
    const std::lock_guard<std::mutex> lock (activeListLock);
    return activeList;
}

void setActiveChordDefinitions (ChordDefinitionList list)
{
    // Has to happen before the list becomes const and visible to readers, since lookups compare
    // the masks as stored.
    for (auto& definition : list)
        definition.normalise();

    auto replacement = std::make_shared<const ChordDefinitionList> (std::move (list));
    std::shared_ptr<const ChordDefinitionList> previous;

    {
        const std::lock_guard<std::mutex> lock (activeListLock);
        previous = std::exchange (activeList, std::move (replacement));
        // Raised inside the same lock as the swap, so a reader that sees the new number and then
        // asks for the list can't get the old one.
        generation.fetch_add (1);
    }
    // The old list is freed here, outside the lock, unless a reader still holds it.
}

int chordDefinitionsGeneration()
{
    return generation.load();
}

std::optional<ChordDefinition> findActiveChordDefinition (const std::vector<int>& notes)
{
    const auto mask = pitchClassMaskFromNotes (notes);

    if (mask == 0)
        return std::nullopt;

    const auto list = activeChordDefinitions();

    if (const auto* definition = findOn (*list, mask))
        return *definition;

    return std::nullopt;
}

ChordDefinitionList findChordDefinitionsForNotes (const std::vector<int>& notes)
{
    const auto mask = pitchClassMaskFromNotes (notes);
    ChordDefinitionList found;

    if (mask == 0)
        return found;

    const auto list = activeChordDefinitions();

    for (const auto& definition : *list)
        if (definition.mask == mask)
            found.push_back (definition);

    return found;
}

bool applyChordDefinition (ChordReading& reading, const std::vector<int>& notes)
{
    const auto mask = pitchClassMaskFromNotes (notes);

    // The reading is left untouched on both failure paths; it is written only once a definition
    // has been found.
    if (mask == 0)
        return false;

    const auto list = activeChordDefinitions();
    const auto* definition = findOn (*list, mask);

    if (definition == nullptr)
        return false;

    const auto lowest = *std::min_element (notes.begin(), notes.end());
    const auto lowestPitchClass = pitchClassOf (lowest);

    // The definition stores its root as an interval above the lowest note. A root of 8 over a
    // lowest E (4) gives 12, which reduces to 0, so the chord is a C over E.
    reading.root = pitchClassOf (definition->root + lowestPitchClass);
    reading.quality = definition->quality;
    reading.intervals = definition->intervals;
    reading.spelling = definition->spelling;
    // The reading keeps the bass as a full note number, while the symbol below takes only its
    // pitch class. In both, -1 means no separate bass.
    reading.bass = definition->slash ? lowest : -1;
    reading.suffix = ChordNamer::buildSuffix (definition->quality, definition->intervals, definition->spelling);
    reading.symbol =
        ChordNamer::chordSymbol (reading.root, reading.suffix, definition->slash ? lowestPitchClass : -1, 0, 0);
    return true;
}
