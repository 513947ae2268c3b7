#pragma once

#include "diagnostics/BackendSettings.h"

#include <functional>

/** The program's one door to its backend: RPC addresses, a blocking JSON POST with the backend's
    authentication headers, a pseudonymous device hash, and a shared pool of two threads on which
    every network exchange runs, so the message thread never waits on the network. A group of
    functions; the settings, the machine identifier and the pool are process-wide. */
class BackendClient final
{
public:
    /** The backend settings of this process: read from backend.xml in the per-user folder on the
        first call. Any thread. */
    static BackendSettings settings();

    /** Replaces the settings for the rest of the process (tests point them at a local server). */
    static void setSettings (BackendSettings newSettings);

    /** baseUrl without its trailing slashes + "/rest/v1/rpc/" + the function name, unescaped. */
    static juce::String rpcUrl (const juce::String& baseUrl, const juce::String& functionName);

    /** The four request header lines joined by CR LF, without a line break after the last. */
    static juce::String headerBlock (const juce::String& apiKey);

    /** POSTs the body as UTF-8 JSON and returns the parsed reply (void when it is not JSON). Blocks
        for the whole exchange: call it on the background pool only. connected is false when no
        reply came (no connection, time-out, refused TLS, or an address that isAllowedUrl refuses,
        which is never contacted); statusCode is the HTTP status, 0 without a reply. Redirects are
        not followed, so the key is only ever sent to the address given. */
    static juce::var postJson (const juce::String& url, const juce::String& body, const juce::String& apiKey,
                               bool& connected, int& statusCode, int timeoutMs);

    /** SHA-256 of machineName() + "|" + salt, as 64 lower-case hexadecimal digits. Runs the
        machine query on its first call, so call it off the message thread. */
    static juce::String deviceHash (const juce::String& salt);

    /** The same hash for a given machine identifier. */
    static juce::String deviceHashFor (const juce::String& machineIdentifier, const juce::String& salt);

    /** The machine identifier, computed once per process and then kept. */
    static juce::String machineName();

    /** The firmware-derived device identifier, or, when that is empty, the signed decimal 64-bit
        hash of the host name (asked only then). */
    static juce::String machineIdentifier (const std::function<juce::String()>& uniqueDeviceId,
                                           const std::function<juce::String()>& hostName);

    /** Runs the job on the shared pool of two threads, in submission order; returns at once. The
        first job pins the program's module and starts the pool, which then lives until the process
        ends. An empty job does nothing. */
    static void backgroundPool (std::function<void()> job);

    /** Whether a job ever started the pool in this process. */
    static bool backgroundPoolStarted();

private:
    BackendClient() = delete;

    class JobPool;
};
