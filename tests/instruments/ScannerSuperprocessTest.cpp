#include "instruments/ScannerSuperprocess.h"

#include "tests/instruments/HostTestSupport.h"
#include "instruments/PluginScanRequest.h"
#include "instruments/WorkerReaper.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tonefold::test;

namespace
{
/** Children of this process whose command line contains the given text. */
juce::Array<int> childrenRunning (const juce::String& commandLineText)
{
    juce::Array<int> pids;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (fields.size() < 2 || fields[1].getIntValue() != (int) getpid() || fields[0] == "Z")
            continue;

        juce::MemoryBlock commandLine;
        entry.getFile().getChildFile ("cmdline").loadFileAsData (commandLine);

        for (size_t i = 0; i < commandLine.getSize(); ++i)
            if (commandLine[i] == 0)
                commandLine[i] = ' ';

        if (commandLine.toString().contains (commandLineText))
            pids.add (entry.getFile().getFileName().getIntValue());
    }

    return pids;
}

std::atomic<pid_t> forkWatchedThread { 0 };
std::atomic<int> forksOfWatchedThread { 0 };

/** Counts the copies of this process that the given thread makes with fork (a spawn makes none). */
void watchForksOf (pid_t thread)
{
    static std::once_flag registered;
    std::call_once (registered, [] { pthread_atfork ([] { if (gettid() == forkWatchedThread.load()) ++forksOfWatchedThread; }, nullptr, nullptr); });
    forksOfWatchedThread = 0;
    forkWatchedThread = thread;
}

WorkerResponse waitForResponse (ScannerSuperprocess& worker, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        auto response = worker.getResponse();

        if (response.state != WorkerResponse::nothingYet || juce::Time::getMillisecondCounter() > end)
            return response;
    }
}
} // namespace

TEST (ScannerSuperprocessTest, WorkerAnswersOneRequestAfterAnother)
{
    TempFolder plugins;
    const auto sine = copyTestPlugin ("ToneTestSine", plugins.get());
    auto worker = launchScannerWorker (builtScanner());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", sine.getFullPathName(), 10000 }.encode()));
        const auto response = waitForResponse (*worker, 10000);
        ASSERT_EQ (response.state, WorkerResponse::replied);
        ASSERT_NE (response.reply, nullptr);
        ASSERT_EQ (response.reply->getNumChildElements(), 1);

        juce::PluginDescription description;
        ASSERT_TRUE (description.loadFromXml (*response.reply->getFirstChildElement()));
        EXPECT_EQ (description.name, "ToneTestSine");
    }

    // A file that is not a plug-in gets a reply without descriptions.
    ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", (plugins / "missing.vst3").getFullPathName(), std::nullopt }.encode()));
    const auto empty = waitForResponse (*worker, 10000);
    ASSERT_EQ (empty.state, WorkerResponse::replied);
    ASSERT_NE (empty.reply, nullptr);
    EXPECT_EQ (empty.reply->getNumChildElements(), 0);
}

TEST (ScannerSuperprocessTest, AWorkerIsSpawnedWithoutACopyOfThisProcess)
{
    // This process has other threads running when it scans. A copy of it made with fork can inherit
    // a lock one of them held (the allocator's, in the sanitizer build) and then hang before it
    // ever runs the worker: no reply, no exit, and a process left behind spinning.
    std::atomic<bool> stop { false };
    std::thread allocating ([&]
    {
        while (! stop)
        {
            std::vector<char> block (1 << 20);
            block.back() = 1;
        }
    });

    TempFolder plugins;
    const auto sine = copyTestPlugin ("ToneTestSine", plugins.get());
    watchForksOf (gettid());
    auto worker = launchScannerWorker (builtScanner());
    const auto forks = forksOfWatchedThread.load();
    forkWatchedThread = 0;
    stop = true;
    allocating.join();

    EXPECT_EQ (forks, 0);
    const auto pid = worker->getWorkerProcessId();
    ASSERT_GT (pid, 0);
    EXPECT_EQ (juce::File ("/proc/" + juce::String (pid) + "/exe").getLinkedTarget(), builtScanner());
    ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", sine.getFullPathName(), 20000 }.encode()));
    EXPECT_EQ (waitForResponse (*worker, 20000).state, WorkerResponse::replied);
}

TEST (ScannerSuperprocessTest, AWorkerThatNeverAnswersIsEndedFromThisSide)
{
    TempFolder plugins;
    const auto hang = copyTestPlugin ("ToneTestHang", plugins.get());
    auto worker = launchScannerWorker (builtScanner());

    // No time limit: the worker would wait for ever on its own.
    ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", hang.getFullPathName(), std::nullopt }.encode()));
    EXPECT_EQ (waitForResponse (*worker, 500).state, WorkerResponse::nothingYet);

    const auto pid = worker->getWorkerProcessId();
    ASSERT_GT (pid, 0);

    auto running = [pid]
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        return stat.isNotEmpty() && ! stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
    };

    ASSERT_TRUE (running());
    worker->killWorker();
    EXPECT_TRUE (runMessagesUntil ([&] { return ! running(); }, 5000));
}

TEST (ScannerSuperprocessTest, AMissingExecutableGivesAWorkerWithoutConnection)
{
    TempFolder folder;
    auto worker = launchScannerWorker (folder / "TonefoldPluginScanner");
    EXPECT_FALSE (worker->send (PluginScanRequest { "VST3", "/x.vst3", 1000 }.encode()));
}

TEST (ScannerSuperprocessTest, WorkersLaunchedAtOnceStartTogetherAndEachKnowsItsOwnProcess)
{
    // A worker that starts but never connects holds its launch for the whole connection timeout,
    // so launches that waited for each other would start their processes one after the other.
    TempFolder folder;
    const auto silent = folder / "silent-worker";
    ASSERT_TRUE (silent.replaceWithText ("#!/bin/sh\nexec sleep 29.5\n", false, false, "\n"));
    ASSERT_TRUE (silent.setExecutePermission (true));

    std::unique_ptr<ScannerSuperprocess> silentWorkers[2];
    std::thread a ([&] { silentWorkers[0] = launchScannerWorker (silent); });
    std::thread b ([&] { silentWorkers[1] = launchScannerWorker (silent); });

    auto bothStarted = false;

    for (int i = 0; i < 300 && ! bothStarted; ++i)
    {
        bothStarted = childrenRunning ("sleep 29.5").size() >= 2;
        juce::Thread::sleep (10);
    }

    a.join();
    b.join();
    EXPECT_TRUE (bothStarted);

    for (auto& worker : silentWorkers)
        ASSERT_GT (worker->getWorkerProcessId(), 0);

    EXPECT_NE (silentWorkers[0]->getWorkerProcessId(), silentWorkers[1]->getWorkerProcessId());

    // Their ends of the connection wait out the framework's timeout too, as an abandoned
    // worker's would: the reaper takes them.
    for (auto& worker : silentWorkers)
    {
        worker->killWorker();
        WorkerReaper::dispose (std::move (worker));
    }

    // Real workers launched together connect, and each knows the process it talks to.
    TempFolder plugins;
    const auto sine = copyTestPlugin ("ToneTestSine", plugins.get());
    std::unique_ptr<ScannerSuperprocess> workers[2];
    std::thread e ([&] { workers[0] = launchScannerWorker (builtScanner()); });
    std::thread f ([&] { workers[1] = launchScannerWorker (builtScanner()); });
    e.join();
    f.join();

    for (auto& worker : workers)
    {
        const auto pid = worker->getWorkerProcessId();
        ASSERT_GT (pid, 0);
        EXPECT_EQ (juce::File ("/proc/" + juce::String (pid) + "/exe").getLinkedTarget(), builtScanner());
        ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", sine.getFullPathName(), 20000 }.encode()));
        EXPECT_EQ (waitForResponse (*worker, 20000).state, WorkerResponse::replied);
    }

    EXPECT_NE (workers[0]->getWorkerProcessId(), workers[1]->getWorkerProcessId());
}

TEST (ScannerSuperprocessTest, AWorkerThatDiesIsReportedLostAtOnce)
{
    // No messages are dispatched here: the loss must be seen without the framework's ping, which
    // reports it only through the message thread, a second or more later.
    TempFolder plugins;
    const auto hang = copyTestPlugin ("ToneTestHang", plugins.get());
    auto worker = launchScannerWorker (builtScanner());
    ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", hang.getFullPathName(), std::nullopt }.encode()));
    ASSERT_EQ (worker->getResponse().state, WorkerResponse::nothingYet);

    const auto pid = worker->getWorkerProcessId();
    ASSERT_GT (pid, 0);
    ASSERT_EQ (kill (pid, SIGKILL), 0);

    const auto end = juce::Time::getMillisecondCounter() + 5000;
    auto state = WorkerResponse::nothingYet;

    while (state == WorkerResponse::nothingYet && juce::Time::getMillisecondCounter() < end)
        state = worker->getResponse().state;

    EXPECT_EQ (state, WorkerResponse::connectionLost);
}

TEST (ScannerSuperprocessTest, APluginThatCrashesTheWorkerIsReportedAsALostWorker)
{
    TempFolder plugins;
    const auto crash = copyTestPlugin ("ToneTestCrash", plugins.get());
    auto worker = launchScannerWorker (builtScanner());
    ASSERT_TRUE (worker->send (PluginScanRequest { "VST3", crash.getFullPathName(), 20000 }.encode()));

    const auto end = juce::Time::getMillisecondCounter() + 20000;
    auto state = WorkerResponse::nothingYet;

    while (state == WorkerResponse::nothingYet && juce::Time::getMillisecondCounter() < end)
        state = worker->getResponse().state;

    EXPECT_EQ (state, WorkerResponse::connectionLost);
}
