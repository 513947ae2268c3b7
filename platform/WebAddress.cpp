/*
 * Cuts an address apart by plain text search and judges from its scheme and host whether a request
 * may go there, refusing odd characters before either part is read.
 */
#include "platform/WebAddress.h"

namespace webaddress
{
juce::String schemeOf (const juce::String& url)
{
    // Without this check the whole text would come back as the scheme, since upToFirstOccurrenceOf
    // returns everything when nothing matches.
    if (! url.contains ("://"))
        return {};

    return url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
}

juce::String hostOf (const juce::String& url)
{
    if (! url.contains ("://"))
        return {};

    auto authority = url.fromFirstOccurrenceOf ("://", false, false);
    // The cut comes before the "@" search, so that in a/x@b the host is a, not b.
    const auto end = authority.indexOfAnyOf ("/?#");
    if (end >= 0)
        authority = authority.substring (0, end);

    // "user@host": the host is what follows the last "@".
    authority = authority.fromLastOccurrenceOf ("@", false, false);

    // An IPv6 host has colons of its own: "[::1]:80" gives "::1".
    if (authority.startsWithChar ('['))
        return authority.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false).toLowerCase();

    return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

bool isSecureOrLocal (const juce::String& url)
{
    if (hasUnsafeCharacters (url))
        return false;

    const auto scheme = schemeOf (url);
    const auto host = hostOf (url);

    if (host.isEmpty())
        return false;

    return scheme == "https" || (scheme == "http" && (host == "127.0.0.1" || host == "::1" || host == "localhost"));
}

bool hasUnsafeCharacters (const juce::String& url)
{
    // Characters above 0x7f pass, and so does an empty text.
    for (auto c : url)
        if (c <= ' ' || c == '\\' || c == 0x7f)
            return true;

    return false;
}
} // namespace webaddress
