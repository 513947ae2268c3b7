#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace tonefold::test
{
/** A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests of network clients. It records
    every request and answers each with the scripted reply, one connection at a time on its own
    thread. It listens on the loopback address only, contacts nothing, bounds every wait, and stops
    when it is destroyed. */
class LoopbackHttpServer final : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body { "1" };
        int delayMs = 0;          // waits this long before answering
        bool silent = false;      // reads the request and never answers
        juce::String location;    // sent as a Location header when not empty
        std::optional<juce::MemoryBlock> bytes;   // sent instead of body when set
        juce::String contentType { "application/json" };
    };

    struct Request
    {
        juce::String requestLine;
        juce::StringArray headerLines;   // as received, without their line breaks
        juce::MemoryBlock body;

        juce::String path() const;
        juce::String bodyText() const;

        /** The values of every header with this name (names compare without case). */
        juce::StringArray headerValues (const juce::String& name) const;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool isListening() const noexcept    { return listening; }
    int port() const noexcept            { return boundPort; }

    /** "http://127.0.0.1:" + the port. */
    juce::String baseUrl() const;

    void setReply (const Reply& reply);

    /** The reply to requests for this path (without the query); other paths get setReply's. */
    void setReplyFor (const juce::String& path, const Reply& reply);

    std::vector<Request> requests() const;

    /** Waits until at least count requests were recorded; false when they were not in time. */
    bool waitForRequests (size_t count, int timeoutMs) const;

private:
    void run() override;
    void serve (juce::StreamingSocket& client);
    bool readRequest (juce::StreamingSocket& client, Request& request);
    bool waitUnlessStopping (int milliseconds);

    juce::StreamingSocket listener;
    bool listening = false;
    int boundPort = 0;

    mutable juce::CriticalSection lock;
    Reply reply;
    std::map<juce::String, Reply> routes;
    std::vector<Request> received;

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};
} // namespace tonefold::test
