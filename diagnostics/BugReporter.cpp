/*
 * Turns one bug report into a JSON call to the backend and brings the outcome back to the message
 * thread. submitAsync packs the request, the backend settings and the poster into a Job. On the
 * backend pool, submit reads the log tail, postReport builds the body, posts it and maps the reply
 * to a Result, and postResult queues the callback. Without a configured backend the pool is
 * skipped, yet the answer still travels through postResult. Caller and job share the alive flag,
 * which must be cleared before whatever the callback refers to is destroyed.
 */
#include "diagnostics/BugReporter.h"

#include "diagnostics/BackendClient.h"
#include "log/CrashLog.h"
#include "log/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Fixed texts for the user; the server's own wording goes to the log only.
constexpr const char* sentMessage = "Your report has been sent. We'll look into it.";
constexpr const char* noConnectionMessage = "Couldn't reach the server. Check your connection and try again.";
constexpr const char* rateLimitMessage = "Too many reports have been sent recently. Please try again later.";
constexpr const char* emailMessage = "That email address doesn't look right.";
constexpr const char* descriptionMessage = "Please keep the description under 5000 characters.";
constexpr const char* refusedMessage = "The server couldn't accept the report. Please try again later.";

/** A property of an object, or void when the value is not an object or lacks it. */
juce::var propertyOf (const juce::var& object, const juce::Identifier& name)
{
    if (auto* dynamic = object.getDynamicObject())
        return dynamic->getProperty (name);

    return {};
}

// A bool or a numeric string does not count, so a reply of true or "42" is not taken for an id.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** The number as a report id; a fraction is cut off, and a value beyond 64 bits is clamped
    (converting it unclamped would be undefined). */
juce::int64 idFrom (const juce::var& value)
{
    // Integers convert exactly; sending them through double as well would round ids above 2^53.
    if (! value.isDouble())
        return static_cast<juce::int64> (value);

    const auto number = std::trunc (static_cast<double> (value));
    constexpr auto lowest = static_cast<double> (std::numeric_limits<juce::int64>::min());
    constexpr auto highest = 9223372036854774784.0;   // the largest double below 2^63

    // Negated so that NaN, which fails every comparison, also ends here instead of reaching the
    // cast.
    if (! (number >= lowest))
        return std::numeric_limits<juce::int64>::min();

    // Doubles just below 2^63 are 1024 apart, so anything above this bound is at least 2^63 and
    // would overflow the cast. An ordinary 42.9 passes both checks and becomes 42.
    if (number > highest)
        return std::numeric_limits<juce::int64>::max();

    return static_cast<juce::int64> (number);
}

/** UTF-8 text of a byte range; invalid sequences are decoded leniently instead of asserting. */
juce::String decodeUtf8 (juce::MemoryBlock bytes)
{
    // Measured before the terminator is added, which keeps that byte out of the text. The data
    // pointer is taken after the append, since appending may move the block.
    const auto size = bytes.getSize();
    bytes.append ("\0", 1);   // a terminator stops a sequence cut at the end from reading past it
    const auto* start = static_cast<const char*> (bytes.getData());
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + size));
}
} // namespace

juce::DynamicObject::Ptr BugReporter::buildSystemInfo (const juce::AudioProcessor& processor)
{
    juce::DynamicObject::Ptr info (new juce::DynamicObject());
    const auto language = juce::SystemStats::getUserLanguage();
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    info->setProperty ("appVersion", JucePlugin_VersionString);
    info->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    info->setProperty ("osIs64Bit", true);
    info->setProperty ("device", "Linux (Desktop)");
    info->setProperty ("cpu", juce::SystemStats::getCpuModel().trim());
    info->setProperty ("cpuCores", juce::SystemStats::getNumPhysicalCpus());
    info->setProperty ("ramMB", juce::SystemStats::getMemorySizeInMegabytes());
    info->setProperty ("language", language.isNotEmpty() ? language : juce::String ("en"));
    info->setProperty ("wrapper", juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType));

    // A standalone run has no host, so the key is left out and requestBody then sends a null
    // p_host.
    if (! standalone)
        info->setProperty ("host", juce::PluginHostType().getHostDescription());

    info->setProperty ("sampleRate", processor.getSampleRate());
    info->setProperty ("blockSize", processor.getBlockSize());
    return info;
}

void BugReporter::submitAsync (BugReportRequest request, AliveToken alive, ResultCallback callback)
{
    auto backend = BackendClient::settings();

    if (! backend.isConfigured())
    {
        // Goes through the message queue as well, so the callback never runs inside submitAsync,
        // whichever path is taken.
        postResult (notConfiguredResult(), std::move (alive), std::move (callback));
        return;
    }

    // Held by shared pointer: copying the lambda copies only the pointer, and the job lives until
    // the pool has finished with it.
    auto job = std::make_shared<Job>();
    job->request = std::move (request);
    job->alive = std::move (alive);
    job->callback = std::move (callback);
    job->backend = std::move (backend);
    job->poster = &BackendClient::postJson;
    job->logFile = CrashLog::logFile();

    BackendClient::backgroundPool ([job] { submit (*job); });
}

void BugReporter::submit (Job& job)
{
    // Read here, not in submitAsync, so the file access stays off the message thread. The success
    // line below is logged later and so is not part of this report's own tail.
    const auto logTail = job.request.includeLog
                             ? readLogTail (job.logFile, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName())
                             : juce::String();

    auto result = postReport (job.request, logTail, job.backend, job.poster, job.timeoutMs);

    if (result.code == 0)
        logLine ("Bug report submitted, id=" + juce::String (result.id)
                 + (job.request.includeLog ? " (with log)" : " (no log)"));

    postResult (std::move (result), job.alive, job.callback);
}

juce::String BugReporter::requestBody (const BugReportRequest& request, const juce::String& logTail,
                                       const juce::String& deviceHash)
{
    // Trimming takes away only the crash and MIDI lists, so the version, wrapper and host copied
    // out below survive it. Void diagnostics stay void, and those parameters are then written as
    // null.
    const auto info = trimToLimit (request.systemInfo);
    const bool hasInfo = info.getDynamicObject() != nullptr;

    juce::DynamicObject::Ptr parameters (new juce::DynamicObject());
    parameters->setProperty ("p_device_hash", deviceHash);
    parameters->setProperty ("p_app_version", propertyOf (info, "appVersion"));
    parameters->setProperty ("p_platform", "Linux");
    parameters->setProperty ("p_wrapper", propertyOf (info, "wrapper"));
    parameters->setProperty ("p_host", propertyOf (info, "host"));
    parameters->setProperty ("p_description", request.description);
    // An empty address is sent as null, not as an empty string.
    parameters->setProperty ("p_contact_email", request.contactEmail.isNotEmpty() ? juce::var (request.contactEmail) : juce::var());
    parameters->setProperty ("p_system_info", hasInfo ? info : juce::var());
    parameters->setProperty ("p_log_tail", logTail);

    return juce::JSON::toString (juce::var (parameters.get()), true);
}

BugReporter::Result BugReporter::postReport (const BugReportRequest& request, const juce::String& logTail,
                                             const BackendSettings& backend, const Poster& poster, int timeoutMs)
{
    const auto body = requestBody (request, logTail, BackendClient::deviceHash (backend.deviceHashSalt));

    // These start as failure: without a poster they stay untouched and the outcome is code 1.
    bool connected = false;
    int status = 0;
    const auto reply = poster != nullptr
                           ? poster (BackendClient::rpcUrl (backend.url, rpcFunction), body, backend.apiKey, connected, status, timeoutMs)
                           : juce::var();

    if (! connected)
        return { 1, 0, noConnectionMessage };

    // Only a number in a successful reply is a new report's id: an error page or an error status
    // that happens to carry a number is a refusal.
    if (status >= 200 && status < 300 && isNumber (reply))
        return { 0, idFrom (reply), sentMessage };

    const auto message = propertyOf (reply, "message").toString();
    // The default for a reply that is no object, has no message or has an unknown one. The tests
    // below run in order, so a message naming both email and description gets the email text.
    Result result { 4, 0, refusedMessage };

    if (message.startsWithIgnoreCase ("rate limit"))
        result = { 2, 0, rateLimitMessage };
    else if (message.containsIgnoreCase ("email"))
        result = { 3, 0, emailMessage };
    else if (message.containsIgnoreCase ("description"))
        result = { 3, 0, descriptionMessage };

    logLine ("Bug report rejected: " + (message.isNotEmpty() ? message : juce::String ("(no message)")));
    return result;
}

int BugReporter::jsonLength (const juce::var& value)
{
    // One-line form, the same as requestBody writes, so the limit is measured on the text that is
    // sent.
    return juce::JSON::toString (value, true).length();
}

juce::var BugReporter::trimToLimit (const juce::var& info)
{
    // Cutting works on a clone because the caller's object, and the arrays inside it, must stay
    // whole.
    auto copy = info.clone();
    auto* object = copy.getDynamicObject();

    if (object == nullptr || jsonLength (copy) <= diagnosticsLimit)
        return copy;

    // Captures by reference and serialises again on each call, so every removal is measured. With
    // 15000 characters and crashes taking 800 each, two are removed (14200, then 13400) and the
    // loop stops.
    const auto overLimit = [&copy] { return jsonLength (copy) > diagnosticsLimit; };

    if (auto* crashes = object->getProperty ("recentCrashes").getArray())
    {
        // Stops at one entry; if even that is too much, the whole key goes, and only then are the
        // MIDI inputs touched.
        while (crashes->size() > 1 && overLimit())
            crashes->removeLast();

        if (overLimit())
            object->removeProperty ("recentCrashes");
    }

    if (auto* inputs = object->getProperty ("midiInputs").getArray())
        while (! inputs->isEmpty() && overLimit())
            inputs->removeLast();

    // Last resort, which also covers values under these keys that are not arrays and so were
    // passed over above.
    if (overLimit())
    {
        object->removeProperty ("recentCrashes");
        object->removeProperty ("midiInputs");
    }

    object->setProperty ("truncated", true);
    return copy;
}

juce::String BugReporter::readLogTail()
{
    return readLogTail (CrashLog::logFile(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
}

juce::String BugReporter::readLogTail (const juce::File& logFile, const juce::String& homeFolderPath)
{
    if (logFile == juce::File() || ! logFile.existsAsFile())
        return {};

    juce::FileInputStream in (logFile);
    if (in.failedToOpen())
        return {};

    const auto size = in.getTotalLength();
    const bool cut = size > logTailBytes;

    // A log of 70000 bytes is read from offset 4464; one of exactly 65536 is read whole and keeps
    // its first line.
    if (cut)
        in.setPosition (size - logTailBytes);

    juce::MemoryBlock bytes;
    // The cap still matters for a smaller file, because the log can grow after its size was taken.
    in.readIntoMemoryBlock (bytes, logTailBytes);

    if (cut)
    {
        // The window starts mid-line: keep what follows its first line break. A line break byte is
        // never part of a longer UTF-8 sequence, so searching the bytes is exact.
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto* end = data + bytes.getSize();
        const auto* lineBreak = std::find (data, end, '\n');

        // One line fills the whole window; its start is lost, so nothing is returned rather than a
        // fragment.
        if (lineBreak == end)
            return {};

        bytes.removeSection (0, static_cast<size_t> (lineBreak + 1 - data));
    }

    auto text = decodeUtf8 (std::move (bytes));

    // An empty path has nothing to match, and a home of "/" would turn each slash in the log into
    // "~".
    if (homeFolderPath.length() > 1)
    {
        text = text.replace (homeFolderPath, "~", true);
        text = text.replace (homeFolderPath.replaceCharacter ('\\', '/'), "~", true);
    }

    return text;
}

void BugReporter::postResult (Result result, AliveToken alive, ResultCallback callback)
{
    // Spares the queue a message nobody waits for; a null token counts as gone.
    if (alive == nullptr || ! alive->load())
        return;

    juce::MessageManager::callAsync ([result = std::move (result), alive = std::move (alive), callback = std::move (callback)]
    {
        // Checked again because the owner may have gone while the message was queued. If the flag
        // is cleared on the message thread, it cannot change between this test and the call.
        if (alive->load() && callback != nullptr)
            callback (result);
    });
}

bool BugReporter::isConfigured()
{
    return BackendClient::settings().isConfigured();
}

BugReporter::Result BugReporter::notConfiguredResult()
{
    static std::atomic<bool> logged { false };

    // exchange returns the previous value, so just one caller sees false and logs, even with
    // several threads.
    if (! logged.exchange (true))
        logLine ("Bug report not sent: no backend is configured.");

    // Shares code 1 with a failed connection; only the message tells them apart.
    return { 1, 0, notConfiguredMessage };
}
