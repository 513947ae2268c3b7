/*
 * Checks that the Linux backend is one shared object that stays silent without init, and that the
 * fake backend calls back from a thread other than the test's.
 */
#include "platform/UpdaterBackend.h"

#include "support/FakeUpdaterBackend.h"
#include "support/StringArrayPrinter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace
{
int resultsSeen = 0;
void countResult() { ++resultsSeen; }
} // namespace

TEST (UpdaterBackendTest, LinuxHasAnUpdateLibraryThatChecksNothingUntilStarted)
{
    auto& backend = UpdaterBackend::platform();
    EXPECT_TRUE (backend.isAvailable());
    EXPECT_EQ (&backend, &UpdaterBackend::platform());

    // Without init, a check asks no feed and reports nothing.
    backend.setDidFindUpdateCallback (&countResult);
    backend.checkUpdateWithUi();
    backend.cleanup();
    // Runs the message loop for 20 ms so that a result posted to this thread would be counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (resultsSeen, 0);
}

TEST (UpdaterBackendTest, TheFakeFiresItsCallbacksFromAnotherThread)
{
    tonefold::test::FakeUpdaterBackend fake;
    // Static, so the lambda can write to it without a capture.
    static std::thread::id firedOn;
    fake.setErrorCallback ([] { firedOn = std::this_thread::get_id(); });

    tonefold::test::FakeUpdaterBackend::fireOnWorker (fake.error);

    // A default id belongs to no thread, so a difference proves that the callback ran.
    EXPECT_NE (firedOn, std::thread::id());
    EXPECT_NE (firedOn, std::this_thread::get_id());
    EXPECT_EQ (fake.calls, juce::StringArray ("setErrorCallback"));
}
