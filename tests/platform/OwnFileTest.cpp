/*
 * Checks how the program reads its own small files: whole, up to a cap, and without getting stuck
 * on something that is not a regular file. The plain reader gives false and logs one line when
 * something unsuitable is in the way. The reader that keeps aside tells three outcomes apart:
 * read, missing, and unreadable, where the file is renamed so that a later save cannot overwrite
 * it. Text goes through a further check for UTF-8.
 */
#include "platform/OwnFile.h"

#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <iostream>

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
    // An empty path counts as missing too, and is just as silent.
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
        // The read gets a limited time to return, since opening or reading something other than a
        // regular file can block.
        returnsWithin (hangTimeoutMs, [&] { EXPECT_FALSE (platform::readOwnFile (file, 1 << 20, bytes)) << nameOf (standIn); },
                       nameOf (standIn));
        EXPECT_EQ (bytes.getSize(), 0u);
        ASSERT_EQ (log.lines().size(), 1) << nameOf (standIn);
        EXPECT_TRUE (log.lines()[0].startsWith (file.getFullPathName() + " is ")) << log.lines()[0];
    }

    TempFolder folder;
    // 101 bytes against a cap of 100, so the file is refused for a single byte and nothing is cut
    // short.
    ASSERT_TRUE ((folder / "big.xml").replaceWithText (juce::String::repeatedString ("x", 101)));
    juce::MemoryBlock bytes;
    LogCapture log;
    EXPECT_FALSE (platform::readOwnFile (folder / "big.xml", 100, bytes));
    EXPECT_EQ (log.lines(), juce::StringArray ((folder / "big.xml").getFullPathName()
                                               + " is larger than 100 bytes, more than it can hold; it is ignored."));
}

TEST (OwnFile, AFileThatIsThereButCannotBeReadIsKeptAsideNotTakenForNone)
{
    for (const auto kind : allUnreadables())
    {
        SCOPED_TRACE (nameOf (kind));
        TempFolder folder;
        const auto file = folder / "prefs.xml";

        if (! placeUnreadable (kind, file, 100))
        {
            std::cout << "[ NOTE ] this machine cannot make " << nameOf (kind) << "; that case is left out\n";
            // Not every machine or user can produce each kind, so such a case is noted and skipped
            // instead of failing.
            continue;
        }

        juce::MemoryBlock bytes;
        LogCapture log;
        returnsWithin (hangTimeoutMs, [&]
        {
            EXPECT_EQ (platform::readOwnFileKeepingAside (file, 100, bytes, "Preferences"), platform::OwnFileRead::unreadable);
        }, nameOf (kind));

        const auto aside = folder / "prefs.xml.bad";
        // A link whose target is gone does not exist as a file, so the link itself is asked about
        // as well.
        EXPECT_TRUE (aside.existsAsFile() || aside.isSymbolicLink());
        EXPECT_FALSE (file.exists() || file.isSymbolicLink());
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].startsWith ("Preferences: " + file.getFullPathName())) << log.lines()[0];
        EXPECT_TRUE (log.lines()[0].contains (aside.getFullPathName())) << log.lines()[0];

        // A second one does not replace the first.
        ASSERT_TRUE (placeUnreadable (kind, file, 100));
        EXPECT_EQ (platform::readOwnFileKeepingAside (file, 100, bytes, "Preferences"), platform::OwnFileRead::unreadable);
        // Both files are still there: the second was given another name that also ends in .bad.
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*.bad").size(), 2);
    }

    // Nothing there, or nothing a file is read from: nothing stored, nothing moved.
    for (const auto standIn : allStandIns())
    {
        TempFolder folder;
        const auto file = folder / "prefs.xml";
        ASSERT_TRUE (placeStandIn (standIn, file)) << nameOf (standIn);

        juce::MemoryBlock bytes;
        // In contrast to an unreadable file, these count as missing and stay where they are,
        // because they hold no contents worth keeping.
        EXPECT_EQ (platform::readOwnFileKeepingAside (file, 100, bytes, "Preferences"), platform::OwnFileRead::missing);
        EXPECT_FALSE ((folder / "prefs.xml.bad").exists()) << nameOf (standIn);
    }

    TempFolder folder;
    juce::MemoryBlock bytes;
    LogCapture log;
    EXPECT_EQ (platform::readOwnFileKeepingAside (folder / "prefs.xml", 100, bytes, "Preferences"), platform::OwnFileRead::missing);
    ASSERT_TRUE ((folder / "prefs.xml").replaceWithText ("<a/>"));
    EXPECT_EQ (platform::readOwnFileKeepingAside (folder / "prefs.xml", 100, bytes, "Preferences"), platform::OwnFileRead::read);
    EXPECT_EQ (bytes.toString(), "<a/>");
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (OwnFile, TextThatIsNotUtf8ReadsAsEmpty)
{
    TempFolder folder;
    const auto file = folder / "name.txt";

    // The sizes are given so that the zero byte inside the first text gets written. Reading ends
    // at that byte. The bytes c0 80 are not valid UTF-8, and they empty the whole text, not just
    // its end. The last text is valid, with one letter of two bytes.
    for (const auto& [bytes, expected] : std::vector<std::pair<juce::MemoryBlock, juce::String>> {
             { juce::MemoryBlock ("Wide\0rest", 9), "Wide" },
             { juce::MemoryBlock ("bad \xc0\x80", 6), "" },
             { juce::MemoryBlock ("caf\xc3\xa9", 5), juce::String::fromUTF8 ("caf\xc3\xa9") } })
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // The old contents show that the text is replaced even where the result is empty, and the
        // call still gives true.
        juce::String text ("before");
        EXPECT_TRUE (platform::readOwnTextFile (file, 100, text));
        EXPECT_EQ (text, expected);
    }
}
} // namespace
