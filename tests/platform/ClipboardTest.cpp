/*
 * Checks copying files to the clipboard at three levels: the bytes of the file drop block, the
 * calls made on a FakeClipboard, and the real desktop clipboard as a second client reads it. The
 * fixture creates two files on disk, since the copy leaves out paths that do not exist. Tests with
 * the fake make it busy or let one step fail, then compare the recorded calls in order. The two
 * Linux tests pass no clipboard and read back what the desktop was given.
 */
#include "platform/Clipboard.h"

#include "support/FakeClipboard.h"
#include "support/MessagePump.h"
#include "support/PollUntil.h"
#include "support/SelectionRequestor.h"
#include "support/TempFolder.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

using tonefold::test::FakeClipboard;

namespace
{
    // Puts the value together lowest byte first, whatever the byte order of the host: 14 00 00 00
    // gives 20. The cast through uint8 keeps a char of 0x80 or above from spreading its sign into
    // the higher bytes.
    juce::uint32 read32 (const juce::MemoryBlock& block, size_t offset)
    {
        juce::uint32 v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= (juce::uint32) (juce::uint8) block[offset + i] << (8 * i);
        return v;
    }

    /** The UTF-16 units from offset up to (not including) the next zero unit. */
    std::u16string readUtf16 (const juce::MemoryBlock& block, size_t& offset)
    {
        std::u16string s;
        // Nothing here looks at the block's size, so a zero unit has to follow offset.
        for (;;)
        {
            const auto unit = (char16_t) ((juce::uint8) block[offset] | ((juce::uint8) block[offset + 1] << 8));
            // Moved on before the test for zero, so the caller's offset ends up past the
            // terminator and the next call reads the next string.
            offset += 2;
            if (unit == 0)
                return s;
            s.push_back (unit);
        }
    }

    class ClipboardTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            take = folder / "take.wav";
            stem = folder / "take-2.wav";
            // Both files must exist, or the copy would filter them out and return false.
            take.replaceWithText ("riff");
            stem.replaceWithText ("riff");
        }

        tonefold::test::TempFolder folder;
        juce::File take, stem;
        FakeClipboard clipboard;
    };
}

TEST_F (ClipboardTest, TheFileDropBlockListsWidePathsAfterItsHeader)
{
    const juce::StringArray paths { "/a", juce::String::fromUTF8 ("/b\xc3\xa9"), juce::String::fromUTF8 ("/\xf0\x9d\x84\x9e") };
    const auto block = buildFileDropBlock (paths);

    // 20 + 2 x ((2 + 1) + (3 + 1) + (3 + 1)) + 2: the clef outside the basic plane takes two units.
    ASSERT_EQ (block.getSize(), 20u + 2u * 11u + 2u);
    EXPECT_EQ (read32 (block, 0), 20u); // where the list starts
    EXPECT_EQ (read32 (block, 4), 0u);  // drop point x
    EXPECT_EQ (read32 (block, 8), 0u);  // drop point y
    EXPECT_EQ (read32 (block, 12), 0u); // not the non-client area
    EXPECT_EQ (read32 (block, 16), 1u); // wide characters

    size_t offset = 20;
    EXPECT_EQ (readUtf16 (block, offset), u"/a");
    EXPECT_EQ (readUtf16 (block, offset), u"/b\u00e9");
    EXPECT_EQ (readUtf16 (block, offset), u"/\U0001D11E");
    EXPECT_EQ (readUtf16 (block, offset), u""); // the list's end
    // The strings take 3, 4 and 4 units, so the offset goes 20, 26, 34, 42; the empty string that
    // ends the list takes the last zero unit, up to 44.
    EXPECT_EQ (offset, block.getSize());

    // An empty list is still a header of 20 bytes and the 2 bytes of its closing zero unit.
    EXPECT_EQ (buildFileDropBlock ({}).getSize(), 22u);
}

TEST_F (ClipboardTest, OnlyExistingFilesArePlacedAsFilesAndAsText)
{
    // The first four are each left out for a different reason: a folder, a missing file, an empty
    // string and a relative path. Only the last one may arrive.
    const juce::StringArray paths { folder.get().getFullPathName(), (folder / "missing.wav").getFullPathName(), "",
                                    "relative.wav", take.getFullPathName() };

    EXPECT_TRUE (copyFilesToClipboard (paths, clipboard));
    EXPECT_EQ (clipboard.calls, (juce::StringArray { "open", "empty", "files", "text", "close" }));
    EXPECT_EQ (clipboard.files, juce::StringArray { take.getFullPathName() });
    EXPECT_EQ (clipboard.text, take.getFullPathName());
    EXPECT_EQ (clipboard.fileBlock, buildFileDropBlock ({ take.getFullPathName() }));

    FakeClipboard two;
    // Given against alphabetical order, so this also shows that the paths keep the caller's order.
    EXPECT_TRUE (copyFilesToClipboard ({ stem.getFullPathName(), take.getFullPathName() }, two));
    EXPECT_EQ (two.text, stem.getFullPathName() + "\r\n" + take.getFullPathName());
}

TEST_F (ClipboardTest, NothingToCopyNeverTouchesTheClipboard)
{
    // A list whose entries are all filtered out must behave like an empty one: false, and not even
    // an attempt to open.
    EXPECT_FALSE (copyFilesToClipboard ({ folder.get().getFullPathName(), (folder / "gone.wav").getFullPathName() }, clipboard));
    EXPECT_FALSE (copyFilesToClipboard ({}, clipboard));
    EXPECT_TRUE (clipboard.calls.isEmpty());
}

TEST_F (ClipboardTest, ABusyClipboardIsTriedTenTimes25MsApart)
{
    clipboard.alwaysBusy = true;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    EXPECT_FALSE (copyFilesToClipboard ({ take.getFullPathName() }, clipboard));

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_EQ (clipboard.openAttempts, 10);
    EXPECT_EQ (clipboard.calls.size(), 10); // nothing but the attempts: no close of what was never opened
    // Nine pauses would make 225 ms and ten make 250, so the bound counts on a pause after each
    // attempt, the last included, with 10 ms of slack.
    EXPECT_GE (elapsed, 240.0);

    // Free again after three attempts: the fourth takes it.
    FakeClipboard briefly;
    briefly.busyAttempts = 3;
    EXPECT_TRUE (copyFilesToClipboard ({ take.getFullPathName() }, briefly));
    EXPECT_EQ (briefly.openAttempts, 4);
}

TEST_F (ClipboardTest, AFailedStepClosesTheClipboard)
{
    struct Case
    {
        bool failEmpty, failFiles, failText, result;
        juce::StringArray calls;
    };

    // Once the open has succeeded, each path ends in a close. A failed empty stops before the
    // files, and a failed file list stops before the text, so no text is left there without its
    // files.
    const Case cases[] {
        { true, false, false, false, { "open", "empty", "close" } },
        { false, true, false, false, { "open", "empty", "files", "close" } },
        // The text is a convenience: without it the copy still counts.
        { false, false, true, true, { "open", "empty", "files", "text", "close" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.calls.joinIntoString (","));
        FakeClipboard fake;
        fake.failEmpty = c.failEmpty;
        fake.failFileList = c.failFiles;
        fake.failText = c.failText;
        EXPECT_EQ (copyFilesToClipboard ({ take.getFullPathName() }, fake), c.result);
        EXPECT_EQ (fake.calls, c.calls);
    }
}

TEST_F (ClipboardTest, OnLinuxThePathsGoOnTheClipboardAsText)
{
    EXPECT_TRUE (copyFilesToClipboard ({ take.getFullPathName(), stem.getFullPathName() }));

    // The framework waits only 200 ms for the owner's answer, which a loaded machine can outlast:
    // asking again until the answer arrives says the same as one prompt answer.
    const auto expected = take.getFullPathName() + "\r\n" + stem.getFullPathName();
    juce::String text;
    // The lambda stores each answer in text, so if the polling gives up, the comparison below
    // still prints the last one received.
    EXPECT_TRUE (tonefold::test::pollUntil ([&] { text = juce::SystemClipboard::getTextFromClipboard(); return text == expected; }));
    EXPECT_EQ (text, expected);
}

TEST_F (ClipboardTest, OnLinuxFileManagersPasteTheFilesAndTextFieldsThePaths)
{
    tonefold::test::SelectionRequestor fileManager;

    if (! fileManager.isConnected())
        GTEST_SKIP() << "no display";

    // The space in the name tells the formats apart: the URIs must carry it as %20, the plain text
    // as it is.
    const auto spaced = folder / "my take.wav";
    spaced.replaceWithText ("riff");
    ASSERT_TRUE (copyFilesToClipboard ({ spaced.getFullPathName(), take.getFullPathName() }));

    const auto uri = [] (const juce::File& f) { return "file://" + f.getFullPathName().replace (" ", "%20").toStdString(); };

    const auto uris = fileManager.request ("CLIPBOARD", "text/uri-list");
    ASSERT_TRUE (uris.given);
    // In this format each URI ends with CR LF, the last one too.
    EXPECT_EQ (uris.bytes, uri (spaced) + "\r\n" + uri (take) + "\r\n");

    const auto copied = fileManager.request ("CLIPBOARD", "x-special/gnome-copied-files");
    ASSERT_TRUE (copied.given);
    // Here the operation comes first, the separator is a bare LF, and nothing follows the last
    // URI.
    EXPECT_EQ (copied.bytes, "copy\n" + uri (spaced) + "\n" + uri (take));

    const auto text = fileManager.request ("CLIPBOARD", "UTF8_STRING");
    ASSERT_TRUE (text.given);
    EXPECT_EQ (text.bytes, (spaced.getFullPathName() + "\r\n" + take.getFullPathName()).toStdString());

    // A later copy of text by the program itself takes the clipboard over.
    juce::SystemClipboard::copyTextToClipboard ("Cmaj7");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "Cmaj7");
}
