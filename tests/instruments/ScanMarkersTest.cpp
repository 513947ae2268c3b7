#include "instruments/ScanMarkers.h"

#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock utf16le (const char16_t* text, bool withBom = true)
{
    juce::MemoryOutputStream out;

    if (withBom)
    {
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe);
    }

    for (auto* p = text; *p != 0; ++p)
        out.writeShort ((short) *p);

    return out.getMemoryBlock();
}
} // namespace

TEST (ScanMarkersTest, PedalFileIsUtf16WithBomAndCrLfBetweenLines)
{
    tonefold::test::TempFolder temp;
    const auto file = temp / "deadMansPedal.txt";

    ScanMarkers::writePedalFile (file, { "/a/One.vst3", "/b/Two.vst3" });
    EXPECT_EQ (fileBytes (file), utf16le (u"/a/One.vst3\r\n/b/Two.vst3"));

    ScanMarkers::writePedalFile (file, {});
    EXPECT_EQ (fileBytes (file), utf16le (u""));
}

TEST (ScanMarkersTest, PedalFileKeepsCharactersOutsideTheBasicPlane)
{
    tonefold::test::TempFolder temp;
    const auto file = temp / "deadMansPedal.txt";
    const auto path = juce::String (juce::CharPointer_UTF8 ("/plugins/\xf0\x9f\x8e\xb9 Keys.vst3"));

    ScanMarkers::writePedalFile (file, { path });
    EXPECT_EQ (fileBytes (file), utf16le (u"/plugins/\U0001F3B9 Keys.vst3"));
    EXPECT_EQ (ScanMarkers::readPedalFile (file), juce::StringArray { path });
}

TEST (ScanMarkersTest, ReadingPedalFileSkipsEmptyLinesAndAcceptsUtf8)
{
    tonefold::test::TempFolder temp;
    const auto file = temp / "deadMansPedal.txt";

    file.replaceWithData (utf16le (u"/a.vst3\r\n\r\n/b.vst3\r\n/a.vst3").getData(), utf16le (u"/a.vst3\r\n\r\n/b.vst3\r\n/a.vst3").getSize());
    EXPECT_EQ (ScanMarkers::readPedalFile (file), (juce::StringArray { "/a.vst3", "/b.vst3", "/a.vst3" }));

    file.replaceWithText ("/c.vst3\n\n/d.vst3\n");
    EXPECT_EQ (ScanMarkers::readPedalFile (file), (juce::StringArray { "/c.vst3", "/d.vst3" }));

    EXPECT_TRUE (ScanMarkers::readPedalFile (temp / "missing.txt").isEmpty());
}

TEST (ScanMarkersTest, LoadingMarkerIsPlainUtf8AndReadTrimmed)
{
    tonefold::test::TempFolder temp;
    const auto file = temp / "loadingPlugin.txt";

    ScanMarkers::writeLoadingMarker (file, "Big Piano");
    EXPECT_EQ (file.loadFileAsString(), "Big Piano");
    EXPECT_EQ (file.getSize(), 9);

    ScanMarkers::writeLoadingMarker (file, "Two\nLines");
    EXPECT_EQ (fileBytes (file).toString(), "Two\r\nLines");

    file.replaceWithText ("  Big Piano\r\n");
    EXPECT_EQ (ScanMarkers::readLoadingMarker (file), "Big Piano");

    EXPECT_EQ (ScanMarkers::readLoadingMarker (temp / "missing.txt"), "");
    EXPECT_EQ (ScanMarkers::readLoadingMarker (temp.get()), "");
}

TEST (ScanMarkersTest, MoveToEndKeepsOneCopyAtTheEnd)
{
    juce::StringArray paths { "/a", "/b", "/a", "/c" };
    ScanMarkers::moveToEnd (paths, "/a");
    EXPECT_EQ (paths, (juce::StringArray { "/b", "/c", "/a" }));
}

TEST (ScanMarkersTest, AFailedWriteIsLoggedOncePerFile)
{
    // A file where a folder should be: nothing can be written below it, also as the superuser.
    tonefold::test::TempFolder folder;
    const auto blocker = folder / "Tonefold";
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    const auto pedal = blocker.getChildFile ("deadMansPedal.txt");
    const auto marker = blocker.getChildFile ("loadingPlugin.txt");

    tonefold::test::LogCapture log;
    EXPECT_FALSE (ScanMarkers::writePedalFile (pedal, { "/a.vst3" }));
    EXPECT_FALSE (ScanMarkers::writePedalFile (pedal, { "/a.vst3", "/b.vst3" }));
    EXPECT_FALSE (ScanMarkers::writeLoadingMarker (marker, "Synth"));
    EXPECT_FALSE (ScanMarkers::writeLoadingMarker (marker, "Synth"));

    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "Scan: could not write " + pedal.getFullPathName()
                             + "; plug-ins that crash a scan are not remembered until it can be written.");
    EXPECT_EQ (lines[1], "Plugin host: could not write " + marker.getFullPathName()
                             + "; a plug-in that crashes while loading is not remembered until it can be written.");

    // Files that can be written report success and log nothing.
    log.clear();
    EXPECT_TRUE (ScanMarkers::writePedalFile (folder / "deadMansPedal.txt", { "/a.vst3" }));
    EXPECT_TRUE (ScanMarkers::writeLoadingMarker (folder / "loadingPlugin.txt", "Synth"));
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (ScanMarkersTest, MarkerFilesThatAreNotTextOrNotFilesReadAsNothingAndAreLogged)
{
    using namespace tonefold::test;

    std::vector<std::pair<juce::String, std::function<bool (const juce::File&)>>> hostile;

    for (const auto* fixture : { "overlong-utf8.txt", "lone-surrogate-utf16.txt" })
        hostile.emplace_back (fixture, [fixture] (const juce::File& f)
                              { return testDataFolder().getChildFile ("scan").getChildFile (fixture).copyFileTo (f); });

    for (const auto standIn : { StandIn::pipe, StandIn::endlessDevice })
        hostile.emplace_back (nameOf (standIn), [standIn] (const juce::File& f) { return placeStandIn (standIn, f); });

    for (const auto& [name, place] : hostile)
    {
        SCOPED_TRACE (name);
        TempFolder temp;
        const auto pedal = temp / "deadMansPedal.txt";
        const auto marker = temp / "loadingPlugin.txt";
        ASSERT_TRUE (place (pedal));
        ASSERT_TRUE (place (marker));

        LogCapture log;
        returnsWithin (hangTimeoutMs, [&]
        {
            EXPECT_TRUE (ScanMarkers::readPedalFile (pedal).isEmpty());
            EXPECT_EQ (ScanMarkers::readLoadingMarker (marker), "");
        }, name.toRawUTF8());

        EXPECT_EQ (log.countStartingWith (pedal.getFullPathName()), 1) << log.lines().joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith (marker.getFullPathName()), 1) << log.lines().joinIntoString ("\n");
    }
}
