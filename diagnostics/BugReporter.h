#pragma once

#include "diagnostics/BackendSettings.h"
#include "diagnostics/BugReportRequest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

/** Sends one bug report to the backend as a job on the backend pool and hands the outcome back to
    the message thread. Keeps no state between reports. Nothing here throws: every outcome is a
    Result. */
class BugReporter final
{
public:
    /** How a report went: code 0 sent (id = the new report's id), 1 no reply from the server,
        2 rate limited, 3 the server refused a field, 4 any other refusal. */
    struct Result
    {
        int code = 0;
        juce::int64 id = 0;
        juce::String message;
    };

    /** True while the caller exists; the caller clears it before it goes away. */
    using AliveToken = std::shared_ptr<std::atomic<bool>>;
    using ResultCallback = std::function<void (Result)>;

    /** The exchange with the server, with the contract of BackendClient::postJson. */
    using Poster = std::function<juce::var (const juce::String& url, const juce::String& body, const juce::String& apiKey,
                                            bool& connected, int& statusCode, int timeoutMs)>;

    /** One report in flight: everything the pool thread needs, owned by the job. */
    struct Job
    {
        BugReportRequest request;
        AliveToken alive;
        ResultCallback callback;
        BackendSettings backend;
        Poster poster;
        juce::File logFile;
        int timeoutMs = requestTimeoutMs;
    };

    /** Diagnostics are cut down (best effort) to this many characters of JSON text. */
    static constexpr int diagnosticsLimit = 14000;

    /** At most this many bytes of the end of the log are attached. */
    static constexpr int logTailBytes = 65536;

    static constexpr int requestTimeoutMs = 15000;

    static constexpr const char* rpcFunction = "submit_bug_report";

    /** The base diagnostics: version, system, wrapper and host, and the processor's audio setup.
        Message thread. */
    static juce::DynamicObject::Ptr buildSystemInfo (const juce::AudioProcessor& processor);

    /** Starts the report and returns at once; the callback later runs on the message thread, only
        while the token is true. Without a configured backend nothing is sent and the callback gets
        the "not set up" result. Message thread. */
    static void submitAsync (BugReportRequest request, AliveToken alive, ResultCallback callback);

    /** The job body: reads the log tail when wanted, posts the report, logs a success, and posts
        the result back. Pool thread. */
    static void submit (Job& job);

    /** Builds the request from the trimmed diagnostics, posts it and maps the reply to a Result,
        logging a refusal. Pool thread. */
    static Result postReport (const BugReportRequest& request, const juce::String& logTail,
                              const BackendSettings& backend, const Poster& poster, int timeoutMs = requestTimeoutMs);

    /** The JSON text of the request parameters, in the order the backend's function lists them. */
    static juce::String requestBody (const BugReportRequest& request, const juce::String& logTail,
                                     const juce::String& deviceHash);

    /** A deep copy of the diagnostics, cut down towards diagnosticsLimit characters: recent crashes
        and MIDI inputs go first, from the end; anything cut is marked "truncated". */
    static juce::var trimToLimit (const juce::var& info);

    /** Characters of the value's one-line JSON text. */
    static int jsonLength (const juce::var& value);

    /** The last part of the process log, with the home folder written as "~". */
    static juce::String readLogTail();

    /** The last logTailBytes bytes of a log file from just after a line break, with every
        occurrence of the home folder path (either slash direction, any letter case) written "~".
        Empty when the file is missing or unreadable. */
    static juce::String readLogTail (const juce::File& logFile, const juce::String& homeFolderPath);

    /** Posts the result to the message thread unless the token is already false; the callback runs
        there only if the token is still true. */
    static void postResult (Result result, AliveToken alive, ResultCallback callback);

    /** The answer when no backend is configured; logs that once per process. */
    static Result notConfiguredResult();

    /** What the user is told when no backend is configured. */
    static constexpr const char* notConfiguredMessage
        = "Bug reports are not set up in this build: no server address is configured.";

    /** Whether reports have somewhere to go (the backend settings name a server). */
    static bool isConfigured();

private:
    BugReporter() = delete;
};
