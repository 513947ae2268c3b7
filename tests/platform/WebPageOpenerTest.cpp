/*
 * Checks which addresses isOpenableWebPage accepts and that openWebPage hands an accepted one to
 * the desktop's opener. A fake opener records the arguments, so no browser is needed.
 */
#include "platform/WebPageOpener.h"

#include "support/FakeDesktopOpener.h"

#include <gtest/gtest.h>

TEST (WebPageOpenerTest, OnlyOrdinaryHttpsAddressesAreOpened)
{
    struct Case
    {
        const char* url;
        bool openable;
    };

    // Besides another scheme or an empty host, quotes, spaces, line breaks and shell characters
    // such as $, ; and backticks rule an address out, while ?, & and # are allowed.
    const Case cases[] {
        { "https://updates.example.org/notes/0.2.0.html", true },
        { "https://updates.example.org:8443/notes?v=0.2&lang=en#top", true },
        { "https://updates.example.org/notes%20with%20spaces", true },
        { "http://updates.example.org/notes.html", false },
        { "http://127.0.0.1/notes.html", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https:///notes", false },
        { "https://updates.example.org/$(touch x)", false },
        { "https://updates.example.org/`id`", false },
        { "https://updates.example.org/a\"b", false },
        { "https://updates.example.org/a'b", false },
        { "https://updates.example.org/a;b", false },
        { "https://updates.example.org/a b", false },
        { "https://updates.example.org/a\nb", false },
        { "--help", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (isOpenableWebPage (c.url), c.openable);

        if (! c.openable)
        {
            // openWebPage must refuse by itself, without relying on its caller to have asked
            // first.
            EXPECT_FALSE (openWebPage (c.url));
        }
    }
}

TEST (WebPageOpenerTest, AnAddressGoesToTheDesktopsOpenerAsItsOneArgument)
{
    tonefold::test::FakeDesktopOpener opener;
    const juce::String page ("https://updates.example.org/notes?v=0.2&lang=en#top");

    ASSERT_TRUE (openWebPage (page));
    // The expected array has one entry, so the & must not split the address.
    EXPECT_EQ (opener.waitForArguments(), juce::StringArray (page));

    // This folder was not created by the test, so no opener is found there and the failure must
    // reach the caller.
    opener.setPath (opener.get().getChildFile ("nowhere").getFullPathName());
    EXPECT_FALSE (openWebPage (page));
}
