/*
 * Runs an AppcastUpdater against an HTTP server on this computer and checks what it reports, what
 * it requests and what it leaves on disk. A test builds an UpdaterRig, puts a feed on the server,
 * calls init and then asks for a check or moves a clock of its own to make one due. Results come
 * back two ways: callbacks on another thread raise the global counters, and notices for the dialog
 * are collected while the test runs messages. A download starts from the function carried by the
 * updateFound notice, once the updater is idle again.
 */
#include "platform/AppcastUpdater.h"

#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/PollUntil.h"
#include "support/SignalStackProbe.h"
#include "support/RecordingDesktopFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace tonefold::test;

namespace
{
// The callbacks are plain functions without arguments, so they have no way to reach a rig and
// count in globals instead. These are atomic because the callbacks run on the updater's thread
// while the test reads them, and each new UpdaterRig sets them back.
std::atomic<int> foundCount { 0 }, notFoundCount { 0 }, errorCount { 0 };
std::atomic<bool> calledOnMessageThread { false };

// Only ever sets the flag, so a single callback on the message thread is enough to show up at the
// end of a test.
void noteThread()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        calledOnMessageThread = true;
}

// The thread is noted before the count goes up, so a test that sees the new count also sees the
// flag.
void onFound()      { noteThread(); ++foundCount; }
void onNotFound()   { noteThread(); ++notFoundCount; }
void onError()      { noteThread(); ++errorCount; }

juce::String base64 (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size);
}

/** A signing key pair made for the test. */
struct KeyPair
{
    KeyPair()
    {
        // sodium_init gives 0 the first time, 1 when it has already run and -1 on failure, so
        // later key pairs in the same process pass as well.
        EXPECT_GE (sodium_init(), 0);
        crypto_sign_keypair (publicKey, secretKey);
    }

    juce::String publicKeyText() const   { return base64 (publicKey, sizeof (publicKey)); }

    // Signs the whole block in one go and gives the detached signature as base64, the form the
    // feed carries. The length argument may be null because these signatures have a fixed size.
    juce::String sign (const juce::MemoryBlock& data) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (data.getData()), data.getSize(), secretKey);
        return base64 (signature, sizeof (signature));
    }

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES] {};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES] {};
};

// The same 200000 bytes on every call, so what was served can be compared with what was written.
// Byte i is the low eight bits of i * 7: byte 37 is 259 - 256 = 3.
juce::MemoryBlock updateFileBytes()
{
    juce::MemoryBlock bytes (200000);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);

    return bytes;
}

// Lists an old 0.0.1 release ahead of the one asked for, so taking the first item would give the
// wrong answer. The arguments go into the XML as they are, without escaping, so they must not hold
// an ampersand, a quote or an angle bracket.
juce::String feedWith (const juce::String& version, const juce::String& enclosureUrl, juce::int64 length, const juce::String& signature)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
  <item><sparkle:version>0.0.1</sparkle:version><enclosure url="https://old.example.org/a" length="1" sparkle:edSignature="x"/></item>
  <item><title>Tonefold )" + version + R"(</title><sparkle:version>)" + version + R"(</sparkle:version>
    <sparkle:releaseNotesLink>https://updates.example.org/notes.html</sparkle:releaseNotesLink>
    <enclosure url=")" + enclosureUrl + R"(" length=")" + juce::String (length) + R"(" sparkle:edSignature=")" + signature + R"("/></item>
</channel></rss>)";
}

LoopbackHttpServer::Reply textReply (const juce::String& text, int status = 200)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.body = text;
    reply.contentType = "application/rss+xml";
    return reply;
}

// The update file holds zero bytes, the very first one included, at which a juce::String would
// end; so it travels in the bytes field and not in the text body.
LoopbackHttpServer::Reply bytesReply (const juce::MemoryBlock& bytes)
{
    LoopbackHttpServer::Reply reply;
    reply.bytes = bytes;
    reply.contentType = "application/octet-stream";
    return reply;
}

/** The updater of a program at version 0.1.7 against a feed on this computer, with its result
    callbacks counted and its dialog's notices recorded. */
struct UpdaterRig
{
    // Everything is set here except init, which is left to the test so that it can first put up a
    // feed or change a setting.
    explicit UpdaterRig (AppcastUpdater::Clock clock = {})
        : updater ("0.1.7", downloads.get(), std::move (clock))
    {
        // Counts left over from an earlier rig would otherwise add to this one's.
        foundCount = notFoundCount = errorCount = 0;
        calledOnMessageThread = false;

        // The temporary strings here and on the next line die at the end of their statements, so
        // the text passed is valid only during the call.
        updater.setAppcastUrl ((server.baseUrl() + "/appcast.xml").toRawUTF8());
        updater.setEddsaPublicKey (keys.publicKeyText().toRawUTF8());
        updater.setAutomaticCheckForUpdates (1);
        // In seconds: 21600 is six hours.
        updater.setUpdateCheckInterval (21600);
        updater.setDidFindUpdateCallback (&onFound);
        updater.setDidNotFindUpdateCallback (&onNotFound);
        updater.setErrorCallback (&onError);
        // The presenter holds a pointer to this rig, so a rig must stay where it was built for as
        // long as notices can arrive.
        updater.setDialogPresenter ([this] (const UpdateNotice& notice) { notices.push_back (notice); });
    }

    ~UpdaterRig()
    {
        // The updater is shut down first and the messages run afterwards, while the notices list
        // and the other members still exist. The condition is never true, so the run lasts its
        // full time.
        updater.cleanup();
        // Notices already posted find the updater gone.
        runMessagesUntil ([] { return false; }, 20);
    }

    juce::String fileUrl (const juce::String& path = "/files/tonefold-9.9.tar.gz") const   { return server.baseUrl() + path; }

    void serveFeed (const juce::String& text, int status = 200)   { server.setReplyFor ("/appcast.xml", textReply (text, status)); }

    /** Serves the file and a feed offering it as version 9.9, with this length and signature. */
    void offer (const juce::MemoryBlock& served, juce::int64 length, const juce::String& signature,
                const juce::String& path = "/files/tonefold-9.9.tar.gz")
    {
        // The server gets the path without its query while the feed keeps the whole URL: for
        // "/files/a.sh?x=/y" the reply is stored under "/files/a.sh". A path without a question
        // mark is used whole.
        server.setReplyFor (path.upToFirstOccurrenceOf ("?", false, false), bytesReply (served));
        serveFeed (feedWith ("9.9", fileUrl (path), length, signature));
    }

    /** Waits for the dialog's next notice of the kind; false when none came in time. */
    bool waitForNotice (UpdateNotice::Kind kind)
    {
        // Looks at the last notice only. One of the right kind that is already there counts at
        // once, but one that has since been followed by another kind is missed.
        return runMessagesUntil ([&] { return ! notices.empty() && notices.back().kind == kind; }, 20000);
    }

    // Folders and hidden files are listed too, so a leftover shows up whatever its name;
    // subfolders are not searched.
    juce::Array<juce::File> filesInDownloads() const
    {
        return downloads.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    }

    // The order matters: the updater is built from the downloads folder, so that must come first,
    // and as members are destroyed in reverse, the updater goes before the folder, the keys and
    // the server.
    LoopbackHttpServer server;
    KeyPair keys;
    TempFolder downloads;
    AppcastUpdater updater;
    std::vector<UpdateNotice> notices;
};
} // namespace

TEST (AppcastUpdaterTest, ACheckWithTheDialogReportsFoundNoneOrFailedFromItsOwnThread)
{
    struct Case
    {
        const char* name;
        std::function<void (UpdaterRig&)> serve;
        UpdateNotice::Kind kind;
        int found, notFound, error;
    };

    // The padding comment is 16 characters long, so maxFeedBytes / 16 + 1 copies pass the limit
    // even when the division rounds down. Comments are valid XML, which leaves the size as the
    // only reason to fail.
    const auto bigFeed = juce::String::repeatedString ("<!-- padding -->", (int) AppcastUpdater::maxFeedBytes / 16 + 1);

    // The program is at 0.1.7. In 0.10.0 the second part, 10, is above 1, so it is newer; the
    // suffix in 0.1.7beta puts that one before 0.1.7, so it is not offered.
    const Case cases[] {
        { "a newer release", [] (UpdaterRig& r) { r.serveFeed (feedWith ("0.10.0", r.fileUrl(), 5, "c2ln")); },
          UpdateNotice::Kind::updateFound, 1, 0, 0 },
        { "the same release", [] (UpdaterRig& r) { r.serveFeed (feedWith ("0.1.7", r.fileUrl(), 5, "c2ln")); },
          UpdateNotice::Kind::noUpdate, 0, 1, 0 },
        { "an older release", [] (UpdaterRig& r) { r.serveFeed (feedWith ("0.1.7beta", r.fileUrl(), 5, "c2ln")); },
          UpdateNotice::Kind::noUpdate, 0, 1, 0 },
        { "no feed there", [] (UpdaterRig& r) { r.serveFeed ("missing", 404); },
          UpdateNotice::Kind::checkFailed, 0, 0, 1 },
        { "a malformed feed", [] (UpdaterRig& r) { r.serveFeed ("<rss><channel><item><sparkle:version>9"); },
          UpdateNotice::Kind::checkFailed, 0, 0, 1 },
        { "a feed too large", [&] (UpdaterRig& r) { r.serveFeed ("<rss><channel>" + bigFeed + "</channel></rss>"); },
          UpdateNotice::Kind::checkFailed, 0, 0, 1 },
        { "a redirect away from https", [] (UpdaterRig& r)
          {
              // The target holds a good feed with a newer release, so following the redirect would
              // end in updateFound instead of checkFailed.
              LoopbackHttpServer::Reply moved;
              moved.status = 302;
              moved.location = r.server.baseUrl() + "/elsewhere.xml";
              r.server.setReplyFor ("/appcast.xml", moved);
              r.server.setReplyFor ("/elsewhere.xml", textReply (feedWith ("9.9", r.fileUrl(), 5, "c2ln")));
          },
          UpdateNotice::Kind::checkFailed, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UpdaterRig rig;
        c.serve (rig);
        rig.updater.init();
        rig.updater.checkUpdateWithUi();

        ASSERT_TRUE (rig.waitForNotice (c.kind));
        EXPECT_EQ (rig.notices.size(), 1u);
        // The counts are read without a further wait, so the callback must have run before the
        // notice is shown.
        EXPECT_EQ ((int) foundCount, c.found);
        EXPECT_EQ ((int) notFoundCount, c.notFound);
        EXPECT_EQ ((int) errorCount, c.error);

        // As the library does, the callbacks come from a thread of its own.
        EXPECT_FALSE (calledOnMessageThread);

        const auto& notice = rig.notices.back();
        EXPECT_EQ (notice.currentVersion, "0.1.7");

        if (c.kind == UpdateNotice::Kind::updateFound)
        {
            EXPECT_EQ (notice.version, "0.10.0");
            EXPECT_EQ (notice.releaseNotesUrl, "https://updates.example.org/notes.html");
            // This function is the only way the tests start a download.
            EXPECT_TRUE (notice.download != nullptr);
        }

        if (c.kind == UpdateNotice::Kind::checkFailed)
        {
            EXPECT_TRUE (notice.detail.isNotEmpty());
        }

        // The redirect's target was never asked for.
        for (const auto& request : rig.server.requests())
            EXPECT_NE (request.path(), "/elsewhere.xml");
    }
}

TEST (AppcastUpdaterTest, DownloadKeepsOnlyAFileOfTheFeedsLengthAndSignatureAndShowsIt)
{
    const auto file = updateFileBytes();
    const auto length = (juce::int64) file.getSize();

    // 199000 bytes here and 200004 in the longer copy, while the feed keeps saying 200000.
    juce::MemoryBlock truncated (file.getData(), file.getSize() - 1000);
    juce::MemoryBlock longer (file);
    longer.append ("more", 4);

    struct Case
    {
        const char* name;
        std::function<void (UpdaterRig&)> serve;
        bool kept;
    };

    // Each refused case spoils one thing. The three about the signature serve the right bytes with
    // the right length; the last three carry the right signature of the full file, so the length
    // has to give them away or the signature must fail on the bytes received.
    const Case cases[] {
        { "a good file", [&] (UpdaterRig& r) { r.offer (file, length, r.keys.sign (file)); }, true },
        { "signed with another key", [&] (UpdaterRig& r) { r.offer (file, length, KeyPair().sign (file)); }, false },
        { "a signature of other bytes", [&] (UpdaterRig& r) { r.offer (file, length, r.keys.sign (truncated)); }, false },
        { "no signature", [&] (UpdaterRig& r) { r.offer (file, length, ""); }, false },
        { "truncated", [&] (UpdaterRig& r) { r.offer (truncated, length, r.keys.sign (file)); }, false },
        { "longer than the feed says", [&] (UpdaterRig& r) { r.offer (longer, length, r.keys.sign (file)); }, false },
        { "no length", [&] (UpdaterRig& r) { r.offer (file, 0, r.keys.sign (file)); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The recorder is not handed to the rig yet collects the desktop calls it causes. Declared
        // first, it is destroyed after the updater.
        RecordingDesktopFiles desktop;
        UpdaterRig rig;
        c.serve (rig);
        rig.updater.init();
        rig.updater.checkUpdateWithUi();
        ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::updateFound));
        // The notice can arrive while the check is still winding up, so the test waits for the
        // updater to be idle before it asks for the download.
        ASSERT_TRUE (rig.updater.waitUntilIdle (20000));

        rig.notices.back().download();
        ASSERT_TRUE (rig.waitForNotice (c.kept ? UpdateNotice::Kind::downloaded : UpdateNotice::Kind::downloadFailed));
        // The notices come in a fixed order: updateFound at 0, downloading at 1, then the outcome.
        // A refused file gets its downloading notice too, since the fault only shows once the
        // transfer is under way or done.
        EXPECT_EQ (rig.notices[1].kind, UpdateNotice::Kind::downloading);
        EXPECT_EQ (rig.notices[1].version, "9.9");

        const auto files = rig.filesInDownloads();

        if (c.kept)
        {
            const auto kept = rig.downloads / "tonefold-9.9.tar.gz";
            // One entry means that no partial file is left beside the finished one.
            ASSERT_EQ (files.size(), 1);
            EXPECT_EQ (files[0], kept);
            juce::MemoryBlock written;
            kept.loadFileAsData (written);
            EXPECT_TRUE (written == file);

            EXPECT_EQ (rig.notices.back().file, kept);
            ASSERT_EQ (desktop.calls.size(), 1u);
            // The file is shown in its folder, and this is the only desktop call: the updater does
            // not open it.
            EXPECT_EQ (desktop.calls[0].first, DesktopFileAction::reveal);
            EXPECT_EQ (desktop.calls[0].second, kept);
        }
        else
        {
            // Nothing unverified is left behind, not even in part.
            EXPECT_TRUE (files.isEmpty()) << files[0].getFullPathName();
            EXPECT_TRUE (rig.notices.back().detail.isNotEmpty());
            EXPECT_TRUE (desktop.calls.empty());
        }
    }
}

TEST (AppcastUpdaterTest, TheFileNameFromTheFeedStaysInsideTheDownloadsFolder)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };

    // The escapes stand for a slash (%2F), a space (%20) and a semicolon (%3B). The first name is
    // "../../.bashrc" once decoded and must lose its folders and its leading dot. The second loses
    // its spaces, semicolon and tilde, and the slash in its query must not make "y" the name. The
    // last two leave nothing usable, so a name is made from the version.
    const Case cases[] {
        { "/files/..%2F..%2F.bashrc", "bashrc" },
        { "/files/evil%20name%3Brm%20-rf%20~.sh?x=/y", "evilnamerm-rf.sh" },
        { "/files/", "Tonefold-update-9.9" },
        { "/files/...", "Tonefold-update-9.9" },
    };

    const auto file = updateFileBytes();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        RecordingDesktopFiles desktop;
        UpdaterRig rig;
        rig.offer (file, (juce::int64) file.getSize(), rig.keys.sign (file), c.path);
        rig.updater.init();
        rig.updater.checkUpdateWithUi();
        ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::updateFound));
        ASSERT_TRUE (rig.updater.waitUntilIdle (20000));
        rig.notices.back().download();
        ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::downloaded));

        // The expected file lies directly in the downloads folder, so a name that climbed out or
        // made a subfolder fails here.
        EXPECT_EQ (rig.notices.back().file, rig.downloads / c.expected);
        EXPECT_EQ (rig.filesInDownloads().size(), 1);
    }
}

TEST (AppcastUpdaterTest, AutomaticChecksComeAMinuteAfterTheStartThenOncePerInterval)
{
    // Declared before the rig, whose updater reads it by reference, and atomic because that may
    // happen on another thread.
    std::atomic<juce::int64> clockMs { 1000000 };
    UpdaterRig rig ([&] { return clockMs.load(); });
    rig.serveFeed (feedWith ("0.1.7", rig.fileUrl(), 5, "c2ln"));

    // Moves the clock to a time counted from the start, lets the schedule act and waits for any
    // check to end. The feed offers the program's own version, so each finished check adds one to
    // notFoundCount. The result is the total so far, not the number of checks in this step.
    const auto checksAfter = [&] (juce::int64 msSinceStart)
    {
        clockMs = 1000000 + msSinceStart;
        rig.updater.runScheduledCheckIfDue();
        EXPECT_TRUE (rig.updater.waitUntilIdle (20000));
        return (int) notFoundCount;
    };

    // Nothing runs before init.
    EXPECT_EQ (checksAfter (AppcastUpdater::firstCheckDelayMs), 0);

    // The call above moved the clock on, so it is set back: the delay before the first check
    // counts from init.
    clockMs = 1000000;
    rig.updater.init();
    EXPECT_EQ (checksAfter (0), 0);
    EXPECT_EQ (checksAfter (AppcastUpdater::firstCheckDelayMs - 1), 0);
    // Due exactly when the delay is over; one millisecond earlier nothing ran.
    EXPECT_EQ (checksAfter (AppcastUpdater::firstCheckDelayMs), 1);

    // 21600 s x 1000 = 21,600,000 ms. The interval counts from the first automatic check, so the
    // second is due at the delay plus one interval.
    const auto sixHours = (juce::int64) 21600 * 1000;
    EXPECT_EQ (checksAfter (AppcastUpdater::firstCheckDelayMs + sixHours - 1), 1);
    EXPECT_EQ (checksAfter (AppcastUpdater::firstCheckDelayMs + sixHours), 2);

    // A check on demand counts as one: the next automatic check waits a whole interval from it.
    clockMs = 1000000 + 3 * sixHours;
    rig.updater.checkUpdateWithUi();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::noUpdate));
    ASSERT_TRUE (rig.updater.waitUntilIdle (20000));
    // The check on demand made the total 3 at three intervals. One millisecond short of the fourth
    // nothing is added, and at the fourth the total becomes 4.
    EXPECT_EQ (checksAfter (3 * sixHours + sixHours - 1), 3);
    EXPECT_EQ (checksAfter (4 * sixHours), 4);

    // Automatic checks without a dialog: the user only hears of them through the callbacks.
    EXPECT_EQ (rig.notices.size(), 1u);
    // Three automatic checks and one on demand, each with a single request.
    EXPECT_EQ (rig.server.requests().size(), 4u);

    // After cleanup neither the schedule, even many intervals later, nor a request for a check
    // reaches the server.
    rig.updater.cleanup();
    EXPECT_EQ (checksAfter (10 * sixHours), 4);
    rig.updater.checkUpdateWithUi();
    EXPECT_EQ (rig.server.requests().size(), 4u);
}

TEST (AppcastUpdaterTest, WithAutomaticChecksOffOnlyARequestChecks)
{
    std::atomic<juce::int64> clockMs { 0 };
    UpdaterRig rig ([&] { return clockMs.load(); });
    rig.serveFeed (feedWith ("0.1.7", rig.fileUrl(), 5, "c2ln"));
    // The rig switched automatic checks on, so this has to follow its construction; it comes
    // before init so that no schedule starts with them on.
    rig.updater.setAutomaticCheckForUpdates (0);
    rig.updater.init();

    // A hundred times the first delay, so only the setting can be holding the check back.
    clockMs = 100 * AppcastUpdater::firstCheckDelayMs;
    rig.updater.runScheduledCheckIfDue();
    EXPECT_FALSE (rig.updater.isBusy());
    EXPECT_TRUE (rig.server.requests().empty());

    rig.updater.checkUpdateWithUi();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::noUpdate));
    EXPECT_EQ (rig.server.requests().size(), 1u);
}

TEST (AppcastUpdaterTest, ACheckAskedForWhileAnAutomaticOneRunsShowsThatOnesResult)
{
    std::atomic<juce::int64> clockMs { 0 };
    UpdaterRig rig ([&] { return clockMs.load(); });
    auto slowFeed = textReply (feedWith ("0.1.7", rig.fileUrl(), 5, "c2ln"));
    // The server holds its reply for two seconds, which leaves time to ask for the second check
    // while the first is still waiting.
    slowFeed.delayMs = 2000;
    rig.server.setReplyFor ("/appcast.xml", slowFeed);
    rig.updater.init();

    clockMs = AppcastUpdater::firstCheckDelayMs;
    rig.updater.runScheduledCheckIfDue();
    // Had the automatic check already ended, the request below would start one of its own and the
    // test would show nothing.
    ASSERT_TRUE (rig.updater.isBusy());
    rig.updater.checkUpdateWithUi();

    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::noUpdate));
    // One request and one callback for both: the second call joined the running check. An
    // automatic check shows no notice by itself, so the one that came is due to that call.
    EXPECT_EQ (rig.server.requests().size(), 1u);
    EXPECT_EQ ((int) notFoundCount, 1);
}

TEST (AppcastUpdaterTest, ChecksRunOnAThreadWithAStackForTheCrashHandler)
{
    UpdaterRig rig;
    rig.serveFeed (feedWith ("0.1.7", rig.fileUrl(), 5, "c2ln"));
    // Taken once the rig and its server exist but before init, so that threads which come with the
    // check can be told from those already there.
    const auto before = SignalStackProbe::threadIds();

    rig.updater.init();
    rig.updater.checkUpdateWithUi();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::noUpdate));

    // A handler for a stack overflow cannot run on the stack that is full, and an alternate signal
    // stack belongs to one thread only, so each new thread needs its own. An empty list means none
    // lacked it.
    EXPECT_EQ (SignalStackProbe::threadsWithoutSignalStack (before), juce::StringArray());
}

TEST (AppcastUpdaterTest, LinksPlantedInTheDownloadsWayAreNeitherFollowedNorReplaced)
{
    const auto file = updateFileBytes();
    RecordingDesktopFiles desktop;
    UpdaterRig rig;
    TempFolder elsewhere;

    // Links waiting under the partial file's name and the final one, pointing where nothing is yet.
    const auto partialTrap = elsewhere / "through-the-partial";
    const auto finalTrap = elsewhere / "through-the-final-name";
    // The call is made on the target and takes the link to create. As the targets do not exist,
    // both links dangle, and a plain write to either name would create the file in the other
    // folder.
    ASSERT_TRUE (partialTrap.createSymbolicLink (rig.downloads / "tonefold-9.9.tar.gz.part", false));
    ASSERT_TRUE (finalTrap.createSymbolicLink (rig.downloads / "tonefold-9.9.tar.gz", false));

    rig.offer (file, (juce::int64) file.getSize(), rig.keys.sign (file));
    rig.updater.init();
    rig.updater.checkUpdateWithUi();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::updateFound));
    ASSERT_TRUE (rig.updater.waitUntilIdle (20000));
    rig.notices.back().download();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::downloaded)) << rig.notices.back().detail;

    // Nothing appeared at the targets, so no write went through the links; the two checks below
    // show that the links themselves were left as they were.
    EXPECT_FALSE (partialTrap.exists());
    EXPECT_FALSE (finalTrap.exists());
    EXPECT_EQ ((rig.downloads / "tonefold-9.9.tar.gz.part").getLinkedTarget(), partialTrap);
    EXPECT_EQ ((rig.downloads / "tonefold-9.9.tar.gz").getLinkedTarget(), finalTrap);

    // The file took the next free name, and nothing partial is left.
    const auto kept = rig.downloads / "tonefold-9.9.tar (2).gz";
    // The number goes before the last extension only, so it lands between ".tar" and ".gz".
    EXPECT_EQ (rig.notices.back().file, kept);
    juce::MemoryBlock written;
    kept.loadFileAsData (written);
    EXPECT_TRUE (written == file);
    // The two links and the finished file.
    EXPECT_EQ (rig.filesInDownloads().size(), 3);
}

TEST (AppcastUpdaterTest, AFolderEveryUserMayWriteToGetsNoDownload)
{
    const auto file = updateFileBytes();
    RecordingDesktopFiles desktop;
    UpdaterRig rig;
    // Writable for every user, with the sticky bit as on /tmp. That bit stops users from removing
    // each other's files but not from adding names of their own, so the folder is refused all the
    // same.
    ASSERT_EQ (::chmod (rig.downloads.get().getFullPathName().toRawUTF8(), 01777), 0);

    rig.offer (file, (juce::int64) file.getSize(), rig.keys.sign (file));
    rig.updater.init();
    rig.updater.checkUpdateWithUi();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::updateFound));
    ASSERT_TRUE (rig.updater.waitUntilIdle (20000));
    rig.notices.back().download();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::downloadFailed));

    // The file and its signature are good, and the wording ties the failure to the folder rather
    // than to some other cause.
    EXPECT_TRUE (rig.notices.back().detail.contains ("every user")) << rig.notices.back().detail;
    EXPECT_TRUE (rig.filesInDownloads().isEmpty());
    EXPECT_TRUE (desktop.calls.empty());
}

TEST (AppcastUpdaterTest, TheDialogOffersTheNewestReleaseThatHasAFileForThisSystem)
{
    const auto file = updateFileBytes();
    RecordingDesktopFiles desktop;
    UpdaterRig rig;
    rig.offer (file, (juce::int64) file.getSize(), rig.keys.sign (file));

    // A newer release published for another system only, listed before the one for this system.
    const auto feed = feedWith ("9.9", rig.fileUrl(), (juce::int64) file.getSize(), rig.keys.sign (file))
                          .replace ("<channel>", R"(<channel><item><sparkle:version>10.0</sparkle:version>
                              <enclosure sparkle:os="windows" url="https://x.example.org/10.0.exe" length="5" sparkle:edSignature="eA=="/></item>)");
    // Replaces the feed that offer put up under the same path; the file it serves stays in place.
    rig.serveFeed (feed);

    rig.updater.init();
    rig.updater.checkUpdateWithUi();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::updateFound));
    EXPECT_EQ (rig.notices.back().version, "9.9");
    ASSERT_TRUE (rig.updater.waitUntilIdle (20000));

    // The download succeeds only if the URL, length and signature belong to 9.9 as well, and not
    // just the version shown.
    rig.notices.back().download();
    ASSERT_TRUE (rig.waitForNotice (UpdateNotice::Kind::downloaded)) << rig.notices.back().detail;
}
