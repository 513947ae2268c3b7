#include "instruments/ScannerSuperprocess.h"

#include "tests/instruments/HostTestSupport.h"
#include "instruments/PluginScanRequest.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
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
