/*
 * Picks a folder and a file name for an update, downloads it, and hands it back only once its
 * length and signature match the feed. downloadUpdate drives this: it tests the feed's item and
 * the folder before creating the partial file, fetches into that file, compares the length on the
 * still open descriptor, closes it, verifies the signature and renames last. The partial and the
 * final name share one numbering scheme that passes over taken names. The folder helpers stand
 * apart: they read the desktop's settings to suggest a folder, and downloadUpdate tests whatever
 * folder it is given again.
 */
#include "platform/UpdateDownload.h"

#include "platform/OwnFile.h"
#include "platform/UpdateFetch.h"
#include "platform/UpdateSignature.h"
#include "platform/WebAddress.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr int maxFileNameLength = 120;

/** Names tried before giving up: "name", "name (2)" ... */
constexpr int maxNameAttempts = 100;

/** user-dirs.dirs is a few lines of folder names. */
constexpr std::int64_t maxUserDirsBytes = 64 * 1024;

// Characters outside the permitted set are dropped, not replaced: "App 1.deb" becomes "App1.deb",
// and "..-x.deb" becomes "x.deb". The result can be empty, so callers need a fallback.
juce::String safeNamePart (const juce::String& text)
{
    juce::String safe;

    for (auto c : text)
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            safe += juce::String::charToString (c);
        else if (c == '.' || c == '-' || c == '_')
            safe += juce::String::charToString (c);

    // No hidden file, no "..", and room for the suffix a sibling gets.
    return safe.trimCharactersAtStart (".-").substring (0, maxFileNameLength);
}

/** The attempt'th name for a file: the name itself, then "stem (2).ext" and so on. */
juce::File candidateFile (const juce::File& folder, const juce::String& name, int attempt)
{
    if (attempt <= 1)
        return folder.getChildFile (name);

    // The number goes before the last extension only: attempt 2 gives "app.tar (2).gz" for
    // "app.tar.gz", and "app.deb (2).part" for a partial file.
    const juce::File plain (folder.getChildFile (name));
    return folder.getChildFile (plain.getFileNameWithoutExtension() + " (" + juce::String (attempt) + ")"
                                + plain.getFileExtension());
}

/** Writes to a descriptor this code opened itself (the partial download), and closes it. */
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    // Takes ownership of the descriptor: the destructor closes it, so the code that opened it must
    // not.
    explicit DescriptorOutputStream (int descriptorToOwn) : descriptor (descriptorToOwn) {}
    ~DescriptorOutputStream() override { ::close (descriptor); }

    bool write (const void* data, size_t numBytes) override
    {
        auto* bytes = static_cast<const char*> (data);

        // The system may take fewer bytes than offered, so each round continues after the last
        // accepted byte. An interrupted call is repeated; a result of zero or any other error
        // fails the write, and position then counts just what was accepted.
        while (numBytes > 0)
        {
            const auto written = ::write (descriptor, bytes, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            bytes += written;
            numBytes -= (size_t) written;
            position += written;
        }

        return true;
    }

    void flush() override {}
    juce::int64 getPosition() override              { return position; }
    bool setPosition (juce::int64) override          { return false; }

    int getDescriptor() const noexcept               { return descriptor; }

private:
    const int descriptor;
    juce::int64 position = 0;
};

/** Creates the partial file new, never through a link or over anything there, and checks what
    was opened; -1 when no name was free. */
int createPartialFile (const juce::File& folder, const juce::String& name, juce::File& created)
{
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt)
    {
        const auto file = candidateFile (folder, name + ".part", attempt);
        // O_CREAT with O_EXCL fails with EEXIST when the name exists in any form, even as a
        // dangling link, so the next number is tried. The mode gives no execute permission.
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);

        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;

            // Other errors, such as a missing permission, concern the folder more than the name,
            // so further numbers are not tried.
            return -1;
        }

        struct stat info {};

        // Asked of the descriptor, not the path, so the answer concerns the very file that will be
        // written.
        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_nlink != 1
            || info.st_uid != ::geteuid() || info.st_size != 0)
        {
            ::close (descriptor);
            return -1;
        }

        created = file;
        return descriptor;
    }

    return -1;
}

/** Gives the finished file its name without replacing anything there; the name it got, or File(). */
juce::File moveToFreeName (const juce::File& partial, const juce::File& folder, const juce::String& name)
{
    const auto from = partial.getFullPathName();

    // Counts afresh, independently of the partial file's number: "app.deb (2).part" still becomes
    // "app.deb" when that name is free.
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt)
    {
        const auto target = candidateFile (folder, name, attempt);
        const auto to = target.getFullPathName();

        // RENAME_NOREPLACE makes the test for a free name and the move one step; a separate
        // existence test would leave a gap in which the name could be taken.
        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return target;

        if (errno == EEXIST)
            continue;

        // EINVAL comes from a file system that lacks the flag and ENOSYS from a kernel without the
        // call; just these two lead to the hard link below.
        if (errno != EINVAL && errno != ENOSYS)
            return {};

        // A file system without the flag: a hard link fails as well when the name is taken.
        if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
        {
            ::unlink (from.toRawUTF8());
            return target;
        }

        // errno now comes from link, not from the rename. A taken name moves on to the next
        // number.
        if (errno != EEXIST)
            return {};
    }

    return {};
}

/** The folder a user-dirs.dirs line names: "$HOME/..." or an absolute path, in double quotes. */
juce::File folderFromUserDirsValue (juce::String value, const juce::File& home)
{
    value = value.trim();

    if (value.length() < 2 || ! value.startsWithChar ('"') || ! value.endsWithChar ('"'))
        return {};

    juce::String path;
    const auto quoted = value.substring (1, value.length() - 1);

    // A backslash is dropped and the character after it kept as it is; a backslash at the very end
    // has nothing to escape and stays.
    for (int i = 0; i < quoted.length(); ++i)
    {
        if (quoted[i] == '\\' && i + 1 < quoted.length())
            ++i;

        path += juce::String::charToString (quoted[i]);
    }

    // The prefix "$HOME/" is six characters long. For "$HOME" alone the remainder is empty and the
    // result is the home folder itself, while "$HOMEX/a" matches neither form and is refused.
    if (path == "$HOME" || path.startsWith ("$HOME/"))
        return home.getChildFile (path.substring (6));

    if (path.startsWithChar ('/'))
        return juce::File (path);

    return {};
}
} // namespace

juce::String updateFileName (const juce::String& url, const juce::String& version)
{
    auto path = url.fromFirstOccurrenceOf ("://", false, false);
    path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    const auto last = safeNamePart (juce::URL::removeEscapeChars (path.fromLastOccurrenceOf ("/", false, false)));

    if (last.isNotEmpty() && path.containsChar ('/'))
        return last;

    const auto safeVersion = safeNamePart (version);
    return "Tonefold-update" + (safeVersion.isNotEmpty() ? "-" + safeVersion : juce::String());
}

juce::File updateDownloadFolderFor (const juce::File& home, const juce::File& configFolder)
{
    juce::String text;

    if (platform::readOwnTextFile (configFolder.getChildFile ("user-dirs.dirs"), maxUserDirsBytes, text))
    {
        juce::StringArray lines;
        lines.addLines (text);

        // A line whose folder is missing or open to everyone is passed over and the search goes
        // on; a commented-out line does not match the prefix.
        for (const auto& line : lines)
        {
            const auto trimmed = line.trim();

            if (! trimmed.startsWith ("XDG_DOWNLOAD_DIR="))
                continue;

            const auto folder = folderFromUserDirsValue (trimmed.fromFirstOccurrenceOf ("=", false, false), home);

            if (folder != juce::File() && isPrivateFolder (folder))
                return folder;
        }
    }

    return home;
}

juce::File defaultUpdateDownloadFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Only an absolute XDG_CONFIG_HOME counts; unset, empty or relative, it gives way to ".config"
    // in the home folder.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    return updateDownloadFolderFor (home, configHome.startsWithChar ('/') ? juce::File (configHome)
                                                                          : home.getChildFile (".config"));
}

bool isPrivateFolder (const juce::File& folder)
{
    // stat follows links, so a link is judged by the folder it leads to. The sticky bit makes no
    // difference: mode 1777 still has the write bit for others and is refused.
    struct stat info {};

    return folder != juce::File() && ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISDIR (info.st_mode) && (info.st_mode & S_IWOTH) == 0;
}

// Blocks until the download ends, fails or is stopped. On each failure verified stays false, file
// stays empty and error holds a sentence for the user.
UpdateDownloadResult downloadUpdate (const AppcastItem& item, const juce::String& publicKey, const juce::File& folder,
                                     const std::function<bool()>& shouldStop)
{
    UpdateDownloadResult result;
    const auto fail = [&result] (const juce::String& why)
    {
        result.error = why;
        return result;
    };

    if (item.enclosureUrl.isEmpty())
        return fail ("The update feed names no file for this system.");

    if (! webaddress::isSecureOrLocal (item.enclosureUrl))
        return fail ("The update's address is not https.");

    // The length serves twice: as the limit for the fetch and as the exact size required
    // afterwards. Accepted values run from 1 byte to maxUpdateFileBytes inclusive.
    if (! item.enclosureLength.has_value() || *item.enclosureLength <= 0 || *item.enclosureLength > maxUpdateFileBytes)
        return fail ("The update feed gives no usable size for the file.");

    if (item.edSignature.isEmpty())
        return fail ("The update feed gives no signature for the file.");

    if (! folder.isDirectory() && ! folder.createDirectory())
        return fail ("The folder " + folder.getFullPathName() + " could not be created.");

    // Must follow the creation above, because isPrivateFolder is false for a folder that does not
    // exist.
    if (! isPrivateFolder (folder))
        return fail ("The folder " + folder.getFullPathName() + " may be written by every user of this computer; "
                     "the update is not downloaded there.");

    const auto name = updateFileName (item.enclosureUrl, item.version);
    juce::File partial;
    const auto descriptor = createPartialFile (folder, name, partial);

    if (descriptor < 0)
        return fail ("A new file for the download could not be made in " + folder.getFullPathName() + ".");

    {
        DescriptorOutputStream out (descriptor);
        juce::String error;

        if (! fetchUpdateResource (item.enclosureUrl, *item.enclosureLength, out, shouldStop, error))
        {
            partial.deleteFile();
            return fail ("The download failed: " + error + ".");
        }

        struct stat info {};

        // The fetch stops a body that is too long but accepts a short one. With 1000 bytes
        // announced, 1001 fail there and 999 fail here.
        if (::fstat (out.getDescriptor(), &info) != 0 || (juce::int64) info.st_size != *item.enclosureLength)
        {
            partial.deleteFile();
            return fail ("The downloaded file is not as long as the update feed says; it was deleted.");
        }
    }

    // Runs after the block has closed the descriptor and before the rename, so the final name is
    // given only to a file that passed.
    if (! verifyEd25519FileSignature (partial, item.edSignature, publicKey))
    {
        partial.deleteFile();
        return fail ("The downloaded file's signature does not match; it was deleted.");
    }

    const auto target = moveToFreeName (partial, folder, name);

    if (target == juce::File())
    {
        partial.deleteFile();
        return fail ("The file " + folder.getChildFile (name).getFullPathName() + " could not be written.");
    }

    // The only place that sets verified, always together with the file's final name, which may
    // carry a number.
    result.verified = true;
    result.file = target;
    return result;
}
} // namespace platform
