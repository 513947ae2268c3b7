/*
 * Opens paths of several kinds through RegularFile and checks the status first, then the reads
 * that follow from it. The first test pairs each path with a size limit and an expected status;
 * the second reads one small file from the middle and as a whole, then asks a refused file for
 * bytes. Both build their files in a temporary folder of their own.
 */
#include "platform/RegularFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::RegularFile;

TEST (RegularFileTest, OnlyPlainFilesWithinTheLimitOpen)
{
    tonefold::test::TempFolder folder;
    const auto plain = folder / "plain.bin";
    ASSERT_TRUE (plain.replaceWithText ("0123456789"));
    const auto pipe = folder / "pipe.mid";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::String path; std::int64_t limit; RegularFile::Status expected; };
    // The text is 10 bytes long, so limit 10 still opens it and 9 is the first to refuse; -1 sets
    // no limit. A folder counts as missing, not as notRegular.
    const Case cases[] = {
        { plain.getFullPathName(), -1, RegularFile::Status::opened },
        { plain.getFullPathName(), 10, RegularFile::Status::opened },
        { plain.getFullPathName(), 9, RegularFile::Status::tooLarge },
        { (folder / "absent.bin").getFullPathName(), -1, RegularFile::Status::missing },
        { folder.get().getFullPathName(), -1, RegularFile::Status::missing },
        { pipe.getFullPathName(), -1, RegularFile::Status::notRegular },   // would wait for a writer
        { "/dev/zero", -1, RegularFile::Status::notRegular },              // would never end
        { "/dev/null", -1, RegularFile::Status::notRegular },
        { "", -1, RegularFile::Status::missing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path + " limit " + juce::String (c.limit));
        const RegularFile file (c.path.toRawUTF8(), c.limit);
        EXPECT_EQ (file.getStatus(), c.expected);
        EXPECT_EQ (file.isOpen(), c.expected == RegularFile::Status::opened);
    }
}

TEST (RegularFileTest, ReadsFromAnyPositionAndWhole)
{
    tonefold::test::TempFolder folder;
    const auto plain = folder / "plain.bin";
    ASSERT_TRUE (plain.replaceWithText ("0123456789"));

    RegularFile file (plain.getFullPathName().toRawUTF8());
    ASSERT_TRUE (file.isOpen());
    EXPECT_EQ (file.getSize(), 10);

    char bytes[4] {};
    ASSERT_TRUE (file.setPosition (6));
    EXPECT_EQ (file.read (bytes, sizeof (bytes)), 4);
    EXPECT_EQ (std::string (bytes, 4), "6789");
    EXPECT_EQ (file.getPosition(), 10);
    // The position already stands at 10, the end, which gives 0; -1 is the answer of a file that
    // did not open.
    EXPECT_EQ (file.read (bytes, sizeof (bytes)), 0);

    std::vector<char> all;
    // The position is at the end here, so readAll has to begin at the start by itself.
    ASSERT_TRUE (file.readAll (all));
    EXPECT_EQ (std::string (all.begin(), all.end()), "0123456789");

    RegularFile refused ("/dev/zero");
    EXPECT_EQ (refused.read (bytes, sizeof (bytes)), -1);
}
