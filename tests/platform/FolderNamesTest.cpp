/*
 * Checks the strict UTF-8 test for file names and the folder listing that relies on names being
 * valid. The first test feeds raw byte strings to the validator, the second creates files with
 * such names and looks at which ones are listed.
 */
#include "platform/FolderNames.h"

#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>


namespace
{
using tonefold::test::RawNamedFiles;
using tonefold::test::TempFolder;

TEST (FolderNames, Utf8IsValidOnlyInItsShortestWellFormedShape)
{
    const struct
    {
        const char* bytes;
        bool valid;
    } cases[] = {
        { "",                      true },
        { "plain ascii.xml",       true },
        { "caf\xc3\xa9",           true },   // U+00E9
        { "\xe2\x99\xaf",          true },   // U+266F
        { "\xf0\x9d\x84\x9e",      true },   // U+1D11E
        { "\xf4\x8f\xbf\xbf",      true },   // U+10FFFF, the last one
        { "\xef\xbf\xbf",          true },   // U+FFFF
        { "\xc0\x80",              false },  // over-long NUL
        { "\xc1\xbf",              false },  // over-long
        { "\xe0\x80\xaf",          false },  // over-long '/'
        { "\xf0\x80\x80\xaf",      false },  // over-long '/'
        { "\xed\xa0\x80",          false },  // a surrogate
        { "\xf4\x90\x80\x80",      false },  // past U+10FFFF
        { "\xf5\x80\x80\x80",      false },
        { "\xf8\x88\x80\x80\x80",  false },  // five bytes
        { "\x80",                  false },  // a lone continuation
        { "\xc3",                  false },  // cut off
        { "\xe2\x99",              false },
        { "\xe2\x28\xaf",          false },  // not a continuation
        { "\xff",                  false },
    };

    // The length is passed along, and strlen can supply it since no case contains a zero byte. A
    // failure prints hex, as the bytes may not be readable text.
    for (const auto& c : cases)
        EXPECT_EQ (platform::isValidUtf8 (c.bytes, std::strlen (c.bytes)), c.valid) << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
}

TEST (FolderNames, ListsFilesWithTheSuffixAndSkipsNamesThatAreNotUtf8)
{
    TempFolder folder;
    const RawNamedFiles files (folder.get(), { "One.xml", "caf\xc3\xa9.xml", "bad\xc0\x80name.xml", "\xff.xml",
                                               "notes.txt", "Two.XML" });
    ASSERT_TRUE (files.wereMade());
    // Has the right suffix but is a folder, so it must not be listed.
    ASSERT_TRUE ((folder / "Folder.xml").createDirectory().wasOk());

    auto names = platform::fileNamesIn (folder.get(), ".xml");
    // Sorted with case counting, so the result does not depend on the order of the listing, and
    // One comes before the lower-case name.
    names.sort (false);
    // Two.XML is absent because the suffix has to match in case too.
    EXPECT_EQ (names.joinIntoString ("|"), juce::String ("One.xml|") + juce::String::fromUTF8 ("caf\xc3\xa9.xml"));

    // A missing folder gives an empty list.
    EXPECT_TRUE (platform::fileNamesIn (folder / "missing", ".xml").isEmpty());
}
} // namespace
