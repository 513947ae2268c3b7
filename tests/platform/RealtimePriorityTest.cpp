/*
 * Checks how a thread gets SCHED_FIFO, by the process's own rights or through RealtimeKit on the
 * system bus, and how a refusal is explained. The direct way acts on a parked thread whose
 * scheduling is read back; the service is a fake, reached by pointing DBUS_SYSTEM_BUS_ADDRESS at
 * it.
 */
#include "platform/RealtimePriority.h"

#include "support/FakeRealtimeKit.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace tonefold::test;

namespace
{
/** A thread that waits until it is let go, so that another thread can change its scheduling. */
struct WaitingThread
{
    // Returns once the thread has published its id. The thread holds the mutex until its wait on
    // done releases it, so the id is seen complete.
    WaitingThread()
        : thread ([this]
                  {
                      std::unique_lock lock (mutex);
                      id = RealtimePriority::currentThreadId();
                      changed.notify_all();
                      changed.wait (lock, [this] { return done; });
                  })
    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [this] { return id != 0; });
    }

    ~WaitingThread()
    {
        {
            std::lock_guard lock (mutex);
            // Set under the mutex, so that the wake-up cannot fall between the thread's check of
            // done and its wait.
            done = true;
        }

        changed.notify_all();
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable changed;
    pid_t id = 0;
    bool done = false;
    // Declared last, so that the mutex, the condition and the flags exist before the thread starts
    // to use them.
    std::thread thread;
};

rlimit limitOf (int resource)
{
    rlimit limit {};
    ::getrlimit (resource, &limit);
    return limit;
}
} // namespace

TEST (RealtimePriorityTest, AThreadIsGivenFifoSchedulingOrTheRefusalIsExplained)
{
    WaitingThread waiting;
    EXPECT_EQ (RealtimePriority::describeScheduling (waiting.id), "SCHED_OTHER");

    // No bus to fall back on: what the process may do itself decides.
    ScopedEnvironment bus ("DBUS_SYSTEM_BUS_ADDRESS", juce::String ("unix:path=/nonexistent/tonefold-bus"));
    const auto grant = RealtimePriority::request (waiting.id, 20);

    // The rights of the process running the test decide, so both outcomes pass. A grant may be
    // lower than the 20 asked for, and a refusal has to name both the limit and the missing bus.
    if (grant.granted)
    {
        EXPECT_GE (grant.priority, 1);
        EXPECT_LE (grant.priority, 20);
        EXPECT_EQ (RealtimePriority::describeScheduling (waiting.id), "SCHED_FIFO " + juce::String (grant.priority));
        EXPECT_TRUE (grant.how.startsWith ("SCHED_FIFO")) << grant.how;
    }
    else
    {
        EXPECT_EQ (RealtimePriority::describeScheduling (waiting.id), "SCHED_OTHER");
        EXPECT_TRUE (grant.how.contains ("RLIMIT_RTPRIO")) << grant.how;
        EXPECT_TRUE (grant.how.contains ("no system bus")) << grant.how;
    }

    // A thread that is not there.
    EXPECT_EQ (RealtimePriority::describeScheduling (0x7ffffff0), "");
    EXPECT_FALSE (RealtimePriority::request (0x7ffffff0, 20).granted);
}

TEST (RealtimePriorityTest, RealtimeKitIsAskedWithinItsLimitsAfterTheCpuTimeLimitIsSet)
{
    // The fake allows priority 15 at the highest and 200000 microseconds of real-time CPU time, so
    // a request for 20 is sent as 15.
    FakeRealtimeKit kit (15, 200000);
    ASSERT_TRUE (kit.isReady()) << kit.failure();
    ScopedEnvironment bus ("DBUS_SYSTEM_BUS_ADDRESS", kit.address());

    const auto grant = RealtimePriority::requestThroughRealtimeKit (1234, 20);
    EXPECT_TRUE (grant.granted) << grant.how;
    EXPECT_EQ (grant.priority, 15) << "lowered to what the service allows";
    EXPECT_EQ (grant.how, "RealtimeKit");
    EXPECT_EQ (kit.calls.load(), 1);
    EXPECT_EQ (kit.lastThread.load(), 1234u);
    EXPECT_EQ (kit.lastPriority.load(), 15u);

    // The service serves only processes whose real-time CPU time is bounded by its limit.
    const auto limit = limitOf (RLIMIT_RTTIME);
    // The hard limit is lowered as well, and an unprivileged process cannot raise it again, so
    // this outlasts the test within the process.
    EXPECT_EQ (limit.rlim_max, (rlim_t) 200000);
    EXPECT_EQ (limit.rlim_cur, (rlim_t) 200000);

    kit.refuse = true;
    const auto refused = RealtimePriority::requestThroughRealtimeKit (1234, 20);
    EXPECT_FALSE (refused.granted);
    EXPECT_TRUE (refused.how.contains ("RealtimeKit refused")) << refused.how;
    EXPECT_TRUE (refused.how.contains ("AccessDenied")) << refused.how;
}

TEST (RealtimePriorityTest, WithoutABusOrAServiceNothingIsGrantedAndTheReasonIsGiven)
{
    {
        ScopedEnvironment bus ("DBUS_SYSTEM_BUS_ADDRESS", juce::String ("unix:path=/nonexistent/tonefold-bus"));
        const auto grant = RealtimePriority::requestThroughRealtimeKit (1234, 20);
        EXPECT_FALSE (grant.granted);
        EXPECT_TRUE (grant.how.contains ("no system bus")) << grant.how;
    }

    // A service that allows no real-time priority at all is not asked.
    FakeRealtimeKit kit (0, 200000);
    ASSERT_TRUE (kit.isReady()) << kit.failure();
    ScopedEnvironment bus ("DBUS_SYSTEM_BUS_ADDRESS", kit.address());
    const auto grant = RealtimePriority::requestThroughRealtimeKit (1234, 20);
    EXPECT_FALSE (grant.granted);
    EXPECT_EQ (grant.how, "RealtimeKit: allows no real-time priority");
    // With a highest priority of 0 there is no valid value to send, so the request ends before the
    // call is made.
    EXPECT_EQ (kit.calls.load(), 0);
}
