/*
 * Splits addresses into scheme and host and looks for characters that must not appear in them,
 * using tables of literal inputs.
 */
#include "platform/WebAddress.h"

#include <gtest/gtest.h>

TEST (WebAddressTest, SchemeAndHostOfAddresses)
{
    struct Case
    {
        const char* url;
        const char* scheme;
        const char* host;
    };

    // Both parts come back in lower case. The host loses its port, its brackets and whatever
    // stands before the @; without a scheme both are empty.
    const Case cases[] {
        { "https://updates.example.org/appcast-win.xml", "https", "updates.example.org" },
        { "HTTPS://Updates.Example.ORG:8443/x?y#z", "https", "updates.example.org" },
        { "https://user:pw@host.example/", "https", "host.example" },
        { "https://evil.example@host.example/", "https", "host.example" },
        { "https://[2001:DB8::1]:443/feed", "https", "2001:db8::1" },
        { "https:///feed.xml", "https", "" },
        { "https://", "https", "" },
        { "host.example/feed.xml", "", "" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (webaddress::schemeOf (c.url), c.scheme);
        EXPECT_EQ (webaddress::hostOf (c.url), c.host);
    }
}

TEST (WebAddressTest, SpacesControlCharactersAndBackslashesAreUnsafe)
{
    // An encoded space is just a percent sign and digits, so it passes.
    EXPECT_FALSE (webaddress::hasUnsafeCharacters ("https://host.example/a%20b"));

    // The second literal holds one backslash, and \x7f is the DEL control character.
    for (const auto* url : { "https://host.example/a b", "https://host.example\\@other/", "https://host.example/\t",
                              "https://host.example/\x7f", " https://host.example/" })
    {
        SCOPED_TRACE (url);
        EXPECT_TRUE (webaddress::hasUnsafeCharacters (url));
    }
}
