/*
 * Sends JSON requests to the backend and provides the two detached worker threads that such
 * exchanges run on. The settings are loaded from disk on first use, kept under a lock and handed
 * out as copies. backgroundPool() puts a job into the queue and a free worker takes it out;
 * postJson() and the hash functions run on whichever thread calls them, so a caller has to wrap
 * them in a job itself. postJson() reports its outcome through two reference parameters besides
 * the parsed reply.
 */
#include "diagnostics/BackendClient.h"

#include "platform/CrashSignals.h"
#include "platform/ModulePinning.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/** Two plain threads taking jobs from one queue. It is created once and never destroyed: jobs may
    still run while the process shuts down, and the threads, the queue and its lock must outlive
    every static object. It carries no leak detector for that reason. */
class BackendClient::JobPool final
{
public:
    explicit JobPool (int numThreads)
    {
        // The threads are detached and hold a plain this, which is valid only because the pool is
        // never deleted.
        for (int i = 0; i < numThreads; ++i)
            std::thread ([this] { run(); }).detach();
    }

    void add (std::function<void()> job)
    {
        {
            // The inner scope frees the lock before the notification, so the woken thread does not
            // run straight into it.
            const std::lock_guard<std::mutex> lock (queueLock);
            jobs.push_back (std::move (job));
        }

        jobAdded.notify_one();
    }

private:
    void run()
    {
        // An alternate signal stack belongs to a single thread, so each worker asks for its own
        // before its first job.
        platform::ensureAlternateSignalStack();
        juce::Thread::setCurrentThreadName ("Tonefold Backend");

        for (;;)
        {
            std::function<void()> job;

            {
                std::unique_lock<std::mutex> lock (queueLock);
                // The condition is tested before sleeping and after each wake-up: a job added
                // earlier is not missed, and a spurious wake-up finds the queue empty and waits
                // on.
                jobAdded.wait (lock, [this] { return ! jobs.empty(); });
                job = std::move (jobs.front());
                jobs.pop_front();
            }

            // Runs without the lock, so the other worker and add() carry on meanwhile and a job
            // may submit another. A job must not throw: an exception leaving a thread's function
            // ends the process.
            job();
        }
    }

    std::mutex queueLock;
    std::condition_variable jobAdded;
    std::deque<std::function<void()>> jobs;
};

namespace
{
constexpr int poolThreads = 2;

// Guards settingsRead and currentSettings.
std::mutex settingsLock;
bool settingsRead = false;
BackendSettings currentSettings;

// Kept apart from the pool, so that asking whether it runs does not start it.
std::atomic<bool> poolStarted { false };
} // namespace

BackendSettings BackendClient::settings()
{
    const std::lock_guard<std::mutex> lock (settingsLock);

    if (! settingsRead)
    {
        // The lock is held during the read, so threads arriving together cause one read and get
        // the same settings.
        currentSettings = BackendSettings::readFrom (BackendSettings::defaultFolder());
        settingsRead = true;
    }

    return currentSettings;
}

void BackendClient::setSettings (BackendSettings newSettings)
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    currentSettings = std::move (newSettings);
    // Without this, the next settings() call would replace the new values with those of the file.
    settingsRead = true;
}

juce::String BackendClient::rpcUrl (const juce::String& baseUrl, const juce::String& functionName)
{
    return baseUrl.trimCharactersAtEnd ("/") + "/rest/v1/rpc/" + functionName;
}

juce::String BackendClient::headerBlock (const juce::String& apiKey)
{
    return "apikey: " + apiKey + "\r\n"
         + "Authorization: Bearer " + apiKey + "\r\n"
         + "Content-Type: application/json\r\n"
         + "Accept: application/json";
}

juce::var BackendClient::postJson (const juce::String& url, const juce::String& body, const juce::String& apiKey,
                                   bool& connected, int& statusCode, int timeoutMs)
{
    // Reset first, so that each early return below already reports "no reply".
    connected = false;
    statusCode = 0;

    if (! BackendSettings::isAllowedUrl (url))
        return {};

    int status = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withExtraHeaders (headerBlock (apiKey))
                             .withConnectionTimeoutMs (timeoutMs)
                             .withNumRedirectsToFollow (0)
                             .withStatusCode (&status);

    // TLS certificate and host checks keep the framework's defaults (on).
    const auto stream = juce::URL (url).withPOSTData (body).createInputStream (options);

    if (stream == nullptr)
        return {};

    // True for an HTTP error reply as well; success has to be judged by statusCode.
    connected = true;
    statusCode = status;
    // The reply may be a bare number (the new report's id), which the framework's parse() refuses:
    // it reads only objects and arrays.
    return juce::JSON::fromString (stream->readEntireStreamAsString());
}

juce::String BackendClient::deviceHash (const juce::String& salt)
{
    return deviceHashFor (machineName(), salt);
}

juce::String BackendClient::deviceHashFor (const juce::String& machineIdentifier, const juce::String& salt)
{
    // Machine "A" with salt "B" hashes the bytes of "A|B", so a changed salt gives the same
    // machine a different hash.
    return juce::SHA256 ((machineIdentifier + "|" + salt).toUTF8()).toHexString();
}

juce::String BackendClient::machineName()
{
    // The language runs this initialiser once, even when several threads arrive first; the others
    // wait for its result.
    static const juce::String identifier = machineIdentifier ([] { return juce::SystemStats::getUniqueDeviceID(); },
                                                              [] { return juce::SystemStats::getComputerName(); });
    return identifier;
}

juce::String BackendClient::machineIdentifier (const std::function<juce::String()>& uniqueDeviceId,
                                               const std::function<juce::String()>& hostName)
{
    const auto id = uniqueDeviceId != nullptr ? uniqueDeviceId() : juce::String();
    if (id.isNotEmpty())
        return id;

    const auto name = hostName != nullptr ? hostName() : juce::String();
    // A number comes back even for an empty name, so the identifier is never empty.
    return juce::String (name.hashCode64());
}

void BackendClient::backgroundPool (std::function<void()> job)
{
    if (job == nullptr)
        return;

    static JobPool* const pool = []
    {
        // Pool threads may run this library's code after a host unloads the plug-in.
        pinModuleInMemory();
        // Created only after the pin, so no worker exists while the module can still be unloaded.
        auto* created = new JobPool (poolThreads);
        poolStarted = true;
        return created;
    }();

    pool->add (std::move (job));
}

bool BackendClient::backgroundPoolStarted()
{
    return poolStarted;
}
