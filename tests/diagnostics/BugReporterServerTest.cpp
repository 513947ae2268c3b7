#include "diagnostics/BackendClient.h"
#include "diagnostics/BugReporter.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/StringArrayPrinter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::LoopbackHttpServer;
using tonefold::test::TempFolder;

namespace
{
constexpr const char* testKey = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoiYW5vbiJ9.dGVzdC1zaWduYXR1cmU";

class BugReporterServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isListening());
        backend.url = server.baseUrl();
        backend.apiKey = testKey;
    }

    /** Posts through the real client to the local server; keeps the exact body it sent. */
    BugReporter::Poster recordingPoster()
    {
        return [this] (const juce::String& url, const juce::String& body, const juce::String& key, bool& connected,
                       int& status, int timeoutMs)
        {
            sentBody = body;
            return BackendClient::postJson (url, body, key, connected, status, timeoutMs);
        };
    }

    BugReporter::Result post (const BugReportRequest& request, const juce::String& tail = {}, int timeoutMs = 5000)
    {
        return BugReporter::postReport (request, tail, backend, recordingPoster(), timeoutMs);
    }

    /** The one request the server got, as parsed JSON. */
    juce::var receivedBody()
    {
        const auto all = server.requests();
        EXPECT_EQ (all.size(), 1u);
        return all.empty() ? juce::var() : juce::JSON::parse (all.front().bodyText());
    }

    static BugReportRequest request (const juce::String& description = "The staff shows the wrong clef.")
    {
        BugReportRequest r;
        r.description = description;
        r.includeLog = false;
        return r;
    }

    LoopbackHttpServer server;
    BackendSettings backend;
    juce::String sentBody;
};

juce::var objectOfLength (int length)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("layout", juce::String());
    const auto padding = length - BugReporter::jsonLength (juce::var (object.get()));
    object->setProperty ("layout", juce::String::repeatedString ("x", padding));
    return juce::var (object.get());
}
} // namespace

TEST_F (BugReporterServerTest, TheRequestCarriesTheRpcPathTheFourHeadersAndTheBodyAsSent)
{
    auto r = request (juce::String::fromUTF8 ("Akkord \xe2\x80\x94 C\xe2\x99\xaf stays after release \xf0\x9f\x8e\xb9"));
    r.contactEmail = "ann@example.org";
    const auto result = post (r, "log line\n");

    EXPECT_EQ (result.code, 0);
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& received = requests.front();

    EXPECT_EQ (received.requestLine, "POST /rest/v1/rpc/submit_bug_report HTTP/1.1");
    EXPECT_EQ (received.headerValues ("apikey"), juce::StringArray (testKey));
    EXPECT_EQ (received.headerValues ("Authorization"), juce::StringArray (juce::String ("Bearer ") + testKey));
    EXPECT_EQ (received.headerValues ("Content-Type"), juce::StringArray ("application/json"));
    EXPECT_EQ (received.headerValues ("Accept"), juce::StringArray ("application/json"));

    // The body arrives byte for byte as the client sent it, as UTF-8.
    EXPECT_TRUE (received.body == juce::MemoryBlock (sentBody.toRawUTF8(), sentBody.getNumBytesAsUTF8()));
    const auto body = juce::JSON::parse (received.bodyText());
    // Characters outside ASCII travel as escapes, beyond the basic plane as a surrogate pair.
    EXPECT_TRUE (received.bodyText().contains (R"("p_description": "Akkord \u2014 C\u266f stays after release \ud83c\udfb9")"));
    EXPECT_EQ (body["p_contact_email"].toString(), "ann@example.org");
    EXPECT_EQ (body["p_log_tail"].toString(), "log line\n");

    // The key is in exactly the two headers, and nowhere else in the request.
    int linesWithKey = 0;
    for (const auto& line : received.headerLines)
        linesWithKey += line.contains (testKey) ? 1 : 0;

    EXPECT_EQ (linesWithKey, 2);
    EXPECT_FALSE (received.requestLine.contains (testKey));
    EXPECT_FALSE (received.bodyText().contains (testKey));
}

TEST_F (BugReporterServerTest, TrailingSlashesOfTheBaseAddressDoNotReachThePath)
{
    backend.url = server.baseUrl() + "//";
    post (request());
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests().front().path(), "/rest/v1/rpc/submit_bug_report");
}

TEST_F (BugReporterServerTest, RepliesMapByStatusAndMessage)
{
    struct Case
    {
        int status;
        const char* body;
        int code;
        juce::int64 id;
    };

    const Case cases[] {
        { 200, "17", 0, 17 },
        { 200, " 42\n", 0, 42 },
        { 201, "9007199254740993", 0, 9007199254740993LL },
        { 400, R"({"message": "rate limit exceeded"})", 2, 0 },
        { 400, R"({"message": "invalid email"})", 3, 0 },
        { 400, R"({"message": "description too long"})", 3, 0 },
        { 400, "17", 4, 0 },
        { 500, "<html><body>Bad gateway</body></html>", 4, 0 },
        { 200, "not json", 4, 0 },
        { 204, "", 4, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.body);
        LoopbackHttpServer::Reply reply;
        reply.status = c.status;
        reply.body = c.body;
        server.setReply (reply);

        const auto result = post (request());
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.id, c.id);
    }
}

TEST_F (BugReporterServerTest, ARedirectIsNotFollowed)
{
    LoopbackHttpServer::Reply reply;
    reply.status = 302;
    reply.body = "17";
    reply.location = server.baseUrl() + "/elsewhere";
    server.setReply (reply);

    LogCapture log;
    const auto result = post (request());

    EXPECT_EQ (result.code, 4);
    EXPECT_TRUE (log.contains ("Bug report rejected: (no message)"));

    // Give a followed redirect time to arrive; there must be none.
    EXPECT_FALSE (server.waitForRequests (2, 500));
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests().front().path(), "/rest/v1/rpc/submit_bug_report");
}

TEST_F (BugReporterServerTest, AClosedPortIsNoConnection)
{
    int closedPort = 0;
    {
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        closedPort = probe.getBoundPort();
    }

    bool connected = true;
    int status = -1;
    const auto reply = BackendClient::postJson ("http://127.0.0.1:" + juce::String (closedPort) + "/rest/v1/rpc/submit_bug_report",
                                                "{}", testKey, connected, status, 2000);
    EXPECT_FALSE (connected);
    EXPECT_EQ (status, 0);
    EXPECT_TRUE (reply.isVoid());

    LogCapture log;
    backend.url = "http://127.0.0.1:" + juce::String (closedPort);
    EXPECT_EQ (post (request()).code, 1);
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (BugReporterServerTest, AServerThatNeverAnswersEndsAsNoConnectionWithinTheTimeOut)
{
    LoopbackHttpServer::Reply reply;
    reply.silent = true;
    server.setReply (reply);

    const auto start = juce::Time::getMillisecondCounter();
    const auto result = post (request(), {}, 1000);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_EQ (result.code, 1);
    EXPECT_EQ (result.message, "Couldn't reach the server. Check your connection and try again.");
    EXPECT_LT (elapsed, 10000u);
    EXPECT_EQ (server.requests().size(), 1u);
}

TEST_F (BugReporterServerTest, AnAddressThatIsNotAllowedIsNeverContacted)
{
    // 127.0.0.2 is on this machine too, so nothing leaves it even if the check failed.
    for (const auto& url : { "http://127.0.0.2:" + juce::String (server.port()) + "/rest/v1/rpc/submit_bug_report",
                             juce::String ("ftp://127.0.0.1:") + juce::String (server.port()) })
    {
        SCOPED_TRACE (url);
        bool connected = true;
        int status = -1;
        BackendClient::postJson (url, "{}", testKey, connected, status, 1000);
        EXPECT_FALSE (connected);
        EXPECT_EQ (status, 0);
    }

    EXPECT_FALSE (server.waitForRequests (1, 200));
}

TEST_F (BugReporterServerTest, DiagnosticsAtAndAroundTheLimit)
{
    for (const auto length : { 13999, 14000, 14001 })
    {
        SCOPED_TRACE (length);
        LoopbackHttpServer server2;
        backend.url = server2.baseUrl();

        auto r = request();
        r.systemInfo = objectOfLength (length);
        EXPECT_EQ (post (r).code, 0);

        const auto requests = server2.requests();
        ASSERT_EQ (requests.size(), 1u);
        const auto info = juce::JSON::parse (requests.front().bodyText())["p_system_info"];
        EXPECT_EQ (info.hasProperty ("truncated"), length > 14000);
        EXPECT_EQ (info["layout"], r.systemInfo["layout"]);
    }
}

TEST_F (BugReporterServerTest, LogTailAtAndAroundTheWindow)
{
    TempFolder folder;
    const auto logFile = folder / "Tonefold.log";

    for (const auto size : { 65535, 65536, 65537 })
    {
        SCOPED_TRACE (size);
        LoopbackHttpServer server2;
        backend.url = server2.baseUrl();

        const auto text = "head\n" + juce::String::repeatedString ("t", size - 6) + "\n";
        ASSERT_TRUE (logFile.replaceWithText (text, false, false, "\n"));
        ASSERT_EQ (logFile.getSize(), size);

        bool called = false;
        BugReporter::Job job;
        job.request = request();
        job.request.includeLog = true;
        job.alive = std::make_shared<std::atomic<bool>> (true);
        job.callback = [&called] (BugReporter::Result result) { called = result.code == 0; };
        job.backend = backend;
        job.poster = recordingPoster();
        job.logFile = logFile;
        job.timeoutMs = 5000;

        BugReporter::submit (job);
        EXPECT_TRUE (tonefold::test::runMessagesUntil ([&called] { return called; }, 5000));

        const auto requests = server2.requests();
        ASSERT_EQ (requests.size(), 1u);
        const auto tail = juce::JSON::parse (requests.front().bodyText())["p_log_tail"].toString();
        const auto expected = size <= 65536 ? text : text.fromFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (tail == expected) << "tail of " << tail.length() << " characters";
    }
}

TEST_F (BugReporterServerTest, DescriptionAndAddressAtTheirLongestArriveWhole)
{
    auto r = request (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 5000));
    r.contactEmail = juce::String::repeatedString ("a", 254 - 12) + "@example.org";
    ASSERT_EQ (r.contactEmail.length(), 254);

    EXPECT_EQ (post (r).code, 0);
    const auto body = receivedBody();
    EXPECT_TRUE (body["p_description"].toString() == r.description);
    EXPECT_EQ (body["p_contact_email"].toString(), r.contactEmail);
}

TEST_F (BugReporterServerTest, AReportThroughThePoolAnswersOnTheMessageThread)
{
    const auto previous = BackendClient::settings();
    BackendClient::setSettings (backend);

    LogCapture log;
    int calls = 0;
    bool onMessageThread = false;
    BugReporter::Result last;

    BugReporter::submitAsync (request(), std::make_shared<std::atomic<bool>> (true), [&] (BugReporter::Result result)
    {
        ++calls;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        last = result;
    });

    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&calls] { return calls > 0; }, 20000));
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (last.code, 0);
    EXPECT_EQ (last.id, 1);
    EXPECT_TRUE (log.contains ("Bug report submitted, id=1 (no log)"));

    for (const auto& line : log.lines())
        EXPECT_FALSE (line.contains (testKey));

    BackendClient::setSettings (previous);
}

TEST_F (BugReporterServerTest, ACallerThatWentAwayDuringTheRequestIsNeverCalled)
{
    const auto previous = BackendClient::settings();
    BackendClient::setSettings (backend);

    LoopbackHttpServer::Reply reply;
    reply.delayMs = 300;
    server.setReply (reply);

    LogCapture log;
    auto alive = std::make_shared<std::atomic<bool>> (true);
    bool called = false;
    BugReporter::submitAsync (request(), alive, [&called] (BugReporter::Result) { called = true; });

    ASSERT_TRUE (server.waitForRequests (1, 10000));
    alive->store (false);

    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&log] { return log.contains ("Bug report submitted, id=1 (no log)"); }));
    tonefold::test::runMessagesUntil ([] { return false; }, 200);
    EXPECT_FALSE (called);

    BackendClient::setSettings (previous);
}
