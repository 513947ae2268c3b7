#include "diagnostics/BackendClient.h"
#include "support/ChildRoutines.h"
#include "support/CountingPlatformFakes.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "support/PollUntil.h"
#include "support/SignalStackProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using tonefold::test::LoopbackHttpServer;
using tonefold::test::TempFolder;

using tonefold::test::pollUntil;

namespace
{
bool isLowerHex (const juce::String& text)
{
    return text.containsOnly ("0123456789abcdef");
}

// Exit codes of the pool routine; 0 is success.
enum PoolFailure
{
    startedBeforeAnyJob = 1,
    emptyJobStartedThePool,
    emptyJobPinned,
    jobDidNotRun,
    notPinnedOnce,
    poolNotStarted,
    secondJobDidNotRun,
    pinnedAgain
};

const tonefold::test::ChildRoutine poolRoutine ("backend-pool-starts-on-the-first-job", [] (const juce::String&)
{
    tonefold::test::CountingModulePinning pins;

    if (BackendClient::backgroundPoolStarted())
        return int (startedBeforeAnyJob);

    BackendClient::backgroundPool ({});

    if (BackendClient::backgroundPoolStarted())
        return int (emptyJobStartedThePool);

    if (! pins.addresses.empty())
        return int (emptyJobPinned);

    std::atomic<int> ran { 0 };
    BackendClient::backgroundPool ([&ran] { ++ran; });

    if (! pollUntil ([&ran] { return ran == 1; }))
        return int (jobDidNotRun);

    if (pins.addresses.size() != 1)
        return int (notPinnedOnce);

    if (! BackendClient::backgroundPoolStarted())
        return int (poolNotStarted);

    BackendClient::backgroundPool ([&ran] { ++ran; });

    if (! pollUntil ([&ran] { return ran == 2; }))
        return int (secondJobDidNotRun);

    return pins.addresses.size() == 1 ? 0 : int (pinnedAgain);
});

const tonefold::test::ChildRoutine hashRoutine ("backend-device-hash-to-file", [] (const juce::String& path)
{
    return juce::File (path).replaceWithText (BackendClient::deviceHash ("marblefy-quilt-k6")) ? 0 : 1;
});
} // namespace

TEST (BackendClientTest, RpcUrlHasExactlyOneSlashBeforeRest)
{
    const char* bases[] { "https://api.example.org", "https://api.example.org/", "https://api.example.org//",
                          "https://api.example.org///" };

    for (const auto* base : bases)
    {
        SCOPED_TRACE (base);
        EXPECT_EQ (BackendClient::rpcUrl (base, "submit_bug_report"), "https://api.example.org/rest/v1/rpc/submit_bug_report");
    }

    // The function name goes in as it is.
    EXPECT_EQ (BackendClient::rpcUrl ("https://a.org/base/", "f name"), "https://a.org/base/rest/v1/rpc/f name");
}

TEST (BackendClientTest, HeaderBlockIsFourLinesWithoutATrailingBreak)
{
    const auto block = BackendClient::headerBlock ("abc.def.ghi");

    EXPECT_EQ (block, "apikey: abc.def.ghi\r\nAuthorization: Bearer abc.def.ghi\r\nContent-Type: application/json\r\n"
                      "Accept: application/json");
    EXPECT_FALSE (block.endsWith ("\r\n"));
    EXPECT_EQ (juce::StringArray::fromLines (block).size(), 4);
}

TEST (BackendClientTest, DeviceHashIsTheSha256OfIdentifierBarAndSalt)
{
    // Reference digests of "machine-1|marblefy-quilt-k6" and "machine-1|other-salt".
    EXPECT_EQ (BackendClient::deviceHashFor ("machine-1", "marblefy-quilt-k6"),
               "cd451a02386efe02a3ece8fa6d86d2afdcdbaf1ad6ae8d0454be14d2fb96caf0");
    EXPECT_EQ (BackendClient::deviceHashFor ("machine-1", "other-salt"),
               "560013a202cf8c3b6de5c14d1381fcdc11dd4b2b0c912ec49543822664d369a1");
}

TEST (BackendClientTest, DeviceHashIsStableAndFollowsTheSalt)
{
    const auto first = BackendClient::deviceHash ("marblefy-quilt-k6");

    EXPECT_EQ (first.length(), 64);
    EXPECT_TRUE (isLowerHex (first));
    EXPECT_EQ (BackendClient::deviceHash ("marblefy-quilt-k6"), first);
    EXPECT_EQ (first, BackendClient::deviceHashFor (BackendClient::machineName(), "marblefy-quilt-k6"));
    EXPECT_NE (BackendClient::deviceHash ("another-salt"), first);
    EXPECT_FALSE (first.contains (BackendClient::machineName()));
}

TEST (BackendClientTest, DeviceHashIsTheSameInAnotherRunOfTheProgram)
{
    TempFolder folder;
    const auto file = folder / "hash.txt";

    ASSERT_EQ (tonefold::test::runChildRoutine ("backend-device-hash-to-file", file.getFullPathName()), 0);
    EXPECT_EQ (file.loadFileAsString(), BackendClient::deviceHash ("marblefy-quilt-k6"));
}

TEST (BackendClientTest, MachineIdentifierFallsBackToTheHostNameHash)
{
    struct Case
    {
        const char* deviceId;
        const char* hostName;
        const char* expected;
        bool hostAsked;
    };

    // Expected values: h = h * 101 + code point over the name, in wrapping signed 64-bit arithmetic.
    const Case cases[] {
        { "5519127203546263941", "studio-pc", "5519127203546263941", false },
        { "", "studio-pc", "1257847241465579820", true },
        { "", "DESKTOP-7Q2L", "-2017033706132425475", true },
        { "", "Mixing-Room-Workstation-01", "-172529920929070738", true },
        { "", "a", "97", true },
        { "", "", "0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.deviceId) + " / " + c.hostName);
        bool hostAsked = false;
        const auto id = BackendClient::machineIdentifier ([&c] { return juce::String (c.deviceId); },
                                                          [&c, &hostAsked] { hostAsked = true; return juce::String (c.hostName); });
        EXPECT_EQ (id, c.expected);
        EXPECT_EQ (hostAsked, c.hostAsked);
    }
}

TEST (BackendClientTest, MachineNameIsComputedOnceAndKept)
{
    const auto name = BackendClient::machineName();
    EXPECT_TRUE (name.isNotEmpty());
    EXPECT_EQ (BackendClient::machineName(), name);
}

TEST (BackendClientTest, AnEmptyJobNeitherStartsNorPinsThePoolButTheFirstJobDoesBoth)
{
    EXPECT_EQ (tonefold::test::runChildRoutine ("backend-pool-starts-on-the-first-job", {}), 0);
}

TEST (BackendClientTest, PoolRunsJobsOffTheCallingThreadTwoAtATime)
{
    std::mutex gateLock;
    bool open = false;
    std::atomic<int> running { 0 }, mostAtOnce { 0 }, finished { 0 };
    std::atomic<bool> ranOnCaller { false };
    const auto caller = std::this_thread::get_id();

    for (int i = 0; i < 5; ++i)
    {
        BackendClient::backgroundPool ([&]
        {
            if (std::this_thread::get_id() == caller)
                ranOnCaller = true;

            const auto now = ++running;
            for (auto most = mostAtOnce.load(); now > most && ! mostAtOnce.compare_exchange_weak (most, now);)
            {
            }

            while (true)
            {
                {
                    const std::lock_guard<std::mutex> lock (gateLock);
                    if (open)
                        break;
                }

                juce::Thread::sleep (1);
            }

            --running;
            ++finished;
        });
    }

    EXPECT_TRUE (pollUntil ([&] { return running == 2; }));
    juce::Thread::sleep (50);
    EXPECT_EQ (running.load(), 2);

    {
        const std::lock_guard<std::mutex> lock (gateLock);
        open = true;
    }

    EXPECT_TRUE (pollUntil ([&] { return finished == 5; }));
    EXPECT_EQ (mostAtOnce.load(), 2);
    EXPECT_FALSE (ranOnCaller.load());
}

TEST (BackendClientTest, SettingsCanBeReplacedForTheProcess)
{
    const auto previous = BackendClient::settings();

    BackendSettings local;
    local.url = "http://127.0.0.1:1";
    local.apiKey = "k";
    BackendClient::setSettings (local);

    EXPECT_EQ (BackendClient::settings().url, "http://127.0.0.1:1");
    EXPECT_EQ (BackendClient::settings().apiKey, "k");

    BackendClient::setSettings (previous);
}

TEST (BackendClientTest, PoolJobsRunOnThreadsWithAStackForTheCrashHandler)
{
    // Two jobs that wait for each other hold both of the pool's threads at once.
    struct Shared
    {
        std::atomic<int> arrived { 0 };
        std::mutex lock;
        std::vector<long> sizes;
    };

    auto shared = std::make_shared<Shared>();

    for (int i = 0; i < 2; ++i)
    {
        BackendClient::backgroundPool ([shared]
        {
            ++shared->arrived;
            pollUntil ([&] { return shared->arrived.load() >= 2; }, 10000);

            const std::lock_guard<std::mutex> hold (shared->lock);
            shared->sizes.push_back (tonefold::test::SignalStackProbe::ofThisThread());
        });
    }

    ASSERT_TRUE (pollUntil ([&]
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        return shared->sizes.size() == 2;
    }));

    for (const auto size : shared->sizes)
        EXPECT_GE (size, (long) platform::alternateSignalStackSize);
}
