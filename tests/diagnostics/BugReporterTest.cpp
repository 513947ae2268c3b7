#include "diagnostics/BackendClient.h"
#include "diagnostics/BugReporter.h"
#include "support/BareProcessor.h"
#include "support/ChildRoutines.h"
#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::TempFolder;

namespace
{
constexpr const char* testKey = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl";

BackendSettings testBackend()
{
    BackendSettings backend;
    backend.url = "https://reports.example.org/";
    backend.apiKey = testKey;
    backend.deviceHashSalt = "test-salt";
    return backend;
}

/** Answers like the server would and remembers what it was asked. */
struct ScriptedPoster
{
    bool connected = true;
    int status = 200;
    juce::String reply { "17" };

    int calls = 0;
    juce::String url, body, key;
    int timeoutMs = 0;

    BugReporter::Poster poster()
    {
        return [this] (const juce::String& u, const juce::String& b, const juce::String& k, bool& c, int& s, int t)
        {
            ++calls;
            url = u;
            body = b;
            key = k;
            timeoutMs = t;
            c = connected;
            s = connected ? status : 0;
            return connected ? juce::JSON::fromString (reply) : juce::var();
        };
    }
};

BugReportRequest requestWith (juce::var info = {}, juce::String email = {})
{
    BugReportRequest request;
    request.description = "The chord name froze.";
    request.contactEmail = std::move (email);
    request.systemInfo = std::move (info);
    request.includeLog = false;
    return request;
}

juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add (property.name.toString());

    return keys;
}

juce::var objectWith (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object.get());
}

/** An object whose one-line JSON text is exactly the given number of characters. */
juce::var objectOfLength (int length)
{
    const auto empty = objectWith ({ { "layout", juce::String() } });
    const auto padding = length - BugReporter::jsonLength (empty);
    return objectWith ({ { "layout", juce::String::repeatedString ("x", padding) } });
}

juce::var midiInputs (int count, int nameLength)
{
    juce::Array<juce::var> inputs;

    for (int i = 0; i < count; ++i)
        inputs.add (objectWith ({ { "name", juce::String (i) + juce::String::repeatedString ("m", nameLength) },
                                  { "listening", true } }));

    return inputs;
}

juce::var withoutTruncated (juce::var info)
{
    auto copy = info.clone();
    copy.getDynamicObject()->removeProperty ("truncated");
    return copy;
}

const tonefold::test::ChildRoutine notConfiguredRoutine ("bug-report-not-configured-logs-once", [] (const juce::String&)
{
    LogCapture log;

    for (int i = 0; i < 3; ++i)
    {
        const auto result = BugReporter::notConfiguredResult();
        if (result.code != 1 || result.message != "Bug reports are not set up in this build: no server address is configured.")
            return 2;
    }

    return log.count ("Bug report not sent: no backend is configured.") == 1 && log.lines().size() == 1 ? 0 : 1;
});
} // namespace

//==============================================================================
TEST (BugReporterTest, RequestGoesToTheRpcUrlWithTheKeyAndTheTimeOut)
{
    ScriptedPoster server;
    BugReporter::postReport (requestWith(), {}, testBackend(), server.poster());

    EXPECT_EQ (server.calls, 1);
    EXPECT_EQ (server.url, "https://reports.example.org/rest/v1/rpc/submit_bug_report");
    EXPECT_EQ (server.key, testKey);
    EXPECT_EQ (server.timeoutMs, 15000);
}

TEST (BugReporterTest, BodyKeepsTheParameterOrderAndWritesNulls)
{
    ScriptedPoster server;
    BugReporter::postReport (requestWith(), {}, testBackend(), server.poster());
    const auto body = juce::JSON::parse (server.body);

    EXPECT_EQ (keysOf (body), juce::StringArray ({ "p_device_hash", "p_app_version", "p_platform", "p_wrapper", "p_host",
                                                   "p_description", "p_contact_email", "p_system_info", "p_log_tail" }));
    EXPECT_EQ (body["p_device_hash"].toString(), BackendClient::deviceHash ("test-salt"));
    EXPECT_EQ (body["p_platform"].toString(), "Linux");
    EXPECT_EQ (body["p_description"].toString(), "The chord name froze.");
    EXPECT_EQ (body["p_log_tail"].toString(), "");

    // Without diagnostics and without an address, the fields are null rather than missing or "".
    for (const auto* key : { "p_app_version", "p_wrapper", "p_host", "p_contact_email", "p_system_info" })
    {
        SCOPED_TRACE (key);
        EXPECT_TRUE (body[key].isVoid());
        EXPECT_TRUE (server.body.contains (juce::String ("\"") + key + "\": null"));
    }

    // One line, members separated by ", " and names from values by ": ".
    EXPECT_FALSE (server.body.containsAnyOf ("\r\n"));
    EXPECT_TRUE (server.body.startsWith ("{\"p_device_hash\": \""));
}

TEST (BugReporterTest, BodyTakesVersionWrapperAndHostFromTheDiagnostics)
{
    struct Case
    {
        juce::var info;
        juce::var version, wrapper, host;
    };

    const Case cases[] {
        { objectWith ({ { "appVersion", "0.1.7" }, { "wrapper", "Standalone" } }), "0.1.7", "Standalone", {} },
        { objectWith ({ { "appVersion", "0.1.7" }, { "wrapper", "VST3" }, { "host", "Reaper" } }), "0.1.7", "VST3", "Reaper" },
        { juce::var ("not an object"), {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::JSON::toString (c.info, true));
        ScriptedPoster server;
        BugReporter::postReport (requestWith (c.info, "ann@example.org"), "tail", testBackend(), server.poster());
        const auto body = juce::JSON::parse (server.body);

        EXPECT_EQ (body["p_app_version"], c.version);
        EXPECT_EQ (body["p_wrapper"], c.wrapper);
        EXPECT_EQ (body["p_host"], c.host);
        EXPECT_TRUE (body["p_host"].isVoid() == c.host.isVoid());
        EXPECT_EQ (body["p_contact_email"].toString(), "ann@example.org");
        EXPECT_EQ (body["p_log_tail"].toString(), "tail");
        EXPECT_EQ (body["p_system_info"].isObject(), c.info.isObject());

        if (c.info.isObject())
        {
            EXPECT_EQ (juce::JSON::toString (body["p_system_info"], true), juce::JSON::toString (c.info, true));
        }
    }
}

TEST (BugReporterTest, RepliesMapToResultsAndRefusalsAreLogged)
{
    struct Case
    {
        bool connected;
        int status;
        const char* reply;
        int code;
        juce::int64 id;
        const char* logLine;   // nullptr: nothing logged
    };

    const char* sent = "Your report has been sent. We'll look into it.";
    const char* noConnection = "Couldn't reach the server. Check your connection and try again.";
    const char* rateLimited = "Too many reports have been sent recently. Please try again later.";
    const char* badEmail = "That email address doesn't look right.";
    const char* longDescription = "Please keep the description under 5000 characters.";
    const char* refused = "The server couldn't accept the report. Please try again later.";

    const Case cases[] {
        { false, 0, "", 1, 0, nullptr },
        { true, 200, "17", 0, 17, nullptr },
        { true, 201, "17.9", 0, 17, nullptr },
        { true, 299, "9007199254740993", 0, 9007199254740993LL, nullptr },
        { true, 200, "1e30", 0, std::numeric_limits<juce::int64>::max(), nullptr },
        // A number is an id only in a successful reply.
        { true, 400, "17", 4, 0, "Bug report rejected: (no message)" },
        { true, 302, "17", 4, 0, "Bug report rejected: (no message)" },
        { true, 500, "17", 4, 0, "Bug report rejected: (no message)" },
        { true, 429, R"({"message": "Rate limit exceeded"})", 2, 0, "Bug report rejected: Rate limit exceeded" },
        { true, 400, R"({"message": "RATE LIMIT: 5 per hour", "code": "P0001"})", 2, 0, "Bug report rejected: RATE LIMIT: 5 per hour" },
        { true, 400, R"({"message": "invalid Email and description too long"})", 3, 0, "Bug report rejected: invalid Email and description too long" },
        { true, 400, R"({"message": "Description too long"})", 3, 0, "Bug report rejected: Description too long" },
        { true, 400, R"({"message": "over the rate limit"})", 4, 0, "Bug report rejected: over the rate limit" },
        { true, 400, R"({"message": "over the rate limit for this email"})", 3, 0, "Bug report rejected: over the rate limit for this email" },
        { true, 200, R"({"message": "rate limit"})", 2, 0, "Bug report rejected: rate limit" },
        { true, 400, R"({"message": 42})", 4, 0, "Bug report rejected: 42" },
        { true, 400, R"({"error": "email"})", 4, 0, "Bug report rejected: (no message)" },
        { true, 500, "<html>Bad gateway</html>", 4, 0, "Bug report rejected: (no message)" },
        { true, 200, "", 4, 0, "Bug report rejected: (no message)" },
        { true, 200, R"("17")", 4, 0, "Bug report rejected: (no message)" },
        { true, 200, "[17]", 4, 0, "Bug report rejected: (no message)" },
        { true, 200, "true", 4, 0, "Bug report rejected: (no message)" },
    };

    const char* messages[] { sent, noConnection, rateLimited, nullptr, refused };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.reply);
        ScriptedPoster server;
        server.connected = c.connected;
        server.status = c.status;
        server.reply = c.reply;

        LogCapture log;
        const auto result = BugReporter::postReport (requestWith(), {}, testBackend(), server.poster());

        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.id, c.id);

        const auto* expectedMessage = c.code != 3 ? messages[c.code]
                                                  : juce::String (c.reply).containsIgnoreCase ("email") ? badEmail : longDescription;
        EXPECT_EQ (result.message, expectedMessage);

        EXPECT_EQ (log.lines(), c.logLine != nullptr ? juce::StringArray (c.logLine) : juce::StringArray());
    }
}

//==============================================================================
TEST (BugReporterTest, DiagnosticsWithinTheLimitGoOutUnchanged)
{
    for (const auto length : { 2, 13999, 14000 })
    {
        SCOPED_TRACE (length);
        const auto info = length == 2 ? objectWith ({}) : objectOfLength (length);
        ASSERT_EQ (BugReporter::jsonLength (info), length);

        const auto trimmed = BugReporter::trimToLimit (info);
        EXPECT_EQ (juce::JSON::toString (trimmed, true), juce::JSON::toString (info, true));
        EXPECT_FALSE (trimmed.hasProperty ("truncated"));
        EXPECT_NE (trimmed.getDynamicObject(), info.getDynamicObject());
    }
}

TEST (BugReporterTest, DiagnosticsOverTheLimitAreAlwaysMarkedTruncated)
{
    const auto info = objectOfLength (14001);
    const auto before = juce::JSON::toString (info, true);
    const auto trimmed = BugReporter::trimToLimit (info);

    EXPECT_EQ (keysOf (trimmed), juce::StringArray ({ "layout", "truncated" }));
    EXPECT_EQ (trimmed["truncated"], juce::var (true));
    EXPECT_EQ (trimmed["layout"], info["layout"]);
    EXPECT_EQ (juce::JSON::toString (info, true), before);
}

TEST (BugReporterTest, MidiInputsAreRemovedFromTheEndUntilTheTextFits)
{
    auto info = objectWith ({ { "appVersion", "0.1.7" }, { "midiInputs", midiInputs (40, 400) }, { "sourceMode", 0 } });
    const auto before = juce::JSON::toString (info, true);
    ASSERT_GT (BugReporter::jsonLength (info), 14000);

    const auto trimmed = BugReporter::trimToLimit (info);
    const auto* kept = trimmed["midiInputs"].getArray();
    ASSERT_NE (kept, nullptr);

    EXPECT_GT (kept->size(), 0);
    EXPECT_LT (kept->size(), 40);
    EXPECT_LE (BugReporter::jsonLength (withoutTruncated (trimmed)), 14000);
    EXPECT_EQ (trimmed["truncated"], juce::var (true));
    EXPECT_EQ (keysOf (trimmed), juce::StringArray ({ "appVersion", "midiInputs", "sourceMode", "truncated" }));

    // The first entries survive, and one more would not have fitted.
    for (int i = 0; i < kept->size(); ++i)
        EXPECT_TRUE ((*kept)[i]["name"].toString().startsWith (juce::String (i) + "m"));

    auto oneMore = withoutTruncated (trimmed);
    oneMore["midiInputs"].getArray()->add ((*info["midiInputs"].getArray())[kept->size()]);
    EXPECT_GT (BugReporter::jsonLength (oneMore), 14000);

    // The caller's object is not touched.
    EXPECT_EQ (juce::JSON::toString (info, true), before);
}

TEST (BugReporterTest, RecentCrashesKeepOneEntryInTheLoopThenGoWhole)
{
    const auto crash = [] (int size) { return objectWith ({ { "record", juce::String::repeatedString ("c", size) } }); };

    // Several small crashes: trimmed from the end, the MIDI inputs untouched.
    {
        juce::Array<juce::var> crashes;
        for (int i = 0; i < 30; ++i)
            crashes.add (crash (600));

        const auto info = objectWith ({ { "midiInputs", midiInputs (2, 10) }, { "recentCrashes", crashes } });
        const auto trimmed = BugReporter::trimToLimit (info);

        EXPECT_EQ (trimmed["midiInputs"].getArray()->size(), 2);
        EXPECT_GT (trimmed["recentCrashes"].getArray()->size(), 1);
        EXPECT_LT (trimmed["recentCrashes"].getArray()->size(), 30);
        EXPECT_EQ (trimmed["truncated"], juce::var (true));
    }

    // A single oversized crash: the loop leaves it, then the whole property goes.
    {
        const auto info = objectWith ({ { "midiInputs", midiInputs (2, 10) },
                                        { "recentCrashes", juce::Array<juce::var> { crash (15000) } } });
        const auto trimmed = BugReporter::trimToLimit (info);

        EXPECT_EQ (keysOf (trimmed), juce::StringArray ({ "midiInputs", "truncated" }));
        EXPECT_EQ (trimmed["midiInputs"].getArray()->size(), 2);
    }
}

TEST (BugReporterTest, WhatStillDoesNotFitLosesBothListsAndIsSentAnyway)
{
    const auto info = objectWith ({ { "layout", juce::String::repeatedString ("L", 15000) },
                                    { "midiInputs", midiInputs (3, 10) },
                                    { "recentCrashes", juce::Array<juce::var> { juce::var ("a"), juce::var ("b") } } });
    const auto trimmed = BugReporter::trimToLimit (info);

    EXPECT_EQ (keysOf (trimmed), juce::StringArray ({ "layout", "truncated" }));
    EXPECT_GT (BugReporter::jsonLength (trimmed), 14000);
}

TEST (BugReporterTest, ValuesThatAreNotObjectsAreCopiedAsTheyAre)
{
    const juce::var values[] { juce::var(), juce::var (12), juce::var (juce::String::repeatedString ("s", 20000)),
                               juce::var (juce::Array<juce::var> { 1, 2 }) };

    for (const auto& value : values)
        EXPECT_EQ (juce::JSON::toString (BugReporter::trimToLimit (value), true), juce::JSON::toString (value, true));
}

TEST (BugReporterTest, JsonLengthCountsCharactersOfTheOneLineText)
{
    EXPECT_EQ (BugReporter::jsonLength (objectWith ({ { "a", 1 } })), 8);   // {"a": 1}
    EXPECT_EQ (BugReporter::jsonLength (juce::var()), 4);                     // null
    EXPECT_EQ (BugReporter::jsonLength (juce::var ("ab")), 4);                // "ab"
}

//==============================================================================
namespace
{
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

TEST (BugReporterTest, LogTailOfMissingOrUnreadableLogsIsEmpty)
{
    TempFolder folder;
    EXPECT_EQ (BugReporter::readLogTail (juce::File(), "/home/ann"), "");
    EXPECT_EQ (BugReporter::readLogTail (folder / "missing.log", "/home/ann"), "");
    EXPECT_EQ (BugReporter::readLogTail (folder.get(), "/home/ann"), "");

    writeBytes (folder / "empty.log", {});
    EXPECT_EQ (BugReporter::readLogTail (folder / "empty.log", "/home/ann"), "");
}

TEST (BugReporterTest, LogTailWindowAtAndAroundItsSize)
{
    TempFolder folder;
    const auto file = folder / "Tonefold.log";

    // Exactly the window: sent whole, first line included.
    {
        const auto text = "first line\n" + juce::String::repeatedString ("y", 65536 - 11 - 1) + "\n";
        ASSERT_EQ (text.getNumBytesAsUTF8(), 65536u);
        writeBytes (file, bytesOf (text));
        EXPECT_TRUE (BugReporter::readLogTail (file, "/home/ann") == text);
    }

    // One byte more: the first byte is not read, and the tail starts after the next line break.
    {
        const auto text = "Xfirst line\nsecond\n" + juce::String::repeatedString ("y", 65537 - 19 - 1) + "\n";
        ASSERT_EQ (text.getNumBytesAsUTF8(), 65537u);
        writeBytes (file, bytesOf (text));
        EXPECT_TRUE (BugReporter::readLogTail (file, "/home/ann") == text.fromFirstOccurrenceOf ("first line\n", false, false));
    }

    // The first line break right at the start of the window.
    {
        const auto text = "X\n" + juce::String::repeatedString ("y", 65534) + "\n";
        ASSERT_EQ (text.getNumBytesAsUTF8(), 65537u);
        writeBytes (file, bytesOf (text));
        EXPECT_TRUE (BugReporter::readLogTail (file, "/home/ann") == juce::String::repeatedString ("y", 65534) + "\n");
    }

    // A cut window without any line break.
    {
        writeBytes (file, bytesOf (juce::String::repeatedString ("z", 70000)));
        EXPECT_EQ (BugReporter::readLogTail (file, "/home/ann"), "");
    }

    // The window starting inside a character of several bytes: that line is dropped whole.
    {
        const auto rest = juce::String::fromUTF8 ("Akkord \xe2\x80\x94 C\xe2\x99\xaf\n") + juce::String::repeatedString ("y", 65516) + "\n";
        juce::MemoryBlock bytes;
        bytes.append ("\xe2\x80\x94\n", 4);   // an em dash and a line break; the window starts after its first byte
        bytes.append (rest.toRawUTF8(), rest.getNumBytesAsUTF8());
        ASSERT_EQ (bytes.getSize(), 65537u);

        writeBytes (file, bytes);
        EXPECT_TRUE (BugReporter::readLogTail (file, "/home/ann") == rest);
    }
}

TEST (BugReporterTest, LogTailWritesTheHomeFolderAsATilde)
{
    struct Case
    {
        const char* home;
        const char* text;
        const char* expected;
    };

    const Case cases[] {
        { "/home/ann", "opened /home/ann/Music/x.mid\n", "opened ~/Music/x.mid\n" },
        { "/home/ann", "opened /HOME/Ann/Music/x.mid and /home/ann\n", "opened ~/Music/x.mid and ~\n" },
        { "C:\\Users\\Ann", "C:\\Users\\Ann\\Music and c:/users/ann/Videos\n", "~\\Music and ~/Videos\n" },
        { "/", "at /usr/lib\n", "at /usr/lib\n" },
        { "", "at /usr/lib\n", "at /usr/lib\n" },
    };

    TempFolder folder;
    const auto file = folder / "Tonefold.log";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        writeBytes (file, bytesOf (c.text));
        EXPECT_EQ (BugReporter::readLogTail (file, c.home), c.expected);
    }

    // The tests' own home folder.
    const auto home = folder.get().getFullPathName();
    writeBytes (file, bytesOf ("saved " + home + "/layout.xml\n"));
    EXPECT_EQ (BugReporter::readLogTail (file, home), "saved ~/layout.xml\n");
}

//==============================================================================
namespace
{
struct ResultProbe
{
    int calls = 0;
    bool onMessageThread = false;
    BugReporter::Result last;

    BugReporter::ResultCallback callback()
    {
        return [this] (BugReporter::Result result)
        {
            ++calls;
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            last = std::move (result);
        };
    }
};

BugReporter::AliveToken aliveToken()
{
    return std::make_shared<std::atomic<bool>> (true);
}
} // namespace

TEST (BugReporterTest, JobLogsTheIdAndWhetherTheLogWasAsked)
{
    TempFolder folder;
    const auto logFile = folder / "Tonefold.log";
    logFile.replaceWithText ("line one\nline two\n", false, false, "\n");

    struct Case
    {
        bool includeLog;
        bool fileExists;
        const char* expectedLine;
        const char* expectedTail;
    };

    const Case cases[] {
        { true, true, "Bug report submitted, id=17 (with log)", "line one\nline two\n" },
        { false, true, "Bug report submitted, id=17 (no log)", "" },
        // The suffix follows the request, even when there was nothing to attach.
        { true, false, "Bug report submitted, id=17 (with log)", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedLine);
        ScriptedPoster server;
        ResultProbe probe;

        BugReporter::Job job;
        job.request = requestWith();
        job.request.includeLog = c.includeLog;
        job.alive = aliveToken();
        job.callback = probe.callback();
        job.backend = testBackend();
        job.poster = server.poster();
        job.logFile = c.fileExists ? logFile : folder / "missing.log";

        LogCapture log;
        BugReporter::submit (job);

        EXPECT_EQ (juce::JSON::parse (server.body)["p_log_tail"].toString(), c.expectedTail);
        EXPECT_EQ (log.lines(), juce::StringArray (c.expectedLine));

        // The result arrives later, on the message thread.
        EXPECT_EQ (probe.calls, 0);
        EXPECT_TRUE (tonefold::test::runMessagesUntil ([&probe] { return probe.calls == 1; }));
        EXPECT_TRUE (probe.onMessageThread);
        EXPECT_EQ (probe.last.code, 0);
        EXPECT_EQ (probe.last.id, 17);
    }
}

TEST (BugReporterTest, AFailedJobLogsNoSuccessAndNothingForNoConnection)
{
    ScriptedPoster server;
    server.connected = false;
    ResultProbe probe;

    BugReporter::Job job;
    job.request = requestWith();
    job.alive = aliveToken();
    job.callback = probe.callback();
    job.backend = testBackend();
    job.poster = server.poster();

    LogCapture log;
    BugReporter::submit (job);
    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&probe] { return probe.calls == 1; }));
    EXPECT_EQ (probe.last.code, 1);
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (BugReporterTest, ResultsAreDroppedWhenTheTokenFalls)
{
    // Already false before posting: nothing is posted.
    {
        ResultProbe probe;
        auto alive = aliveToken();
        alive->store (false);
        BugReporter::postResult ({ 0, 17, "sent" }, alive, probe.callback());
        EXPECT_FALSE (tonefold::test::runMessagesUntil ([&probe] { return probe.calls > 0; }, 200));
    }

    // Falls after posting, before the message thread runs the callback.
    {
        ResultProbe probe;
        auto alive = aliveToken();
        BugReporter::postResult ({ 0, 17, "sent" }, alive, probe.callback());
        alive->store (false);
        EXPECT_FALSE (tonefold::test::runMessagesUntil ([&probe] { return probe.calls > 0; }, 200));
    }

    // An empty callback or no token at all is harmless.
    BugReporter::postResult ({ 0, 17, "sent" }, aliveToken(), {});
    BugReporter::postResult ({ 0, 17, "sent" }, nullptr, [] (BugReporter::Result) { FAIL(); });
    tonefold::test::runMessagesUntil ([] { return false; }, 100);
}

TEST (BugReporterTest, WithoutABackendNothingIsSentAndTheAnswerComesAtOnce)
{
    const auto previous = BackendClient::settings();
    BackendClient::setSettings ({});

    ResultProbe probe;
    BugReporter::submitAsync (requestWith(), aliveToken(), probe.callback());

    EXPECT_TRUE (tonefold::test::runMessagesUntil ([&probe] { return probe.calls == 1; }, 2000));
    EXPECT_TRUE (probe.onMessageThread);
    EXPECT_EQ (probe.last.code, 1);
    EXPECT_EQ (probe.last.message, "Bug reports are not set up in this build: no server address is configured.");

    BackendClient::setSettings (previous);
}

TEST (BugReporterTest, TheNotSetUpLineIsLoggedOncePerRun)
{
    EXPECT_EQ (tonefold::test::runChildRoutine ("bug-report-not-configured-logs-once", {}), 0);
}

TEST (BugReporterTest, TheKeyGoesNowhereButThePoster)
{
    TempFolder folder;
    const auto logFile = folder / "Tonefold.log";
    logFile.replaceWithText ("a log line\n", false, false, "\n");

    for (const auto* reply : { "17", R"({"message": "rate limit"})" })
    {
        ScriptedPoster server;
        server.reply = reply;
        server.status = juce::String (reply) == "17" ? 200 : 429;
        ResultProbe probe;

        BugReporter::Job job;
        job.request = requestWith (objectWith ({ { "appVersion", "0.1.7" } }), "ann@example.org");
        job.request.includeLog = true;
        job.alive = aliveToken();
        job.callback = probe.callback();
        job.backend = testBackend();
        job.poster = server.poster();
        job.logFile = logFile;

        LogCapture log;
        BugReporter::submit (job);
        tonefold::test::runMessagesUntil ([&probe] { return probe.calls == 1; });

        EXPECT_EQ (server.key, testKey);
        EXPECT_FALSE (server.body.contains (testKey));
        EXPECT_FALSE (server.url.contains (testKey));
        EXPECT_FALSE (probe.last.message.contains (testKey));

        for (const auto& line : log.lines())
            EXPECT_FALSE (line.contains (testKey)) << line;
    }
}

TEST (BugReporterTest, SystemInfoDescribesThisSystemAndTheProcessor)
{
    const std::pair<juce::AudioProcessor::WrapperType, const char*> wrappers[] {
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
    };

    for (const auto& [type, name] : wrappers)
    {
        SCOPED_TRACE (name);
        tonefold::test::BareProcessor processor (type, 48000.0, 256);

        const juce::var info (BugReporter::buildSystemInfo (processor).get());
        const bool standalone = type == juce::AudioProcessor::wrapperType_Standalone;

        juce::StringArray expectedKeys { "appVersion", "os", "osIs64Bit", "device", "cpu", "cpuCores", "ramMB", "language", "wrapper" };
        if (! standalone)
            expectedKeys.add ("host");
        expectedKeys.addArray (juce::StringArray { "sampleRate", "blockSize" });

        EXPECT_EQ (keysOf (info), expectedKeys);
        EXPECT_EQ (info["appVersion"].toString(), "0.1.7");
        EXPECT_EQ (info["os"].toString(), juce::SystemStats::getOperatingSystemName());
        EXPECT_EQ (info["osIs64Bit"], juce::var (true));
        EXPECT_EQ (info["device"].toString(), "Linux (Desktop)");
        EXPECT_TRUE (info["cpuCores"].isInt());
        EXPECT_GT (static_cast<int> (info["ramMB"]), 0);
        EXPECT_TRUE (info["language"].toString().isNotEmpty());
        EXPECT_EQ (info["wrapper"].toString(), name);
        EXPECT_TRUE (info["sampleRate"].isDouble());
        EXPECT_EQ (static_cast<double> (info["sampleRate"]), 48000.0);
        EXPECT_EQ (static_cast<int> (info["blockSize"]), 256);

        if (! standalone)
        {
            EXPECT_EQ (info["host"].toString(), juce::String (juce::PluginHostType().getHostDescription()));
        }
    }
}
