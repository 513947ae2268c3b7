// The allocation counter itself, in the first suite that links it: a counter that missed
// allocations would let every "allocates nothing" test pass.

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using tonefold::test::AllocationCounter;

/** Lets the pointer escape, so an optimising build cannot drop the allocation behind it. */
void keep (const void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

TEST (AllocationCounter, CountsOperatorNewOfTheWatchedThreadOnly)
{
    std::atomic<int> step{0};
    std::thread other (
        [&step]
        {
            while (step.load() == 0)
                std::this_thread::yield();

            auto elsewhere = std::make_unique<int> (1);
            keep (elsewhere.get());
            step.store (2);
        });

    struct alignas (64) Wide
    {
        char bytes[64];
    };

    size_t allocations = 0, deallocations = 0, bytes = 0, inner = 0;

    {
        AllocationCounter counter;
        step.store (1);

        while (step.load() != 2)
            std::this_thread::yield();

        auto single = std::make_unique<int> (2);
        auto aligned = std::make_unique<Wide>();
        keep (single.get());
        keep (aligned.get());

        {
            AllocationCounter nested;
            std::vector<int> grown (100);
            keep (grown.data());
            inner = nested.getAllocationCount();
        }

        allocations = counter.getAllocationCount();
        deallocations = counter.getDeallocationCount();
        bytes = counter.getBytesAllocated();
    }

    other.join();

    EXPECT_EQ (allocations, 3u) << "the other thread's allocation is not counted";
    EXPECT_EQ (deallocations, 1u) << "the vector went; the two others were still alive";
    EXPECT_EQ (bytes, sizeof (int) + sizeof (Wide) + 100 * sizeof (int));
    EXPECT_EQ (inner, 1u);
}
} // namespace
