// Naming a chord must not touch the heap: the recogniser runs on every change of the held notes
// and may run on any thread.

#include "support/AllocationCounter.h"
#include "theory/ChordNamer.h"

#include <gtest/gtest.h>

namespace
{
using tonefold::test::AllocationCounter;

/** Every set of 2 to 6 pitch classes over each of its members, close and spread with doublings:
    all the recogniser's branches. */
std::vector<std::vector<int>> chordsToName()
{
    std::vector<std::vector<int>> chords;

    for (unsigned set = 1; set < (1u << 12); ++set)
    {
        const auto count = __builtin_popcount (set);

        if (count < 2 || count > 6)
            continue;

        for (int bass = 0; bass < 12; ++bass)
        {
            if (((set >> bass) & 1u) == 0)
                continue;

            std::vector<int> close{48 + bass}, spread{36 + bass, 48 + bass};

            for (int step = 1; step < 12; ++step)
            {
                if (const auto pitchClass = pitchClassOf (bass + step); (set >> pitchClass) & 1u)
                {
                    close.push_back (48 + bass + step);
                    spread.push_back (60 + pitchClass + 12 * (step % 2));
                }
            }

            chords.push_back (std::move (close));
            chords.push_back (std::move (spread));
        }
    }

    return chords;
}

TEST (ChordNamerAllocation, RecogniseNeverAllocates)
{
    const auto chords = chordsToName();
    std::vector<ChordReading> readings (chords.size());
    size_t allocations = 0;

    {
        AllocationCounter counter;

        for (size_t i = 0; i < chords.size(); ++i)
            readings[i] = ChordNamer::recognise (chords[i]);

        allocations = counter.getAllocationCount();
    }

    EXPECT_EQ (allocations, 0u);

    for (size_t i = 0; i < chords.size(); ++i)
    {
        SCOPED_TRACE (::testing::PrintToString (chords[i]));
        ASSERT_TRUE (readings[i].namesChord());
        ASSERT_TRUE (readings[i].symbol.isNotEmpty());
    }
}

TEST (ChordNamerAllocation, AlternatesAllocateOnlyTheirList)
{
    const auto chords = chordsToName();
    size_t allocations = 0, readings = 0;

    {
        AllocationCounter counter;

        for (const auto& chord : chords)
            readings += ChordNamer::alternateReadings (chord).size();

        allocations = counter.getAllocationCount();
    }

    EXPECT_EQ (allocations, chords.size());
    EXPECT_GT (readings, chords.size());
}
} // namespace
