/*
 * Checks how an updater drives an update library and how the library's results come back. Most
 * tests use a rig that joins the updater to a fake backend, which records the calls made to it and
 * can fire its result callbacks from a worker thread. Control goes down from start, check and
 * shutdown to the backend; results come up through the message queue, so a test sees them after it
 * pumps messages. Two tests use the real Linux library instead, one of them against a local HTTP
 * server.
 */
#include "processor/AutoUpdater.h"

#include "platform/AppcastUpdater.h"
#include "support/FakeUpdaterBackend.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/StringArrayPrinter.h"

#include <gtest/gtest.h>

#include <memory>

using tonefold::test::FakeUpdaterBackend;
using tonefold::test::LogCapture;

namespace
{
const juce::String feed = "https://updates.example.org/appcast-win.xml";
// 32 bytes, 0x00..0x1f, in base64.
const juce::String key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Runs the message loop for 20 ms on the calling thread, which has to be the message thread.
// Results posted by a worker wait in the queue until a test calls this, which lets a test act
// between the posting and the delivery.
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** An updater on the fake library, with counters on its three callbacks. */
struct UpdaterRig
{
    // Leaves the updater unstarted, so a test can change the backend or replace a callback before
    // it calls start. The callbacks capture this rig, so it must stay where it was built.
    UpdaterRig()
    {
        updater = std::make_unique<AutoUpdater> (backend);
        updater->onUpdateFound = [this] { ++found; };
        updater->onNoUpdateFound = [this] { ++notFound; };
        updater->onUpdateError = [this] { ++errors; };
    }

    // The updater goes first, so a result still in the queue is dropped instead of delivered; the
    // queue is then emptied while the counters still exist.
    ~UpdaterRig()
    {
        updater.reset();
        // Nothing posted by a test may reach a later one.
        pumpMessages();
    }

    // Outlives the updater, whose destructor may still call cleanup on it.
    FakeUpdaterBackend backend;
    // Held by pointer so that a test can destroy the updater early and then look at what the
    // backend recorded.
    std::unique_ptr<AutoUpdater> updater;
    int found = 0, notFound = 0, errors = 0;
};
} // namespace

TEST (AutoUpdaterTest, StartMakesTheLibrarysCallsInOrderWithTheirArguments)
{
    UpdaterRig rig;
    rig.updater->start (feed, key);

    EXPECT_EQ (rig.backend.calls, FakeUpdaterBackend::startCalls (feed, key));
    EXPECT_TRUE (rig.updater->isInitialised());
    // Later tests fire results through these three pointers, so start has to have registered them
    // all.
    EXPECT_NE (rig.backend.found, nullptr);
    EXPECT_NE (rig.backend.notFound, nullptr);
    EXPECT_NE (rig.backend.error, nullptr);
}

TEST (AutoUpdaterTest, AStartedUpdaterIsNotStartedAgain)
{
    UpdaterRig rig;
    rig.updater->start (feed, key);
    rig.updater->start (feed, key);

    EXPECT_EQ (rig.backend.count ("init"), 1);
    // The total catches what the init count would miss: a second start that repeated even one of
    // the setup calls would push it past eight.
    EXPECT_EQ (rig.backend.calls.size(), 8);
}

TEST (AutoUpdaterTest, BadFeedsOrKeysKeepTheLibraryUncalledAndSayWhy)
{
    // A null logged text means that the refusal is checked but not its wording.
    struct Case
    {
        const char* name;
        juce::String feed, key;
        const char* logged;
    };

    // With nothing set, the feed is the one reported, so it is judged before the key. Text length
    // can't tell the key sizes apart: 31, 32 and 33 bytes all give 44 base64 characters and differ
    // in their padding (two, one and no equals signs). The 64 hex digits are also valid base64
    // characters, but they decode to 48 bytes.
    const Case cases[] = {
        { "nothing set", "", "", "Updates: no update feed is set in backend.xml; update checks are off." },
        { "no key", feed, "", "Updates: no update key is set in backend.xml; update checks are off." },
        { "plain http", "http://updates.example.org/appcast-win.xml", key,
          "Updates: the update feed in backend.xml is not an https address with a host; update checks are off." },
        { "no host", "https:///appcast-win.xml", key, nullptr },
        { "only a user part", "https://user@/appcast-win.xml", key, nullptr },
        { "no scheme", "updates.example.org/appcast-win.xml", key, nullptr },
        { "file scheme", "file:///etc/appcast-win.xml", key, nullptr },
        { "space in the address", "https://updates.example.org/app cast.xml", key, nullptr },
        { "backslash in the address", "https://updates.example.org\\@evil.example/", key, nullptr },
        { "key too short (31 bytes)", feed, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",
          "Updates: the update key in backend.xml is not a 32-byte public key in base64; update checks are off." },
        { "key too long (33 bytes)", feed, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", nullptr },
        { "key not base64", feed, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh*=", nullptr },
        { "key without padding", feed, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8", nullptr },
        { "key with padding inside", feed, "AAA=AwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8A", nullptr },
        { "key of hex text", feed, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new log and rig for each case, so a line logged by one case can't satisfy the next.
        LogCapture log;
        UpdaterRig rig;
        rig.updater->start (c.feed, c.key);

        EXPECT_TRUE (rig.backend.calls.isEmpty()) << rig.backend.calls.joinIntoString (", ");
        EXPECT_FALSE (rig.updater->isInitialised());

        if (c.logged != nullptr)
        {
            EXPECT_TRUE (log.contains (c.logged)) << log.lines().joinIntoString ("\n");
        }

        // The key is never written to the log.
        for (auto& line : log.lines())
            EXPECT_FALSE (c.key.isNotEmpty() && line.contains (c.key));

        // A check asked for now does nothing either.
        rig.updater->checkForUpdatesWithUi();
        // Shutting down an updater that never started must not reach the library's cleanup.
        rig.updater->shutdown();
        EXPECT_TRUE (rig.backend.calls.isEmpty());
    }
}

TEST (AutoUpdaterTest, FeedsAndKeysThatAreAccepted)
{
    EXPECT_TRUE (AutoUpdater::isUsableFeed ("https://updates.example.org/appcast-win.xml"));
    // The scheme is matched without regard to case, and a port and a query are allowed.
    EXPECT_TRUE (AutoUpdater::isUsableFeed ("HTTPS://Updates.Example.org:8443/feed.xml?channel=stable"));
    EXPECT_TRUE (AutoUpdater::isUsableFeed ("https://[2001:db8::1]/appcast-win.xml"));

    EXPECT_TRUE (AutoUpdater::isUsablePublicKey (key));
    // Covers the slash, a base64 character that the shared key doesn't contain.
    EXPECT_TRUE (AutoUpdater::isUsablePublicKey ("//////////////////////////////////////////8="));
    // Surrounding space is refused, not trimmed.
    EXPECT_FALSE (AutoUpdater::isUsablePublicKey (" " + key));
}

TEST (AutoUpdaterTest, WithoutAnUpdateLibraryNothingIsCalled)
{
    LogCapture log;
    UpdaterRig rig;
    // The feed and key below are good, so the absent library is the one reason left for staying
    // idle.
    rig.backend.available = false;

    rig.updater->start (feed, key);
    rig.updater->checkForUpdatesWithUi();

    EXPECT_TRUE (rig.backend.calls.isEmpty());
    EXPECT_FALSE (rig.updater->isInitialised());
    EXPECT_TRUE (log.contains ("Updates: this system has no update library; update checks are off."));
}

TEST (AutoUpdaterTest, AFeedOnThisComputerMayUsePlainHttp)
{
    // Three spellings of the loopback host: IPv4, name and bracketed IPv6. Plain http to another
    // host is refused in the table of bad feeds.
    for (const auto* local : { "http://127.0.0.1:8080/appcast.xml", "http://localhost/appcast.xml", "http://[::1]/appcast.xml" })
    {
        SCOPED_TRACE (local);
        UpdaterRig rig;
        rig.updater->start (local, key);
        EXPECT_EQ (rig.backend.calls, FakeUpdaterBackend::startCalls (local, key));
    }
}

TEST (AutoUpdaterTest, LinuxHasTheProgramsOwnUpdateLibrary)
{
    EXPECT_TRUE (UpdaterBackend::platform().isAvailable());

    // Built without a backend argument, unlike the updaters that are given a fake.
    AutoUpdater updater;
    updater.start (feed, key);
    EXPECT_TRUE (updater.isInitialised());
    updater.shutdown();
    EXPECT_FALSE (updater.isInitialised());
}

TEST (AutoUpdaterTest, ACheckReachesTheLibraryOnlyWhileItRuns)
{
    UpdaterRig rig;
    rig.updater->checkForUpdatesWithUi();
    EXPECT_EQ (rig.backend.count ("checkUpdateWithUi"), 0);

    rig.updater->start (feed, key);
    rig.updater->checkForUpdatesWithUi();
    // One, not two: the check asked for before the start was dropped, not saved up for later.
    EXPECT_EQ (rig.backend.count ("checkUpdateWithUi"), 1);

    rig.updater->shutdown();
    rig.updater->checkForUpdatesWithUi();
    EXPECT_EQ (rig.backend.count ("checkUpdateWithUi"), 1);
}

TEST (AutoUpdaterTest, ShutdownCleansTheLibraryUpOnce)
{
    UpdaterRig rig;
    rig.updater->shutdown();
    EXPECT_EQ (rig.backend.count ("cleanup"), 0);

    rig.updater->start (feed, key);
    rig.updater->shutdown();
    rig.updater->shutdown();
    EXPECT_FALSE (rig.updater->isInitialised());

    // The third chance for a repeated cleanup, after the two shutdowns.
    rig.updater.reset();
    EXPECT_EQ (rig.backend.count ("cleanup"), 1);
    EXPECT_EQ (rig.backend.calls[rig.backend.calls.size() - 1], "cleanup");
}

TEST (AutoUpdaterTest, TheDestructorCleansUpARunningLibrary)
{
    UpdaterRig rig;
    rig.updater->start (feed, key);
    rig.updater.reset();
    EXPECT_EQ (rig.backend.count ("cleanup"), 1);
}

TEST (AutoUpdaterTest, ResultsFromAWorkerThreadAreDeliveredOnceOnTheMessageThread)
{
    UpdaterRig rig;
    bool onMessageThread = false;
    // Replaces the rig's own callback, so it has to keep the count as well as note the thread.
    rig.updater->onUpdateFound = [&]
    {
        ++rig.found;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
    rig.updater->start (feed, key);

    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    EXPECT_EQ (rig.found, 0);   // not before the message thread takes it

    pumpMessages();
    EXPECT_EQ (rig.found, 1);
    EXPECT_TRUE (onMessageThread);

    // A second pump shows that the delivered result was taken off the queue.
    pumpMessages();
    EXPECT_EQ (rig.found, 1);

    FakeUpdaterBackend::fireOnWorker (rig.backend.notFound);
    FakeUpdaterBackend::fireOnWorker (rig.backend.error);
    FakeUpdaterBackend::fireOnWorker (rig.backend.error);
    pumpMessages();

    EXPECT_EQ (rig.found, 1);
    EXPECT_EQ (rig.notFound, 1);
    // Two errors count as two; results of the same kind aren't merged.
    EXPECT_EQ (rig.errors, 2);
}

TEST (AutoUpdaterTest, AResultPostedBeforeTheShutdownIsDropped)
{
    UpdaterRig rig;
    rig.updater->start (feed, key);

    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    // The result is already queued here, so whether the updater is still running has to be decided
    // at delivery, not at posting.
    rig.updater->shutdown();
    pumpMessages();

    EXPECT_EQ (rig.found, 0);
}

TEST (AutoUpdaterTest, AResultPostedBeforeTheUpdaterIsDestroyedIsDropped)
{
    UpdaterRig rig;
    rig.updater->start (feed, key);
    // Copied while the updater is alive, so that a late call from the library can be played after
    // it has gone.
    const auto found = rig.backend.found;

    FakeUpdaterBackend::fireOnWorker (found);
    rig.updater.reset();
    pumpMessages();

    // And one that comes after it has gone.
    FakeUpdaterBackend::fireOnWorker (found);
    pumpMessages();

    EXPECT_EQ (rig.found, 0);
}

TEST (AutoUpdaterTest, AResultWithItsCallbackClearedIsDropped)
{
    UpdaterRig rig;
    rig.updater->start (feed, key);

    // Cleared after the start, so an empty callback has to be noticed when the result is
    // delivered.
    rig.updater->onUpdateFound = nullptr;
    rig.updater->onNoUpdateFound = nullptr;
    rig.updater->onUpdateError = nullptr;

    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    FakeUpdaterBackend::fireOnWorker (rig.backend.notFound);
    FakeUpdaterBackend::fireOnWorker (rig.backend.error);
    pumpMessages();

    EXPECT_EQ (rig.found + rig.notFound + rig.errors, 0);
}

TEST (AutoUpdaterTest, ACallbackMayClearItselfWhileItRuns)
{
    UpdaterRig rig;
    int calls = 0;
    rig.updater->onUpdateFound = [&]
    {
        // This replaces the function that is running, and the next line still uses a captured
        // reference. The updater must therefore keep what it runs alive apart from the member. The
        // second queued result then finds no callback, which leaves the count at one.
        rig.updater->onUpdateFound = nullptr;
        ++calls;
    };
    rig.updater->start (feed, key);

    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    pumpMessages();

    EXPECT_EQ (calls, 1);
}

TEST (AutoUpdaterTest, OnlyTheUpdaterThatStartedLastReceivesResults)
{
    FakeUpdaterBackend secondBackend;
    UpdaterRig rig;
    rig.updater->start (feed, key);

    AutoUpdater second (secondBackend);
    int secondFound = 0;
    second.onUpdateFound = [&] { ++secondFound; };
    second.start (feed, key);

    // Fired through the first backend's pointer, yet it arrives at the second updater: the
    // receiver is the updater that started last, not the one whose backend reports.
    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    pumpMessages();
    EXPECT_EQ (rig.found, 0);
    EXPECT_EQ (secondFound, 1);

    second.shutdown();
}

TEST (AutoUpdaterTest, TheLinuxLibrarysResultsReachTheCallbacksOnTheMessageThread)
{
    struct Case
    {
        const char* name;
        const char* feed;
        int status;
        int expectedFound, expectedNotFound, expectedErrors;
    };

    // The library is built as version 0.1.7, so 99.0 counts as an update, an equal 0.1.7 as none,
    // and a 500 reply as an error.
    const Case cases[] {
        { "newer", "<rss xmlns:sparkle=\"s\"><channel><item><sparkle:version>99.0</sparkle:version>"
                   "<enclosure url=\"https://updates.example.org/tonefold-99.0.tar.gz\" length=\"5\" sparkle:edSignature=\"c2ln\"/>"
                   "</item></channel></rss>", 200, 1, 0, 0 },
        { "same", "<rss xmlns:sparkle=\"s\"><channel><item><sparkle:version>0.1.7</sparkle:version></item></channel></rss>", 200, 0, 1, 0 },
        { "failed", "gone", 500, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tonefold::test::LoopbackHttpServer server;
        tonefold::test::LoopbackHttpServer::Reply reply;
        reply.status = c.status;
        reply.body = c.feed;
        server.setReply (reply);

        tonefold::test::TempFolder downloads;
        // Declared before the updater that refers to it, so it is destroyed after it.
        AppcastUpdater library ("0.1.7", downloads.get());
        AutoUpdater updater (library);

        int found = 0, notFound = 0, errors = 0;
        // Once a callback arrives on another thread this stays false, whatever follows.
        bool allOnMessageThread = true;
        const auto count = [&] (int& n)
        {
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++n;
        };

        updater.onUpdateFound = [&] { count (found); };
        updater.onNoUpdateFound = [&] { count (notFound); };
        updater.onUpdateError = [&] { count (errors); };

        updater.start (server.baseUrl() + "/appcast.xml", key);
        ASSERT_TRUE (updater.isInitialised());
        updater.checkForUpdatesWithUi();

        // Waits for a result instead of a fixed 20 ms, because the check includes an HTTP request.
        EXPECT_TRUE (tonefold::test::runMessagesUntil ([&] { return found + notFound + errors > 0; }));
        EXPECT_EQ (found, c.expectedFound);
        EXPECT_EQ (notFound, c.expectedNotFound);
        EXPECT_EQ (errors, c.expectedErrors);
        EXPECT_TRUE (allOnMessageThread);

        updater.shutdown();
        // Empties the queue while the counters that the callbacks refer to are still in scope.
        pumpMessages();
    }
}
