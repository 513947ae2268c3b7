/*
 * Times chord naming on fixed lists of MIDI notes: a single reading, the alternate readings, and a
 * whole snapshot built while fifty chord definitions are active. The first two take the note count
 * from the row's argument and cycle through six voicings of that size, so a row's time averages
 * over them. The snapshot case installs its definitions before timing starts.
 */
#include "theory/ActiveChordDefinitions.h"
#include "theory/ChordNamer.h"
#include "theory/ChordSnapshot.h"

#include <benchmark/benchmark.h>

namespace
{
// A few voicings of each size, with inversions, slash chords and chords that fall through to
// trying every root, so the figures cover the recogniser's slow paths as well as its fast one.
const std::vector<std::vector<int>>& chordsWithNotes (int count)
{
    static const std::vector<std::vector<int>> three{{60, 64, 67}, {52, 55, 60}, {60, 63, 66},
                                                     {60, 62, 67}, {59, 65, 69}, {60, 61, 66}};
    static const std::vector<std::vector<int>> four{{60, 64, 67, 69}, {57, 60, 64, 67}, {50, 60, 64, 67},
                                                    {53, 60, 64, 67}, {60, 64, 68, 71}, {60, 62, 67, 70}};
    static const std::vector<std::vector<int>> five{{48, 64, 67, 70, 74}, {48, 64, 67, 74, 77}, {43, 59, 62, 65, 69},
                                                    {48, 55, 63, 70, 74}, {50, 60, 65, 69, 76}, {48, 61, 64, 66, 70}};
    // The size counts keys, not pitch classes: 62 and 74 in the first voicing are both pitch class
    // 2, leaving five distinct ones.
    static const std::vector<std::vector<int>> six{{36, 52, 58, 62, 69, 74}, {41, 57, 60, 64, 67, 71},
                                                   {38, 53, 60, 64, 67, 71}, {40, 55, 61, 64, 66, 70},
                                                   {36, 55, 62, 63, 65, 70}, {43, 57, 61, 64, 66, 68}};

    switch (count)
    {
        case 3:
            return three;
        case 4:
            return four;
        case 5:
            return five;
        default:
            return six;
    }
}

void recognise (benchmark::State& state)
{
    const auto& chords = chordsWithNotes ((int)state.range (0));
    size_t i = 0;

    for (auto _ : state)
    {
        auto reading = ChordNamer::recognise (chords[i]);
        benchmark::DoNotOptimize (reading);
        i = (i + 1) % chords.size();
    }
}

void alternateReadings (benchmark::State& state)
{
    const auto& chords = chordsWithNotes ((int)state.range (0));
    size_t i = 0;

    for (auto _ : state)
    {
        auto readings = ChordNamer::alternateReadings (chords[i]);
        benchmark::DoNotOptimize (readings);
        i = (i + 1) % chords.size();
    }
}

void buildSnapshotWithFiftyDefinitions (benchmark::State& state)
{
    ChordDefinitionList definitions;

    // Fifty different shapes; the chords played match none of them until the last one, so
    // every look-up walks the whole list.
    for (unsigned shape = 0; definitions.size() < 50; ++shape)
    {
        ChordDefinition definition;
        definition.id = juce::String (shape);
        // Bits 0 and 11 are always set and shape, at most 49, fills bits 1 to 6, so no two masks
        // are alike; shape 5 gives 0x80B. The chords played below lack pitch class 11, so none can
        // equal such a mask.
        definition.mask = static_cast<PitchClassMask> (0x801u | (shape << 1));
        definition.intervals = intervalSetFromMask (definition.mask, 0);
        definition.quality = ChordNamer::classifyQuality (definition.intervals);
        definitions.push_back (definition);
    }

    ChordDefinition matching;
    matching.id = "matching";
    matching.mask = (1 << 0) | (1 << 4) | (1 << 7) | (1 << 9);
    // The intervals count up from this root: pitch classes 0, 4 and 7 lie 3, 7 and 10 semitones
    // above 9.
    matching.root = 9;
    matching.quality = ChordQuality::Minor7;
    matching.intervals = {0, 3, 7, 10};
    // Replaces the fiftieth entry, keeping the count at fifty.
    definitions.back() = matching;
    setActiveChordDefinitions (definitions);

    // The first two chords reduce to pitch classes 0, 4, 7 and 9, the last entry's mask; the third
    // adds 2 and 10, lacks 9, and equals no mask.
    const std::vector<std::vector<int>> chords{{60, 64, 67, 69}, {57, 60, 64, 67}, {48, 64, 67, 70, 74}};
    size_t i = 0;

    for (auto _ : state)
    {
        auto snapshot = buildChordSnapshot (chords[i], chords[i], 0);
        benchmark::DoNotOptimize (snapshot);
        i = (i + 1) % chords.size();
    }

    // The active list outlives this function, so it is emptied for later benchmarks.
    setActiveChordDefinitions ({});
}
} // namespace

BENCHMARK (recognise)->DenseRange (3, 6);
BENCHMARK (alternateReadings)->DenseRange (3, 6);
BENCHMARK (buildSnapshotWithFiftyDefinitions);
