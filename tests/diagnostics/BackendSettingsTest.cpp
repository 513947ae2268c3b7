#include "diagnostics/BackendSettings.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::TempFolder;

namespace
{
constexpr const char* ignoredAddressLine = "Bug reports: the backend address in backend.xml is ignored; it must use https "
                                           "(plain http only to this computer).";
constexpr const char* unreadableLine = "Bug reports: backend.xml could not be read; no backend is set.";

/** Reads the settings from a folder holding only a backend.xml of this text, and checks that
    reading left the file as it was. */
void readBackendXml (const char* xml, BackendSettings& settings)
{
    TempFolder folder;
    const auto file = folder / "backend.xml";
    ASSERT_TRUE (file.replaceWithText (xml));
    const auto before = file.loadFileAsString();

    settings = BackendSettings::readFrom (folder.get());

    EXPECT_EQ (file.loadFileAsString(), before);
}
} // namespace

TEST (BackendSettingsTest, WithoutAFileThereIsNoBackendAndTheFileIsNotCreated)
{
    TempFolder folder;
    const auto settings = BackendSettings::readFrom (folder.get());

    EXPECT_EQ (settings.url, "");
    EXPECT_EQ (settings.apiKey, "");
    EXPECT_EQ (settings.deviceHashSalt, "marblefy-quilt-k6");
    EXPECT_FALSE (settings.isConfigured());
    EXPECT_FALSE ((folder / "backend.xml").exists());
}

TEST (BackendSettingsTest, ReadsTheRootAttributesOfTheFile)
{
    struct Case
    {
        const char* xml;
        const char* url;
        const char* key;
        const char* salt;
        bool configured;
        const char* logLine;
    };

    const Case cases[] {
        { R"(<Backend url="https://reports.example.org" apiKey="aaa.bbb.ccc" deviceHashSalt="pepper-7"/>)",
          "https://reports.example.org", "aaa.bbb.ccc", "pepper-7", true, nullptr },
        // Any root element name; white space around the values is not part of them.
        { R"(<TonefoldBackend url="  https://reports.example.org/ " apiKey=" k "/>)",
          "https://reports.example.org/", "k", "marblefy-quilt-k6", true, nullptr },
        { R"(<Backend url="https://reports.example.org" apiKey="k" deviceHashSalt="   "/>)",
          "https://reports.example.org", "k", "marblefy-quilt-k6", true, nullptr },
        { R"(<Backend url="https://reports.example.org"/>)", "https://reports.example.org", "", "marblefy-quilt-k6", false, nullptr },
        { R"(<Backend apiKey="k"/>)", "", "k", "marblefy-quilt-k6", false, nullptr },
        { R"(<Backend url="http://127.0.0.1:8080" apiKey="k"/>)", "http://127.0.0.1:8080", "k", "marblefy-quilt-k6", true, nullptr },
        { R"(<Backend url="http://reports.example.org" apiKey="secret-key"/>)", "", "secret-key", "marblefy-quilt-k6", false, ignoredAddressLine },
        { R"(<Backend url="reports.example.org" apiKey="secret-key"/>)", "", "secret-key", "marblefy-quilt-k6", false, ignoredAddressLine },
        { "url=https://x.org apiKey=secret-key", "", "", "marblefy-quilt-k6", false, unreadableLine },
        { R"(<Backend url="https://x.org" apiKey="secret-key"><Oops></Backend>)", "", "", "marblefy-quilt-k6", false, unreadableLine },
        { "", "", "", "marblefy-quilt-k6", false, unreadableLine },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        LogCapture log;
        BackendSettings settings;
        ASSERT_NO_FATAL_FAILURE (readBackendXml (c.xml, settings));

        EXPECT_EQ (settings.url, c.url);
        EXPECT_EQ (settings.apiKey, c.key);
        EXPECT_EQ (settings.deviceHashSalt, c.salt);
        EXPECT_EQ (settings.isConfigured(), c.configured);
        EXPECT_EQ (log.lines(), c.logLine != nullptr ? juce::StringArray (c.logLine) : juce::StringArray());

        for (const auto& line : log.lines())
            EXPECT_FALSE (line.contains ("secret-key"));
    }
}

TEST (BackendSettingsTest, OnlyHttpsOrPlainHttpToThisComputerIsAllowed)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };

    const Case cases[] {
        { "https://reports.example.org", true },
        { "HTTPS://Reports.Example.org:8443/base", true },
        { "https://", false },
        { "https:///path", false },
        { "http://127.0.0.1", true },
        { "http://127.0.0.1:49152/", true },
        { "http://localhost:8080", true },
        { "http://LOCALHOST", true },
        { "http://[::1]:8080", true },
        { "http://127.0.0.2:8080", false },
        { "http://reports.example.org", false },
        { "http://localhost.example.org", false },
        { "http://127.0.0.1.example.org", false },
        { "http://127.0.0.1@example.org", false },
        { "http://127.0.0.1:80@example.org/", false },
        { "http://user@127.0.0.1:8080", true },
        { "http://127.0.0.1\\@example.org", false },
        { "https://exa mple.org", false },
        { "ftp://127.0.0.1", false },
        { "file:///etc/passwd", false },
        { "reports.example.org", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (BackendSettings::isAllowedUrl (c.url), c.allowed);
    }
}

TEST (BackendSettingsTest, SettingsWithARefusedAddressAreNotConfigured)
{
    BackendSettings settings;
    settings.url = "http://reports.example.org";
    settings.apiKey = "k";
    EXPECT_FALSE (settings.isConfigured());

    settings.url = "https://reports.example.org";
    EXPECT_TRUE (settings.isConfigured());
}

TEST (BackendSettingsTest, TheDefaultFolderIsTheProgramsFolderInTheApplicationDataFolder)
{
    EXPECT_EQ (BackendSettings::defaultFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold"));
}

TEST (BackendSettingsTest, ReadsTheUpdateFeedAndKeyAsTheFileGivesThem)
{
    struct Case
    {
        const char* xml;
        const char* feed;
        const char* key;
    };

    const Case cases[] {
        { R"(<Backend updateFeed=" https://updates.example.org/appcast-win.xml " updateKey=" AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8= "/>)",
          "https://updates.example.org/appcast-win.xml", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=" },
        // The updater, not the reader, decides whether they are sound.
        { R"(<Backend updateFeed="http://updates.example.org/feed.xml" updateKey="short"/>)",
          "http://updates.example.org/feed.xml", "short" },
        // The bug report's settings do not stand in for the updater's.
        { R"(<Backend url="https://reports.example.org" apiKey="k"/>)", "", "" },
        { "not xml", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        BackendSettings settings;
        ASSERT_NO_FATAL_FAILURE (readBackendXml (c.xml, settings));

        EXPECT_EQ (settings.updateFeed, c.feed);
        EXPECT_EQ (settings.updateKey, c.key);
    }
}

TEST (BackendSettingsTest, HostileXmlSetsNoBackendAndReturns)
{
    for (const auto& hostile : tonefold::test::hostileXmlFiles())
    {
        SCOPED_TRACE (hostile.name);
        TempFolder folder;
        ASSERT_TRUE ((folder / "backend.xml").replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));

        LogCapture log;
        BackendSettings settings;
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs,
                                       [&] { settings = BackendSettings::readFrom (folder.get()); },
                                       hostile.name.toRawUTF8());
        EXPECT_EQ (settings.url, "");
        EXPECT_EQ (settings.apiKey, "");
        EXPECT_EQ (log.lines(), juce::StringArray (unreadableLine));
    }
}

TEST (BackendSettingsTest, WhatIsNotARegularFileWithinTheCapSetsNoBackendWithOneLogLine)
{
    for (const auto standIn : tonefold::test::allStandIns())
    {
        SCOPED_TRACE (tonefold::test::nameOf (standIn));
        TempFolder folder;
        ASSERT_TRUE (tonefold::test::placeStandIn (standIn, folder / "backend.xml"));

        LogCapture log;
        BackendSettings settings;
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs,
                                       [&] { settings = BackendSettings::readFrom (folder.get()); },
                                       tonefold::test::nameOf (standIn));
        EXPECT_FALSE (settings.isConfigured());
        EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
    }

    TempFolder folder;
    juce::String big ("<Backend url=\"https://x\" apiKey=\"k\" pad=\"");
    big << juce::String::repeatedString ("x", (int) BackendSettings::maxFileBytes) << "\"/>";
    ASSERT_TRUE ((folder / "backend.xml").replaceWithText (big));

    LogCapture log;
    EXPECT_FALSE (BackendSettings::readFrom (folder.get()).isConfigured());
    EXPECT_EQ (log.lines().size(), 1);
}
