/*
 * Splits integers by range: 0..11 become bits in a mask, anything else goes into a sorted vector
 * without repeats, and insert, erase and contains all make that same split. The iterator merges
 * the two stores into one ascending walk by holding a position in each. It points back at its set,
 * so the set must outlive it and stay unchanged during the walk.
 */
#include "theory/IntervalSet.h"

#include <algorithm>

namespace
{
constexpr unsigned allPitchClasses = 0xfffu;

bool isPitchClass (int member) noexcept
{
    return member >= 0 && member <= 11;
}

/** The lowest member of the mask at or above the bit, 12 when there is none. */
int nextBit (unsigned bits, int from) noexcept
{
    const auto rest = from >= 12 ? 0u : (bits & allPitchClasses) >> from;
    // The zero test has to come first because __builtin_ctz is undefined for 0. From 5 with bits 0
    // and 7 set, rest is binary 100, so the result is 5 + 2 = 7.
    return rest == 0 ? 12 : from + __builtin_ctz (rest);
}
} // namespace

//==============================================================================
IntervalSet::const_iterator::const_iterator (const IntervalSet* s, std::size_t index, int firstBit) noexcept
    : set (s)
    , outsideIndex (index)
    , bit (firstBit)
{
}

bool IntervalSet::const_iterator::atNegative() const noexcept
{
    return outsideIndex < set->outside.size() && set->outside[outsideIndex] < 0;
}

int IntervalSet::const_iterator::operator*() const noexcept
{
    if (atNegative() || bit >= 12)
        return set->outside[outsideIndex];

    return bit;
}

IntervalSet::const_iterator& IntervalSet::const_iterator::operator++() noexcept
{
    // For {-2, 4, 14} the walk starts at index 0 and bit 4. It yields -2 and moves to index 1,
    // yields 4 and moves the bit to 12, then yields 14 and moves to index 2, which equals end().
    if (atNegative() || bit >= 12)
        ++outsideIndex;
    else
        bit = nextBit (set->bits, bit + 1);

    return *this;
}

IntervalSet::const_iterator IntervalSet::const_iterator::operator++ (int) noexcept
{
    auto before = *this;
    ++*this;
    return before;
}

//==============================================================================
IntervalSet::IntervalSet (std::initializer_list<int> members)
{
    for (auto member : members)
        insert (member);
}

IntervalSet IntervalSet::fromBits (unsigned pitchClassBits) noexcept
{
    IntervalSet set;
    set.bits = pitchClassBits & allPitchClasses;
    return set;
}

bool IntervalSet::insert (int member)
{
    if (isPitchClass (member))
    {
        const auto bit = 1u << member;
        const bool added = (bits & bit) == 0;
        bits |= bit;
        return added;
    }

    // One search finds both a duplicate and the place that keeps the list ascending, which the
    // binary searches and the iterator rely on.
    const auto position = std::lower_bound (outside.begin(), outside.end(), member);

    if (position != outside.end() && *position == member)
        return false;

    outside.insert (position, member);
    return true;
}

std::size_t IntervalSet::erase (int member)
{
    if (isPitchClass (member))
    {
        const auto bit = 1u << member;
        const bool present = (bits & bit) != 0;
        bits &= ~bit;
        return present ? 1 : 0;
    }

    const auto position = std::lower_bound (outside.begin(), outside.end(), member);

    if (position == outside.end() || *position != member)
        return 0;

    outside.erase (position);
    return 1;
}

void IntervalSet::clear() noexcept
{
    bits = 0;
    outside.clear();
}

bool IntervalSet::contains (int member) const noexcept
{
    if (isPitchClass (member))
        return ((bits >> member) & 1u) != 0;

    return std::binary_search (outside.begin(), outside.end(), member);
}

std::size_t IntervalSet::size() const noexcept
{
    return (std::size_t)__builtin_popcount (bits) + outside.size();
}

IntervalSet::const_iterator IntervalSet::begin() const noexcept
{
    return {this, 0, nextBit (bits, 0)};
}

IntervalSet::const_iterator IntervalSet::end() const noexcept
{
    // A finished walk has used up both stores, so index and bit must both match here.
    return {this, outside.size(), 12};
}
