#include "platform/OwnFile.h"

#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace tonefold::test;

TEST (OwnFile, ReadsARegularFileWhole)
{
    TempFolder folder;
    ASSERT_TRUE ((folder / "prefs.xml").replaceWithText ("<a/>"));

    juce::MemoryBlock bytes;
    LogCapture log;
    EXPECT_TRUE (platform::readOwnFile (folder / "prefs.xml", 100, bytes));
    EXPECT_EQ (bytes.toString(), "<a/>");
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (OwnFile, MissingIsNothingWithoutAWord)
{
    TempFolder folder;
    juce::MemoryBlock bytes;
    LogCapture log;
    EXPECT_FALSE (platform::readOwnFile (folder / "prefs.xml", 100, bytes));
    EXPECT_FALSE (platform::readOwnFile ({}, 100, bytes));
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (OwnFile, AnythingButARegularFileWithinTheCapIsNothingWithOneLogLine)
{
    for (const auto standIn : allStandIns())
    {
        TempFolder folder;
        const auto file = folder / "prefs.xml";
        ASSERT_TRUE (placeStandIn (standIn, file)) << nameOf (standIn);

        juce::MemoryBlock bytes;
        LogCapture log;
        returnsWithin (hangTimeoutMs, [&] { EXPECT_FALSE (platform::readOwnFile (file, 1 << 20, bytes)) << nameOf (standIn); },
                       nameOf (standIn));
        EXPECT_EQ (bytes.getSize(), 0u);
        ASSERT_EQ (log.lines().size(), 1) << nameOf (standIn);
        EXPECT_TRUE (log.lines()[0].startsWith (file.getFullPathName() + " is ")) << log.lines()[0];
    }

    TempFolder folder;
    ASSERT_TRUE ((folder / "big.xml").replaceWithText (juce::String::repeatedString ("x", 101)));
    juce::MemoryBlock bytes;
    LogCapture log;
    EXPECT_FALSE (platform::readOwnFile (folder / "big.xml", 100, bytes));
    EXPECT_EQ (log.lines(), juce::StringArray ((folder / "big.xml").getFullPathName()
                                               + " is larger than 100 bytes, more than it can hold; it is ignored."));
}

TEST (OwnFile, TextThatIsNotUtf8ReadsAsEmpty)
{
    TempFolder folder;
    const auto file = folder / "name.txt";

    for (const auto& [bytes, expected] : std::vector<std::pair<juce::MemoryBlock, juce::String>> {
             { juce::MemoryBlock ("Wide\0rest", 9), "Wide" },
             { juce::MemoryBlock ("bad \xc0\x80", 6), "" },
             { juce::MemoryBlock ("caf\xc3\xa9", 5), juce::String::fromUTF8 ("caf\xc3\xa9") } })
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        juce::String text ("before");
        EXPECT_TRUE (platform::readOwnTextFile (file, 100, text));
        EXPECT_EQ (text, expected);
    }
}
} // namespace
