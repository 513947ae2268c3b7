/*
 * Fetches one web resource into a stream supplied by the caller, under a byte limit and with a way
 * to stop. Each round of the outer loop makes one request: a redirect is resolved to an absolute
 * address, checked and tried in the next round, while a 200 answer is copied block by block. Every
 * failure sets a short phrase in error and returns false.
 */
#include "platform/UpdateFetch.h"

#include "platform/WebAddress.h"

namespace platform
{
namespace
{
// Other 3xx codes, such as 304, are not followed and end as a failed status.
bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** A redirect's target as an absolute address; a path alone keeps the current origin. */
juce::String resolveLocation (const juce::String& current, const juce::String& location)
{
    if (location.contains ("://") || ! location.startsWithChar ('/') || location.startsWith ("//"))
        return location;

    const auto scheme = current.upToFirstOccurrenceOf ("://", true, false);
    const auto rest = current.fromFirstOccurrenceOf ("://", false, false);
    return scheme + rest.upToFirstOccurrenceOf ("/", false, false) + location;
}
} // namespace

// Exactly maxBytes is still accepted. After a failure out may already hold part of the data, which
// the caller must discard; shouldStop may be empty.
bool fetchUpdateResource (const juce::String& url, juce::int64 maxBytes, juce::OutputStream& out,
                          const std::function<bool()>& shouldStop, juce::String& error)
{
    const auto stopped = [&] { return shouldStop != nullptr && shouldStop(); };

    if (! webaddress::isSecureOrLocal (url))
    {
        error = "the address is not https";
        return false;
    }

    auto address = url;

    for (int redirects = 0;; ++redirects)
    {
        // Fresh for each request, so nothing from the previous answer remains; the options keep
        // pointers to both.
        int status = 0;
        juce::StringPairArray headers;

        // Redirects are followed here, one by one, so that each target is checked before it is
        // asked for: the framework would follow them to any scheme.
        const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                 .withConnectionTimeoutMs (updateConnectTimeoutMs)
                                 .withNumRedirectsToFollow (0)
                                 .withStatusCode (&status)
                                 .withResponseHeaders (&headers);

        auto stream = juce::URL (address).createInputStream (options);

        // Tested before the null stream, so a stop during connecting is reported as a stop and not
        // as an unreachable server.
        if (stopped())
        {
            error = "the check was stopped";
            return false;
        }

        if (stream == nullptr)
        {
            error = "the server could not be reached";
            return false;
        }

        if (isRedirect (status))
        {
            const auto target = resolveLocation (address, headers.getValue ("Location", {}).trim());

            // With a limit of n, n redirects are followed and the next one fails, which also ends
            // a redirect loop.
            if (redirects >= maxUpdateRedirects)
            {
                error = "the server redirected too often";
                return false;
            }

            // Stricter than the test of the first address: a redirect must be https even where a
            // local address would pass.
            if (webaddress::schemeOf (target) != "https" || ! webaddress::isSecureOrLocal (target))
            {
                error = "the server redirected to an address that is not https";
                return false;
            }

            address = target;
            continue;
        }

        if (status != 200)
        {
            error = "the server answered with status " + juce::String (status);
            return false;
        }

        // An unknown length is reported as -1 and passes, so the count in the loop below is still
        // needed.
        if (stream->getTotalLength() > maxBytes)
        {
            error = "the server offers more data than expected";
            return false;
        }

        juce::HeapBlock<char> buffer (65536);
        juce::int64 total = 0;

        for (;;)
        {
            if (stopped())
            {
                error = "the check was stopped";
                return false;
            }

            const auto count = stream->read (buffer.get(), 65536);

            // Both the end of the data and a read error arrive here; the isError test after the
            // loop tells them apart.
            if (count <= 0)
                break;

            total += count;

            // Checked before writing, so out never receives more than maxBytes.
            if (total > maxBytes)
            {
                error = "the server sent more data than expected";
                return false;
            }

            if (! out.write (buffer.get(), (size_t) count))
            {
                error = "the data could not be written";
                return false;
            }
        }

        if (auto* web = dynamic_cast<juce::WebInputStream*> (stream.get()); web != nullptr && web->isError())
        {
            error = "the connection broke off";
            return false;
        }

        out.flush();
        return true;
    }
}
} // namespace platform
