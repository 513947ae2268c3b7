/*
 * Turns hand-written feeds into bytes, has readAppcast read them into items, and checks which item
 * newestAppcastItem picks. Reading and choosing are separate steps: the reader drops an item
 * without a version but keeps one without a usable file, and the choice then passes over it. A
 * feed that cannot be read must give false, an error text and no items, whereas an empty channel
 * succeeds with no items.
 */
#include "platform/Appcast.h"

#include <gtest/gtest.h>

namespace
{
// The size counts bytes and leaves out the closing zero, so the reader gets the text alone; an
// empty string gives an empty block.
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Leaves rss and channel open, so it is well formed only once feedTail follows; items go between
// the two and rely on the sparkle prefix declared here.
const juce::String feedHead = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Tonefold</title>)";
const juce::String feedTail = "</channel></rss>";
} // namespace

TEST (AppcastTest, ReadsEachItemsVersionNotesAndEnclosure)
{
    const auto feed = feedHead + R"(
        <item><title>Tonefold 0.2</title>
          <sparkle:version>0.2.0</sparkle:version>
          <sparkle:shortVersionString>0.2</sparkle:shortVersionString>
          <sparkle:releaseNotesLink>https://updates.example.org/notes/0.2.html</sparkle:releaseNotesLink>
          <enclosure url="https://updates.example.org/files/tonefold-0.2.tar.gz" length="12345" type="application/octet-stream"
                     sparkle:edSignature="c2lnbmF0dXJl"/></item>
        <item><title>Old style</title>
          <enclosure url="https://updates.example.org/files/tonefold-0.1.tar.gz" length="99" sparkle:version="0.1.9"/></item>
        <item><title>No version at all</title><enclosure url="https://x.example.org/a" length="1"/></item>
        <item><title>Other systems only</title><sparkle:version>9.0</sparkle:version>
          <enclosure sparkle:os="windows" url="https://x.example.org/w.exe" length="5"/>
          <enclosure sparkle:os="linux" url="https://x.example.org/l.tar.gz" length="6"/></item>
        <item><sparkle:version>0.3</sparkle:version><enclosure url="https://x.example.org/n" length="-5"/></item>
    )" + feedTail;

    std::vector<platform::AppcastItem> items;
    juce::String error;
    ASSERT_TRUE (platform::readAppcast (bytesOf (feed), items, error)) << error;
    // Five items went in. The one with no version in either place is dropped, so the indexes
    // shift: items[2] is the 9.0 release and items[3] the 0.3 one.
    ASSERT_EQ (items.size(), 4u);

    EXPECT_EQ (items[0].version, "0.2.0");
    EXPECT_EQ (items[0].displayVersion, "0.2");
    EXPECT_EQ (items[0].releaseNotesUrl, "https://updates.example.org/notes/0.2.html");
    EXPECT_EQ (items[0].enclosureUrl, "https://updates.example.org/files/tonefold-0.2.tar.gz");
    EXPECT_EQ (items[0].enclosureLength, std::optional<juce::int64> (12345));
    EXPECT_EQ (items[0].edSignature, "c2lnbmF0dXJl");

    // Without a version element the enclosure's attribute gives the version, which also serves as
    // the display version when no short one is given.
    EXPECT_EQ (items[1].version, "0.1.9");
    EXPECT_EQ (items[1].displayVersion, "0.1.9");

    // The Linux enclosure is taken over the one listed first.
    EXPECT_EQ (items[2].enclosureUrl, "https://x.example.org/l.tar.gz");

    // A length that is no plain count is no length.
    EXPECT_FALSE (items[3].enclosureLength.has_value());

    // Versions decide, not the order in the feed: 9.0 stands between 0.1.9 and 0.3 and still wins.
    EXPECT_EQ (platform::newestAppcastItem (items)->version, "9.0");
    EXPECT_FALSE (platform::newestAppcastItem ({}).has_value());
}

TEST (AppcastTest, TheNewestReleaseOfferedIsTheNewestWithAFileForThisSystem)
{
    const auto feed = feedHead + R"(
        <item><sparkle:version>1.2</sparkle:version>
          <enclosure url="https://x.example.org/1.2.tar.gz" length="6" sparkle:edSignature="c2ln"/></item>
        <item><sparkle:version>2.0</sparkle:version>
          <enclosure sparkle:os="windows" url="https://x.example.org/2.0.exe" length="5" sparkle:edSignature="c2ln"/>
          <enclosure sparkle:os="macos" url="https://x.example.org/2.0.dmg" length="5" sparkle:edSignature="c2ln"/></item>
        <item><sparkle:version>1.9</sparkle:version><title>Notes only</title></item>
        <item><sparkle:version>1.5</sparkle:version>
          <enclosure sparkle:os="windows" url="https://x.example.org/1.5.exe" length="5"/>
          <enclosure sparkle:os="linux" url="https://x.example.org/1.5.tar.gz" length="6" sparkle:edSignature="c2ln"/></item>
    )" + feedTail;

    std::vector<platform::AppcastItem> items;
    juce::String error;
    ASSERT_TRUE (platform::readAppcast (bytesOf (feed), items, error)) << error;
    // 2.0 and 1.9 are read as items too, although neither has a file for Linux.
    ASSERT_EQ (items.size(), 4u);

    const auto newest = platform::newestAppcastItem (items);
    ASSERT_TRUE (newest.has_value());
    // 2.0 has files for Windows and macOS only and 1.9 has none. That leaves 1.5 and 1.2, whose
    // enclosure names no system, and the higher one wins.
    EXPECT_EQ (newest->version, "1.5");
    EXPECT_EQ (newest->enclosureUrl, "https://x.example.org/1.5.tar.gz");

    // Releases only for other systems: nothing to offer.
    items.erase (items.begin() + 3);
    // The last item was erased first, so the front is still 1.2; 2.0 and 1.9 remain.
    items.erase (items.begin());
    EXPECT_FALSE (platform::newestAppcastItem (items).has_value());
}

TEST (AppcastTest, AFeedThatIsNotAnRssDocumentIsAnError)
{
    // The document with entities is well formed and has a channel, so its DOCTYPE is what gets it
    // refused; entity b would grow to 4 x 10 = 40 letters.
    const char* const feeds[] {
        "",
        "not xml at all",
        "<rss><channel><item>",                                              // cut short
        R"(<!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><rss><channel>&b;</channel></rss>)",
        "<feed><entry/></feed>",                                             // not RSS
        "<rss version=\"2.0\"/>",                                            // no channel
    };

    for (const auto* feed : feeds)
    {
        SCOPED_TRACE (feed);
        std::vector<platform::AppcastItem> items;
        juce::String error;
        EXPECT_FALSE (platform::readAppcast (bytesOf (feed), items, error));
        EXPECT_TRUE (error.isNotEmpty());
        EXPECT_TRUE (items.empty());
    }

    // An empty channel is a feed without releases.
    std::vector<platform::AppcastItem> items;
    juce::String error;
    EXPECT_TRUE (platform::readAppcast (bytesOf (feedHead + feedTail), items, error));
    EXPECT_TRUE (items.empty());
}
