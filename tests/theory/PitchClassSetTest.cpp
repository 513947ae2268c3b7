/*
 * Checks the reduction of notes to pitch classes and to 12-bit masks, and the turning of such
 * masks into intervals above a chosen root. Masks are relative to the lowest note, whereas the
 * interval functions accept any root, even one that is not in the chord.
 */
#include "theory/PitchClassSet.h"
#include "theory/ChordNamer.h"

#include <gtest/gtest.h>

namespace
{
PitchClassMask bits (std::initializer_list<int> indices)
{
    PitchClassMask mask = 0;

    for (auto i : indices)
        mask = static_cast<PitchClassMask> (mask | (1u << i));

    return mask;
}

TEST (PitchClassSet, PitchClassOfReducesAnyInteger)
{
    // A plain % keeps the sign in C++, so -1 and -13 need correcting to reach 11.
    const std::pair<int, int> cases[] = {{-1, 11}, {-13, 11}, {132, 0}, {0, 0}, {61, 1}, {-12, 0}};

    for (auto [n, expected] : cases)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (pitchClassOf (n), expected);
    }
}

TEST (PitchClassSet, MaskFromNotesIsRelativeToTheLowestNote)
{
    struct Case
    {
        std::vector<int> notes;
        PitchClassMask expected;
    };

    // The lowest note counts, not the first. Notes with a single pitch class give 0 rather than
    // bit 0 alone, so an empty mask means no chord shape. In {-1, 3} the distance is 4 although
    // the lowest note is negative.
    const Case cases[] = {
        {{}, 0},
        {{60}, 0},
        {{48, 60, 72}, 0},
        {{64, 60, 67}, bits ({0, 4, 7})},
        {{48, 64, 79}, bits ({0, 4, 7})},
        {{62, 60}, bits ({0, 2})},
        {{60, 60, 64}, bits ({0, 4})},
        {{-1, 3}, bits ({0, 4})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.notes));
        EXPECT_EQ (pitchClassMaskFromNotes (c.notes), c.expected);
    }
}

TEST (PitchClassSet, IntervalSetFromMaskAlwaysHoldsTheRoot)
{
    EXPECT_EQ (intervalSetFromMask (0, 0), (IntervalSet{0}));
    // From root 4, the members 0, 4 and 7 become 8, 0 and 3; root 16 reduces to the same 4.
    EXPECT_EQ (intervalSetFromMask (bits ({0, 4, 7}), 4), (IntervalSet{0, 3, 8}));
    EXPECT_EQ (intervalSetFromMask (bits ({0, 4, 7}), 16), (IntervalSet{0, 3, 8}));
    EXPECT_EQ (intervalSetFromMask (bits ({0, 4, 7}), 2), (IntervalSet{0, 2, 5, 10}))
        << "0 is added even though bit 2 is clear";
}

TEST (PitchClassSet, IntervalsFromRootLeavesOutAnAbsentRoot)
{
    // Unlike intervalSetFromMask, no 0 is added when the root does not sound.
    EXPECT_EQ (ChordNamer::intervalsFromRoot ({0, 4, 7}, 2), (IntervalSet{2, 5, 10}));
    EXPECT_EQ (ChordNamer::intervalsFromRoot ({0, 4, 7}, 4), (IntervalSet{0, 3, 8}));
}
} // namespace
