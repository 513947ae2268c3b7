#include "log/RunMarker.h"

#include "platform/FolderNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Whether the marker's lock is free, which means its run has ended. A lock is released by the
    system when its process ends, however it ends. A marker its run removed at a clean end while
    this looked at it has no name left: that run ended properly. */
bool isAbandoned (const juce::File& marker)
{
    const int descriptor = ::open (marker.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

    if (descriptor < 0)
        return false;

    struct stat info {};
    const bool free = ::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat (descriptor, &info) == 0 && info.st_nlink > 0;
    ::close (descriptor);
    return free;
}

/** A marker file at path that is already locked when its name appears, so that no other instance
    ever sees it unlocked and takes it for a crashed run's: it is made without a name, locked,
    written and then linked in. -1 when that cannot be done. */
int createLocked (const juce::File& folder, const juce::File& path, const juce::String& text)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return -1;

    const auto linkPath = "/proc/self/fd/" + juce::String (descriptor);

    if (::flock (descriptor, LOCK_EX) != 0
        || ::write (descriptor, text.toRawUTF8(), text.getNumBytesAsUTF8()) != (ssize_t) text.getNumBytesAsUTF8()
        || ::linkat (AT_FDCWD, linkPath.toRawUTF8(), AT_FDCWD, path.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
    {
        ::close (descriptor);
        return -1;
    }

    return descriptor;
}

/** For file systems without nameless files: made, then locked. Another instance that looks in
    between takes the marker for a crashed run's, so this is only the fallback. */
int createThenLock (const juce::File& path, const juce::String& text)
{
    const int descriptor = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (descriptor < 0)
        return -1;

    ::flock (descriptor, LOCK_EX);
    [[maybe_unused]] const auto written = ::write (descriptor, text.toRawUTF8(), text.getNumBytesAsUTF8());
    return descriptor;
}
} // namespace

RunMarker::RunMarker (const juce::File& folder)
{
    folder.createDirectory();

    // Listed as bytes first: the framework's own listing misreads names that are not UTF-8.
    for (const auto& name : platform::fileNamesIn (folder, ".marker"))
    {
        const auto earlier = folder.getChildFile (name);

        if (name.startsWith ("running-") && isAbandoned (earlier))
        {
            unexpectedEnd = true;
            earlier.deleteFile();
        }
    }

    file = folder.getChildFile ("running-" + juce::String (juce::int64 (getpid())) + ".marker");
    file.deleteFile();

    const auto started = juce::Time::getCurrentTime().toISO8601 (true) + "\n";
    descriptor = createLocked (folder, file, started);

    if (descriptor < 0)
        descriptor = createThenLock (file, started);
}

RunMarker::~RunMarker()
{
    if (descriptor < 0)
        return;

    file.deleteFile();
    ::close (descriptor);
}
