/*
 * Checks moving files to the trash on real files in temporary folders. A trashed file goes under
 * the trash's files folder, and a .trashinfo file of the same name under info records its old path
 * and the time. The tests cover where the home trash lies, what the info holds, how equal names
 * are kept apart, also between threads, and that a refusal leaves everything in place. Most pass
 * their own trash folder, so the user's real one stays out of it.
 */
#include "platform/DesktopTrash.h"

#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace tonefold::test;

namespace
{
/** The key=value lines of a trash info file after its header. */
juce::StringPairArray infoOf (const juce::File& infoFile)
{
    juce::StringArray lines;
    lines.addLines (infoFile.loadFileAsString());
    juce::StringPairArray values;

    // Reading past the end of a StringArray gives an empty string, so a missing info file fails
    // here instead of crashing.
    EXPECT_EQ (lines[0], "[Trash Info]");

    // Split at the first equals sign only, so a value may contain more of them.
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].contains ("="))
            values.set (lines[i].upToFirstOccurrenceOf ("=", false, false), lines[i].fromFirstOccurrenceOf ("=", false, false));

    return values;
}

int permissionsOf (const juce::File& folder)
{
    // Zeroed first, so if stat fails the result is 0, which cannot pass for 0700.
    struct stat info {};
    ::stat (folder.getFullPathName().toRawUTF8(), &info);
    return (int) (info.st_mode & 0777);
}
} // namespace

TEST (DesktopTrashTest, TheHomeTrashFollowsXdgDataHome)
{
    TempFolder data;

    {
        // The inner block ends this setting before the cases below make their own.
        ScopedEnvironment xdg ("XDG_DATA_HOME", data.get().getFullPathName());
        EXPECT_EQ (DesktopTrash::homeTrash(), data / "Trash");
    }

    // Unset, or not an absolute path: the trash format's default under the home folder.
    const auto fallback = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");

    for (const auto& value : { std::optional<juce::String>(), std::optional<juce::String> ("relative/data") })
    {
        ScopedEnvironment xdg ("XDG_DATA_HOME", value);
        EXPECT_EQ (DesktopTrash::homeTrash(), fallback);
    }
}

TEST (DesktopTrashTest, AFileGoesToFilesWithItsInfoAndTheFoldersArePrivate)
{
    TempFolder folder;
    // A space, a percent sign and a letter outside ASCII: the trashed file keeps the name as it
    // is, while the Path entry must escape all three.
    const juce::String name (juce::CharPointer_UTF8 ("My Lay%out \xc3\xa9.xml"));
    const auto source = folder / name;
    ASSERT_TRUE (source.replaceWithText ("<Layout/>"));
    // Neither data nor Trash exists yet, so the move has to create the whole chain.
    const auto trash = folder / "data/Trash";

    const auto before = juce::Time::getCurrentTime();
    const auto result = DesktopTrash::moveToTrash (source, trash);
    ASSERT_TRUE (result.moved) << result.error;

    EXPECT_FALSE (source.exists());
    EXPECT_EQ (result.trashedFile, trash.getChildFile ("files").getChildFile (name));
    EXPECT_EQ (result.trashedFile.loadFileAsString(), "<Layout/>");

    for (const auto& made : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
        EXPECT_EQ (permissionsOf (made), 0700) << made.getFullPathName();

    const auto info = infoOf (trash.getChildFile ("info").getChildFile (name + ".trashinfo"));
    EXPECT_EQ (info["Path"], DesktopTrash::escapedPath (source.getFullPathName()));
    // The percent sign is escaped itself, as %25, or decoding would misread it. The accented
    // letter becomes one escape for each of its two UTF-8 bytes.
    EXPECT_TRUE (info["Path"].endsWith ("/My%20Lay%25out%20%C3%A9.xml"));

    // Local time, to the second, in the trash format's form.
    const auto date = info["DeletionDate"];
    // A date like 2001-02-03T04:05:06 has 19 characters, with the T at index 10.
    ASSERT_EQ (date.length(), 19) << date;
    EXPECT_EQ (date.substring (0, 4).getIntValue(), before.getYear());
    EXPECT_EQ (date[10], 'T');
}

TEST (DesktopTrashTest, ASecondFileOfTheSameNameGetsANameOfItsOwn)
{
    TempFolder folder;
    const auto trash = folder / "Trash";
    juce::StringArray contents;

    for (int i = 0; i < 3; ++i)
    {
        const auto source = folder / "Jazz.xml";
        // Written anew in each round, because the previous move took the file away.
        ASSERT_TRUE (source.replaceWithText ("version " + juce::String (i)));
        const auto result = DesktopTrash::moveToTrash (source, trash);
        ASSERT_TRUE (result.moved) << result.error;
        contents.add (result.trashedFile.getFileName() + ": " + result.trashedFile.loadFileAsString());
        EXPECT_TRUE (trash.getChildFile ("info/" + result.trashedFile.getFileName() + ".trashinfo").existsAsFile());
    }

    // The number goes before the extension and starts at 2, and each content stays with its own
    // file, so nothing was overwritten.
    EXPECT_EQ (contents, juce::StringArray ({ "Jazz.xml: version 0", "Jazz 2.xml: version 1", "Jazz 3.xml: version 2" }));
}

TEST (DesktopTrashTest, ProgramsTrashingFilesOfOneNameAtOnceLoseNone)
{
    TempFolder folder;
    const auto trash = folder / "Trash";
    constexpr int count = 8;
    std::vector<std::thread> threads;
    std::atomic<int> moved { 0 };

    for (int i = 0; i < count; ++i)
    {
        // Each file has a folder of its own, so the equal names meet only in the trash.
        const auto source = folder.get().getChildFile ("from" + juce::String (i)).getChildFile ("Same.xml");
        ASSERT_TRUE (source.getParentDirectory().createDirectory());
        ASSERT_TRUE (source.replaceWithText (juce::String (i)));

        // source ends with this round of the loop, so the thread takes a copy. moved is shared by
        // reference, which holds because it is atomic and the threads are joined before it goes.
        threads.emplace_back ([source, trash, &moved]
        {
            if (DesktopTrash::moveToTrash (source, trash).moved)
                ++moved;
        });
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (moved.load(), count);
    // Two threads that settled on one name would leave fewer than eight files here or in info.
    EXPECT_EQ (trash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFiles), count);
    EXPECT_EQ (trash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), count);
}

TEST (DesktopTrashTest, OnlyPlainFilesAreTrashedAndARefusalChangesNothing)
{
    TempFolder folder;
    const auto trash = folder / "Trash";
    const auto subfolder = folder / "Folder.xml";
    ASSERT_TRUE (subfolder.createDirectory());
    const auto link = folder / "Link.xml";
    ASSERT_TRUE ((folder / "target.xml").replaceWithText ("x"));
    // The target exists, so the link is refused for being a link and not for leading nowhere.
    ASSERT_TRUE ((folder / "target.xml").createSymbolicLink (link, true));

    for (const auto& refused : { subfolder, link, folder / "missing.xml" })
    {
        SCOPED_TRACE (refused.getFileName());
        const auto result = DesktopTrash::moveToTrash (refused, trash);
        EXPECT_FALSE (result.moved);
        EXPECT_TRUE (result.error.isNotEmpty());
    }

    EXPECT_TRUE (subfolder.isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    // The info folder may be absent or empty, but a refusal must not leave an entry for a file
    // that was never moved.
    EXPECT_FALSE (trash.getChildFile ("info").exists() && trash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles) > 0);

    // A trash that cannot be made refuses too, and the file stays.
    const auto source = folder / "Keep.xml";
    ASSERT_TRUE (source.replaceWithText ("keep"));
    // A plain file in the place of the parent folder stops the trash from being created, whatever
    // permissions the test runs with.
    const auto blocked = folder / "blocked";
    ASSERT_TRUE (blocked.replaceWithText ("a file where the trash would go"));
    EXPECT_FALSE (DesktopTrash::moveToTrash (source, blocked.getChildFile ("Trash")).moved);
    EXPECT_EQ (source.loadFileAsString(), "keep");
}
