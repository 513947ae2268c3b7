/*
 * Checks that nested and concurrent holders reach the platform only at the edges of a shared
 * count: true when the first one arrives, false when the last one leaves. The count is static, so
 * a test has to give back what it acquired.
 */
#include "support/CountingPlatformFakes.h"

#include <gtest/gtest.h>

#include <thread>

using tonefold::test::CountingPowerThrottling;

TEST (PowerThrottleGuardTest, NestedHoldersTurnThrottlingOffOnceAndBackOnOnce)
{
    CountingPowerThrottling fake;

    PowerThrottleGuard::acquire();
    PowerThrottleGuard::acquire();
    EXPECT_EQ (fake.calls, std::vector<bool> ({ true }));
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 2);

    PowerThrottleGuard::release();
    EXPECT_EQ (fake.calls, std::vector<bool> ({ true }));
    PowerThrottleGuard::release();
    EXPECT_EQ (fake.calls, std::vector<bool> ({ true, false }));

    // A release with no holder left is ignored: the count stays at 0 and no second false is sent.
    PowerThrottleGuard::release();
    EXPECT_EQ (fake.calls, std::vector<bool> ({ true, false }));
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
}

TEST (PowerThrottleGuardTest, HoldersOnManyThreadsReachThePlatformInOrder)
{
    CountingPowerThrottling fake;
    std::vector<std::thread> threads;

    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([]
        {
            for (int i = 0; i < 1000; ++i)
            {
                PowerThrottleGuard::acquire();
                PowerThrottleGuard::release();
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
    ASSERT_FALSE (fake.calls.empty());
    // How often the count falls to zero depends on thread timing, so only the strict alternation
    // of true and false is checked.
    ASSERT_EQ (fake.calls.size() % 2, 0u);
    for (size_t i = 0; i < fake.calls.size(); ++i)
        ASSERT_EQ (fake.calls[i], i % 2 == 0);
}

TEST (PowerThrottleGuardTest, PlatformBackendAcceptsBothRequests)
{
    PowerThrottleGuard::acquire();
    PowerThrottleGuard::release();
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
}
