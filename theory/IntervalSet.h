#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

/** Semitones above a root, iterated in ascending order: an ordered set of integers.

    Members 0..11, the only ones chords are made of, live in a bit mask, so building, copying and
    comparing the sets of recognised chords never allocates. Other integers (read from a file
    before they are reduced, say) are kept too, in a sorted list beside the mask, and count as
    members like any other. */
class IntervalSet final
{
public:
    using value_type = int;
    using size_type = std::size_t;

    class const_iterator final
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        const_iterator() noexcept = default;

        int operator*() const noexcept;
        const_iterator& operator++() noexcept;
        const_iterator operator++ (int) noexcept;

        bool operator== (const const_iterator&) const noexcept = default;

    private:
        friend class IntervalSet;
        const_iterator (const IntervalSet* s, std::size_t outsideIndex, int bit) noexcept;

        bool atNegative() const noexcept;

        // Negative members first, then the mask from its lowest bit, then members above 11.
        const IntervalSet* set = nullptr;
        std::size_t outsideIndex = 0;
        int bit = 12;
    };

    using iterator = const_iterator;

    IntervalSet() noexcept = default;
    IntervalSet (std::initializer_list<int> members);

    template <typename Iterator>
    IntervalSet (Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            insert (*first);
    }

    /** The set of the members 0..11 whose bits are set; higher bits are ignored. */
    static IntervalSet fromBits (unsigned bits) noexcept;

    /** Adds the member; true when it was not there yet. */
    bool insert (int member);

    /** Removes the member; the number removed (0 or 1). */
    std::size_t erase (int member);

    void clear() noexcept;

    bool contains (int member) const noexcept;
    std::size_t count (int member) const noexcept { return contains (member) ? 1 : 0; }

    bool empty() const noexcept { return bits == 0 && outside.empty(); }
    std::size_t size() const noexcept;

    /** Bit i set for every member i in 0..11. */
    unsigned getBits() const noexcept { return bits; }

    /** How many members lie outside 0..11. */
    std::size_t countOutside() const noexcept { return outside.size(); }

    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    bool operator== (const IntervalSet&) const noexcept = default;

private:
    unsigned bits = 0;
    std::vector<int> outside; // ascending, without repeats
};
