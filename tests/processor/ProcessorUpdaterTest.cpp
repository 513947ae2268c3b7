/*
 * Checks two ends of the updater's life with a real processor and a fake backend: without a start
 * the backend sees no call at all, and after a start the destruction of the processor cleans the
 * library up exactly once. Both tests put the processor in an inner scope, so its destructor runs
 * before the final assertions while the folder and the backend outlive it.
 */
#include "processor/TonefoldProcessor.h"

#include "log/Log.h"
#include "support/FakeUpdaterBackend.h"
#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tonefold::test;

TEST (ProcessorUpdaterTest, AProcessorHasAnUpdaterThatDoesNotRunUntilTheEditorStartsIt)
{
    TempFolder folder;
    FakeUpdaterBackend backend;

    {
        TonefoldProcessor processor (folder.get());
        processor.updater.setBackend (backend);

        EXPECT_FALSE (processor.updater.isInitialised());
        EXPECT_TRUE (processor.updater.onUpdateFound == nullptr);
        EXPECT_TRUE (processor.updater.onNoUpdateFound == nullptr);
        EXPECT_TRUE (processor.updater.onUpdateError == nullptr);
    }

    // Nothing started, nothing cleaned up.
    EXPECT_TRUE (backend.calls.isEmpty());
}

TEST (ProcessorUpdaterTest, TheTeardownCleansTheLibraryUpBetweenItsTwoLogLines)
{
    TempFolder folder;
    FakeUpdaterBackend backend;
    backend.onCleanup = [] { logLine ("test: update library cleaned up"); };
    // Held by pointer outside the scope because it has to be created after the processor and still
    // be readable once the processor is gone.
    std::unique_ptr<LogCapture> log;

    {
        TonefoldProcessor processor (folder.get());
        // The first processor of a process installs the process log; capture what follows it.
        log = std::make_unique<LogCapture>();

        processor.updater.setBackend (backend);
        processor.updater.start ("https://updates.example.org/appcast-win.xml",
                                 "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
        ASSERT_TRUE (processor.updater.isInitialised());
    }

    juce::StringArray teardown;

    // Lines with other prefixes are dropped, so the comparison fixes the order of the shutdown and
    // cleanup lines without depending on what start logs.
    for (auto& line : log->lines())
        if (line.startsWith ("shutdown: ") || line.startsWith ("test: "))
            teardown.add (line);

    const juce::StringArray expected { "shutdown: processor teardown begin",
                                       "shutdown: auto-updater begin",
                                       "test: update library cleaned up",
                                       "shutdown: auto-updater done",
                                       "shutdown: processor teardown body done (members destruct after this line)" };
    EXPECT_EQ (teardown, expected);
    EXPECT_EQ (backend.count ("cleanup"), 1);
}
