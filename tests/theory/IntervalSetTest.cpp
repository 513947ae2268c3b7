/*
 * Checks a set of integers that keeps members 0 to 11 as bits of a mask and all others separately,
 * while iterating over both in one ascending order. Fixed cases cover the border between the two
 * stores, and a random run compares every step with std::set.
 */
#include "theory/IntervalSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace
{
std::vector<int> membersOf (const IntervalSet& set)
{
    return {set.begin(), set.end()};
}

TEST (IntervalSet, IteratesInAscendingOrderAcrossTheMaskAndTheOtherMembers)
{
    const IntervalSet set{7, 14, 0, -3, 4, 11, 130, -40};

    EXPECT_EQ (membersOf (set), (std::vector<int>{-40, -3, 0, 4, 7, 11, 14, 130}));
    EXPECT_EQ (set.size(), 8u);
    // Only 0, 4, 7 and 11 fit the mask; -40, -3, 14 and 130 are the four outside.
    EXPECT_EQ (set.getBits(), (1u << 0) | (1u << 4) | (1u << 7) | (1u << 11));
    EXPECT_EQ (set.countOutside(), 4u);
    EXPECT_TRUE (set.contains (-3));
    EXPECT_TRUE (set.contains (11));
    EXPECT_FALSE (set.contains (12));
    EXPECT_FALSE (set.contains (1));
}

TEST (IntervalSet, EmptySetsAndSetsOfOneKind)
{
    const IntervalSet empty;
    EXPECT_TRUE (empty.empty());
    EXPECT_TRUE (empty.begin() == empty.end());
    EXPECT_EQ (membersOf ({-1}), (std::vector<int>{-1}));
    EXPECT_EQ (membersOf ({12}), (std::vector<int>{12}));
    EXPECT_EQ (membersOf (IntervalSet::fromBits (0xffffu)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))
        << "bits above 11 are ignored";
}

TEST (IntervalSet, InsertEraseAndEqualityAgreeWithAnOrderedSetOfIntegers)
{
    // The fixed seed makes a failure repeatable. The range -14 to 26 reaches below, inside and
    // above the mask.
    std::mt19937 random (1703);
    std::uniform_int_distribution<int> member (-14, 26), operation (0, 3);

    for (int trial = 0; trial < 300; ++trial)
    {
        IntervalSet set;
        std::set<int> reference;

        for (int step = 0; step < 30; ++step)
        {
            const auto m = member (random);

            // One draw in four erases, so sets tend to grow while still losing members.
            if (operation (random) == 0)
            {
                EXPECT_EQ (set.erase (m), reference.erase (m));
            }
            else
            {
                EXPECT_EQ (set.insert (m), reference.insert (m).second);
            }

            // Stops at the first difference, since later steps would only repeat it.
            ASSERT_EQ (membersOf (set), std::vector<int> (reference.begin(), reference.end()));
            ASSERT_EQ (set.size(), reference.size());
            ASSERT_EQ (set.count (m), reference.count (m));
        }

        // Built in sorted order, so equality must not depend on the history of inserts and erases.
        const IntervalSet rebuilt (reference.begin(), reference.end());
        EXPECT_EQ (rebuilt, set);

        auto different = set;
        // Adds a member that is certainly new: 5, or 99 when 5 is present, which the draw can
        // never produce.
        different.insert (different.contains (5) ? 99 : 5);
        EXPECT_NE (different, set);

        set.clear();
        EXPECT_TRUE (set.empty());
    }
}
} // namespace
