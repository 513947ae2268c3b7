/*
 * Writes one user-dirs.dirs after another into a made-up home and checks which folder
 * updateDownloadFolderFor picks from it. The configured folder wins when its line can be read and
 * the folder exists and is not shared; otherwise the answer is home. The end of the test asks
 * isPrivateFolder directly about the same folders.
 */
#include "platform/UpdateDownload.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using tonefold::test::TempFolder;

TEST (UpdateDownloadTest, DownloadsGoToTheDesktopsDownloadFolderElseHomeNeverAShared)
{
    TempFolder root;
    const auto home = root / "home";
    const auto config = home.getChildFile (".config");
    config.createDirectory();
    home.getChildFile ("Downloads").createDirectory();
    // A folder named in another language, with quotes (escaped in the file).
    const juce::String localName (juce::CharPointer_UTF8 ("T\xc3\xa9l\xc3\xa9" "chargements \"x\""));
    home.getChildFile (localName).createDirectory();
    (root / "elsewhere").createDirectory();
    const auto shared = root / "shared";
    shared.createDirectory();
    // Mode 01777 lets every user write and sets the sticky bit, as is usual for /tmp. It is set by
    // chmod because the umask would cut the mode given at creation.
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0);

    struct Case
    {
        const char* userDirs;   // null: no file
        juce::File expected;
    };

    // The rows expecting home have no file, a folder that does not exist, home itself, a relative
    // path, no quotes, $HOME without a slash after it, or only another key. The accented literal
    // is split after \xa9 because the c that follows is a hex digit and would join the escape.
    const Case cases[] {
        { nullptr, home },
        { "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home.getChildFile ("Downloads") },
        { "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"  \n", home.getChildFile ("Downloads") },
        { "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9" "chargements \\\"x\\\"\"\n", home.getChildFile (localName) },
        { "XDG_DOWNLOAD_DIR=\"$HOME/Missing\"\n", home },
        { "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home },
        { "XDG_DOWNLOAD_DIR=\"Downloads\"\n", home },
        { "XDG_DOWNLOAD_DIR=$HOME/Downloads\n", home },
        { "XDG_DOWNLOAD_DIR=\"$HOMEDownloads\"\n", home },
        { "XDG_DESKTOP_DIR=\"$HOME/Downloads\"\n", home },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.userDirs != nullptr ? c.userDirs : "(no file)");
        const auto file = config.getChildFile ("user-dirs.dirs");
        // Removing the file first keeps a row without one independent of the rows before it.
        file.deleteFile();

        if (c.userDirs != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (juce::String::fromUTF8 (c.userDirs)));
        }

        EXPECT_EQ (platform::updateDownloadFolderFor (home, config), c.expected);
    }

    // An absolute folder is taken as it stands, unless every user may write to it.
    const auto file = config.getChildFile ("user-dirs.dirs");
    ASSERT_TRUE (file.replaceWithText ("XDG_DOWNLOAD_DIR=\"" + (root / "elsewhere").getFullPathName() + "\"\n"));
    EXPECT_EQ (platform::updateDownloadFolderFor (home, config), root / "elsewhere");

    ASSERT_TRUE (file.replaceWithText ("XDG_DOWNLOAD_DIR=\"" + shared.getFullPathName() + "\"\n"));
    EXPECT_EQ (platform::updateDownloadFolderFor (home, config), home);
    ASSERT_TRUE (file.replaceWithText ("XDG_DOWNLOAD_DIR=\"/tmp\"\n"));
    EXPECT_EQ (platform::updateDownloadFolderFor (home, config), home);

    EXPECT_FALSE (platform::isPrivateFolder (shared));
    // A plain file and an empty File are not folders, so neither counts as private.
    EXPECT_FALSE (platform::isPrivateFolder (file));
    EXPECT_FALSE (platform::isPrivateFolder (juce::File()));
    EXPECT_TRUE (platform::isPrivateFolder (home));
}
