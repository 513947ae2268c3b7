#include "platform/DesktopTrash.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives up on finding a free name after this many tries (a trash with thousands of copies of one
// name is broken in some other way).
constexpr int maxNameTries = 10000;

bool isUnreserved (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '~' || c == '/';
}

/** Makes a folder private to the user where it is missing; true when it is a folder now. */
bool ensurePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.getParentDirectory().isDirectory() && ! folder.getParentDirectory().createDirectory())
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** The n-th candidate name: the file's own, then "name 2.ext", "name 3.ext" and on. */
juce::String candidateName (const juce::File& file, int n)
{
    if (n <= 1)
        return file.getFileName();

    return file.getFileNameWithoutExtension() + " " + juce::String (n) + file.getFileExtension();
}

juce::String infoText (const juce::File& file)
{
    // The deletion time is the local time, without a zone, as freedesktop.org's trash format wants it.
    return "[Trash Info]\nPath=" + DesktopTrash::escapedPath (file.getFullPathName()) + "\nDeletionDate="
         + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

enum class Claim
{
    claimed,
    taken,    // the name is in use
    failed
};

/** Writes the info file only when its name is free (O_EXCL): creating it is what reserves the name. */
Claim claimInfoFile (const juce::File& infoFile, const juce::String& text)
{
    const auto fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return errno == EEXIST ? Claim::taken : Claim::failed;

    const auto bytes = text.toStdString();
    auto written = (ssize_t) 0;

    while (written < (ssize_t) bytes.size())
    {
        const auto n = ::write (fd, bytes.data() + written, bytes.size() - (size_t) written);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            break;

        written += n;
    }

    const auto ok = written == (ssize_t) bytes.size();
    ::close (fd);

    if (! ok)
        infoFile.deleteFile();

    return ok ? Claim::claimed : Claim::failed;
}

/** Moves the file; across file systems by a copy that is then removed. */
bool moveInto (const juce::File& file, const juce::File& target)
{
    // rename would replace a file that another program put there meanwhile; link never does.
    if (::link (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return ::unlink (file.getFullPathName().toRawUTF8()) == 0 || ! file.exists();

    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
        return false;

    if (target.exists() || ! file.copyFileTo (target))
        return false;

    if (file.deleteFile())
        return true;

    target.deleteFile();
    return false;
}
} // namespace

namespace DesktopTrash
{
juce::File homeTrash()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    if (dataHome != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (dataHome)))
        return juce::File (juce::String::fromUTF8 (dataHome)).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String escapedPath (const juce::String& absolutePath)
{
    juce::String result;
    const auto utf8 = absolutePath.toStdString();

    for (const auto byte : utf8)
    {
        const auto c = (unsigned char) byte;

        if (isUnreserved (c))
            result << (char) c;
        else
            result << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return result;
}

Result moveToTrash (const juce::File& file, const juce::File& trash)
{
    Result result;

    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        result.error = "not a file";
        return result;
    }

    const auto files = trash.getChildFile ("files");
    const auto infos = trash.getChildFile ("info");

    if (! ensurePrivateFolder (trash) || ! ensurePrivateFolder (files) || ! ensurePrivateFolder (infos))
    {
        result.error = "the trash folder " + trash.getFullPathName() + " could not be made";
        return result;
    }

    const auto text = infoText (file);

    for (int n = 1; n <= maxNameTries; ++n)
    {
        const auto name = candidateName (file, n);
        const auto infoFile = infos.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);

        // A name is free when neither the info nor a file of that name is there.
        if (target.exists())
            continue;

        const auto claim = claimInfoFile (infoFile, text);

        if (claim == Claim::taken)
            continue;

        if (claim == Claim::failed)
        {
            result.error = "the trash info " + infoFile.getFullPathName() + " could not be written";
            return result;
        }

        if (! moveInto (file, target))
        {
            infoFile.deleteFile();
            result.error = "the file could not be moved to " + target.getFullPathName();
            return result;
        }

        result.moved = true;
        result.trashedFile = target;
        return result;
    }

    result.error = "no free name in the trash";
    return result;
}
} // namespace DesktopTrash
