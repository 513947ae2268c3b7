/*
 * Accepts one loopback connection at a time on a background thread, reads one request from it and
 * answers with a reply chosen beforehand by the test. Control goes from run to serve, which has
 * readRequest collect the bytes, records the result, picks the reply and writes head and body. The
 * test's thread and the server's thread share the replies and the recorded requests, and both
 * reach them under lock. Waits on the server thread go in short slices, so that a stop request or
 * a deadline is noticed soon.
 */
#include "support/LoopbackHttpServer.h"

#include <algorithm>
#include <cerrno>

namespace tonefold::test
{
namespace
{
// Limits a single writeAll call as well as the reading of a whole request.
constexpr int requestReadTimeoutMs = 5000;
constexpr size_t maxRequestBytes = 8 * 1024 * 1024;
constexpr int pollMs = 20;

// A status not listed, such as 404, gets the filler "Status"; the number before it is what tells a
// client the outcome.
juce::String reasonPhrase (int status)
{
    switch (status)
    {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

bool writeAll (juce::StreamingSocket& socket, const juce::MemoryBlock& data)
{
    // One send takes only what the socket's buffer holds: larger bodies go out piece by piece,
    // waiting while the client has not read the rest.
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto total = static_cast<int> (data.getSize());
    // Set once for the whole block and not renewed by progress, so a client that reads too slowly
    // makes the write fail.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (requestReadTimeoutMs);
    int written = 0;

    while (written < total)
    {
        if (juce::Time::getMillisecondCounter() > deadline || socket.waitUntilReady (false, pollMs) < 0)
            return false;

        const auto count = socket.write (bytes + written, total - written);

        // A count of zero, a full buffer or an interrupted call has sent nothing, and the same
        // remainder is tried again until the deadline. Other errors end the write.
        if (count > 0)
            written += count;
        else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }

    return true;
}

// The byte count leaves out the string's terminating zero, which therefore is not sent.
bool writeText (juce::StreamingSocket& socket, const juce::String& text)
{
    return writeAll (socket, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace

// Keeps the query: "GET /v1?x=1 HTTP/1.1" gives "/v1?x=1". A line without a space gives an empty
// string.
juce::String LoopbackHttpServer::Request::path() const
{
    return requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
}

juce::String LoopbackHttpServer::Request::bodyText() const
{
    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), static_cast<int> (body.getSize()));
}

// Splits at the first colon only, so "Host: localhost:8080" yields "localhost:8080". Values keep
// the order in which they arrived.
juce::StringArray LoopbackHttpServer::Request::headerValues (const juce::String& name) const
{
    juce::StringArray values;

    for (const auto& line : headerLines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            values.add (line.fromFirstOccurrenceOf (":", false, false).trim());

    return values;
}

LoopbackHttpServer::LoopbackHttpServer()
    : juce::Thread ("Loopback HTTP server")
{
    // Port 0 asks the system for a free port, which has to be read back afterwards. If listening
    // fails, the port stays 0 and no thread is started.
    listening = listener.createListener (0, "127.0.0.1");
    boundPort = listening ? listener.getBoundPort() : 0;

    if (listening)
        startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    signalThreadShouldExit();
    // The thread uses the listener, so it is stopped before the listener is closed.
    stopThread (10000);
    listener.close();
}

juce::String LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (boundPort);
}

void LoopbackHttpServer::setReply (const Reply& newReply)
{
    const juce::ScopedLock sl (lock);
    reply = newReply;
}

// The path is matched exactly against the request's path without its query, so a path given here
// with a "?" would not match. A second call for the same path replaces the first reply.
void LoopbackHttpServer::setReplyFor (const juce::String& path, const Reply& routeReply)
{
    const juce::ScopedLock sl (lock);
    routes[path] = routeReply;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

// Counts from the server's construction, not from this call. Requests are recorded before they are
// answered, so true does not mean that the client has its reply yet. The lock is free during the
// sleep, which lets the server thread record more.
bool LoopbackHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (requests().size() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

// Sleeps in 5 ms steps to notice a stop early; on false, serve drops the connection without a
// reply.
bool LoopbackHttpServer::waitUnlessStopping (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (threadShouldExit())
            return false;

        juce::Thread::sleep (5);
    }

    return ! threadShouldExit();
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        // Polling instead of a blocking accept lets the destructor stop the thread at any time.
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        // Owned for this one pass: the socket closes when serve returns, as the "Connection:
        // close" header announces.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client != nullptr)
            serve (*client);
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& client)
{
    Request request;
    if (! readRequest (client, request))
        return;

    Reply answer;

    {
        // The reply is copied and the lock released before any delay or sending, so the test can
        // call the server meanwhile. A setReply during the delay affects later requests only.
        const juce::ScopedLock sl (lock);
        received.push_back (request);
        const auto route = routes.find (request.path().upToFirstOccurrenceOf ("?", false, false));
        answer = route != routes.end() ? route->second : reply;
    }

    if (answer.silent)
    {
        // Hold the connection open until the client gives up or the server stops.
        char byte = 0;
        while (! threadShouldExit())
        {
            const auto ready = client.waitUntilReady (true, pollMs);
            if (ready < 0 || (ready == 1 && client.read (&byte, 1, false) <= 0))
                return;
        }

        return;
    }

    if (answer.delayMs > 0 && ! waitUnlessStopping (answer.delayMs))
        return;

    // Set bytes win over body even when they are empty. The length sent is in bytes, not
    // characters: "é" counts as 2.
    const auto bodyBytes = answer.bytes.has_value() ? *answer.bytes
                                                    : juce::MemoryBlock (answer.body.toRawUTF8(), answer.body.getNumBytesAsUTF8());
    juce::String head;
    head << "HTTP/1.1 " << answer.status << " " << reasonPhrase (answer.status) << "\r\n"
         << "Content-Type: " << answer.contentType << "\r\n"
         << "Content-Length: " << static_cast<int> (bodyBytes.getSize()) << "\r\n"
         << "Connection: close\r\n";

    if (answer.location.isNotEmpty())
        head << "Location: " << answer.location << "\r\n";

    head << "\r\n";

    if (writeText (client, head))
        writeAll (client, bodyBytes);
}

bool LoopbackHttpServer::readRequest (juce::StreamingSocket& client, Request& request)
{
    juce::MemoryBlock data;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (requestReadTimeoutMs);
    char buffer[16384];
    // Negative until the blank line after the head is found, then the offset of the first body
    // byte.
    int headerEnd = -1;
    int contentLength = 0;
    bool continueSent = false;

    // Appends the result of one read. It returns false on a stop, a closed or failed socket, the
    // deadline shared by the whole request, or more than maxRequestBytes in total.
    const auto readMore = [&]
    {
        while (! threadShouldExit() && juce::Time::getMillisecondCounter() < deadline)
        {
            const auto ready = client.waitUntilReady (true, pollMs);
            if (ready < 0)
                return false;

            if (ready == 0)
                continue;

            const auto count = client.read (buffer, static_cast<int> (sizeof (buffer)), false);
            if (count <= 0)
                return false;

            data.append (buffer, static_cast<size_t> (count));
            return data.getSize() <= maxRequestBytes;
        }

        return false;
    };

    for (;;)
    {
        if (headerEnd < 0)
        {
            // Searched as bytes: the body that may follow the head is UTF-8 and may be cut mid-character.
            const auto* bytes = static_cast<const char*> (data.getData());
            const auto* bytesEnd = bytes + data.getSize();
            const char separator[] = "\r\n\r\n";
            // The end is separator + 4 to leave out the array's terminating zero, which is not in
            // the request.
            const auto* found = std::search (bytes, bytesEnd, separator, separator + 4);

            if (found != bytesEnd)
            {
                const auto head = juce::String::fromUTF8 (bytes, static_cast<int> (found - bytes));
                // With the head "GET / HTTP/1.1\r\nHost: a" the blank line is found at 23, so
                // headerEnd is 27; a Content-Length of 5 then makes the request complete at 32
                // bytes.
                headerEnd = static_cast<int> (found - bytes) + 4;

                // Splits at either character, so each line break also yields an empty string,
                // removed next.
                auto lines = juce::StringArray::fromTokens (head, "\r\n", {});
                lines.removeEmptyStrings();
                request.requestLine = lines[0];
                lines.remove (0);
                request.headerLines = lines;

                const auto lengths = request.headerValues ("Content-Length");
                // Without a Content-Length the request counts as having no body and is complete at
                // the end of its head.
                contentLength = lengths.isEmpty() ? 0 : lengths[0].getIntValue();

                // Such a client may hold its body back until it sees this interim answer, so it
                // must go out before more is read.
                if (! continueSent && request.headerValues ("Expect").contains ("100-continue", true))
                {
                    continueSent = true;
                    if (! writeText (client, "HTTP/1.1 100 Continue\r\n\r\n"))
                        return false;
                }
            }
        }

        if (headerEnd >= 0 && static_cast<int> (data.getSize()) >= headerEnd + contentLength)
        {
            request.body = juce::MemoryBlock (static_cast<const char*> (data.getData()) + headerEnd, static_cast<size_t> (contentLength));
            return true;
        }

        if (! readMore())
            return false;
    }
}
} // namespace tonefold::test
