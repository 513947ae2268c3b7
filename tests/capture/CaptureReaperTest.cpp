/*
 * Checks that a CaptureReaper takes captures over, asks them to stop at once, and stops and
 * deletes them on a thread of its own. Fake captures carry a shared record of calls and a deletion
 * callback, so what happened to them can be read after they are gone. To make the order visible, a
 * test holds the reaper inside one capture's stop with an event, queues more behind it, then
 * signals. DeletionLog collects the callbacks under a lock, and it and the event are declared
 * ahead of the reaper because the reaper's thread uses them until it ends.
 */
#include "capture/CaptureReaper.h"

#include "support/CountingPlatformFakes.h"
#include "support/FakeCapture.h"
#include "support/PollUntil.h"
#include "support/SignalStackProbe.h"

#include <gtest/gtest.h>

#include <mutex>

using tonefold::test::CountingModulePinning;
using tonefold::test::FakeCameraCapture;

using tonefold::test::pollUntil;

namespace
{
    /** Deletion order and the deleting thread's name, filled in from the reaper's thread. */
    struct DeletionLog
    {
        std::mutex lock;
        std::vector<int> order;
        juce::StringArray threadNames;

        std::function<void (int)> recorder()
        {
            // Holds a bare pointer to the log, so the log must outlive every fake that was given
            // this callback.
            return [this] (int serial)
            {
                const std::lock_guard<std::mutex> sl (lock);
                order.push_back (serial);
                // JUCE gives null for a thread it did not start, so a deletion on the test's main
                // thread would be logged under the placeholder and fail the name check.
                auto* thread = juce::Thread::getCurrentThread();
                threadNames.add (thread != nullptr ? thread->getThreadName() : juce::String ("(not a juce thread)"));
            };
        }

        size_t size()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return order.size();
        }
    };

    std::unique_ptr<FakeCameraCapture> makeFake (int serial, DeletionLog& log, juce::WaitableEvent* block = nullptr)
    {
        auto fake = std::make_unique<FakeCameraCapture>();
        fake->record->serial = serial;
        fake->onDeleted = log.recorder();
        fake->blockStop = block;
        return fake;
    }
}

TEST (CaptureReaperTest, ReapsTheNewestCaptureFirstOnItsOwnThread)
{
    DeletionLog log;
    // Manual reset: once signalled it stays signalled, so it does not matter whether the fake
    // starts waiting before or after the signal.
    juce::WaitableEvent releaseFirst (true);
    std::vector<std::shared_ptr<FakeCameraCapture::Record>> records;

    {
        CaptureReaper reaper;
        EXPECT_FALSE (reaper.isThreadRunning());

        // The first capture holds the reaper in its stop while three more arrive.
        auto first = makeFake (0, log, &releaseFirst);
        // The record is copied before the move, because the reaper may delete the fake at any
        // moment after add().
        records.push_back (first->record);
        reaper.add (std::move (first));
        // The reaper must already be inside the first stop; otherwise it could pick a later
        // capture first and the order checked below would not be fixed.
        ASSERT_TRUE (pollUntil ([&] { return records[0]->stops.load() == 1; }));

        for (int serial = 1; serial <= 3; ++serial)
        {
            auto fake = makeFake (serial, log);
            records.push_back (fake->record);
            reaper.add (std::move (fake));

            // Asked to stop at once, on the caller's thread, without waiting.
            EXPECT_EQ (records.back()->requestStops.load(), 1);
            EXPECT_EQ (records.back()->stops.load(), 0);
        }

        // Four were added, but the one being stopped no longer counts as queued, which leaves
        // three.
        EXPECT_EQ (reaper.queueSize(), 3);
        releaseFirst.signal();
        ASSERT_TRUE (pollUntil ([&] { return log.size() == 4; }));
        EXPECT_EQ (reaper.queueSize(), 0);
    }

    // Capture 0 was already in hand; of the waiting 1, 2 and 3 the newest goes first, giving 3, 2,
    // 1.
    EXPECT_EQ (log.order, (std::vector<int> { 0, 3, 2, 1 }));

    for (auto& record : records)
        EXPECT_EQ (record->stops.load(), 1);

    for (auto& name : log.threadNames)
        EXPECT_EQ (name, "Tonefold Camera Reaper");
}

TEST (CaptureReaperTest, TheProcessReaperIsMadeOnceAfterPinningTheModule)
{
    CountingModulePinning pinning;

    // Each test runs in a process of its own under ctest; run together in one process, another
    // test may have made the process's reaper (and pinned the module) already.
    const auto madeBefore = CaptureReaper::processReaper() != nullptr;

    DeletionLog log;
    // Even a null capture brings the process's reaper into being, and the lookup after it must
    // find one.
    CaptureReaper::dispose (nullptr);
    auto* reaper = CaptureReaper::processReaper();
    ASSERT_NE (reaper, nullptr);
    EXPECT_EQ (reaper->getThreadName(), "Tonefold Camera Reaper");

    for (int serial = 0; serial < 3; ++serial)
        CaptureReaper::dispose (makeFake (serial, log));

    ASSERT_TRUE (pollUntil ([&] { return log.size() == 3; }));
    EXPECT_EQ (CaptureReaper::processReaper(), reaper);
    EXPECT_EQ (pinning.addresses.size(), madeBefore ? 0u : 1u);
}

TEST (CaptureReaperTest, AReaperEndsWithCapturesStillQueued)
{
    DeletionLog log;
    juce::WaitableEvent releaseFirst (true);
    auto reaper = std::make_unique<CaptureReaper>();

    auto first = makeFake (0, log, &releaseFirst);
    auto firstRecord = first->record;
    reaper->add (std::move (first));
    ASSERT_TRUE (pollUntil ([&] { return firstRecord->stops.load() == 1; }));
    reaper->add (makeFake (1, log));

    // Still busy with a capture that does not close: it says so and keeps everything.
    EXPECT_FALSE (reaper->finish (50));

    releaseFirst.signal();
    // A negative limit waits until the queue is empty, so both deletions are done on return and
    // the log needs no polling.
    EXPECT_TRUE (reaper->finish (-1));
    EXPECT_EQ (log.size(), 2u);
    reaper.reset();
}

TEST (CaptureReaperTest, CapturesAreReapedOnAThreadWithAStackForTheCrashHandler)
{
    // Minus one means not measured yet. A thread without such a stack is expected to give 0, which
    // ends the wait and then fails the size check.
    auto stackSize = std::make_shared<std::atomic<long>> (-1);

    {
        CaptureReaper reaper;
        auto fake = std::make_unique<FakeCameraCapture>();
        fake->onDeleted = [stackSize] (int) { stackSize->store (tonefold::test::SignalStackProbe::ofThisThread()); };
        reaper.add (std::move (fake));
        ASSERT_TRUE (pollUntil ([&] { return stackSize->load() >= 0; }));
    }

    EXPECT_GE (stackSize->load(), (long) platform::alternateSignalStackSize);
}
