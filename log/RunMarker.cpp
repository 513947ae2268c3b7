#include "log/RunMarker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
/** Whether the marker's lock is free, which means its run has ended. A lock is released by the
    system when its process ends, however it ends. */
bool isAbandoned (const juce::File& marker)
{
    const int descriptor = ::open (marker.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

    if (descriptor < 0)
        return false;

    const bool free = ::flock (descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close (descriptor);
    return free;
}
} // namespace

RunMarker::RunMarker (const juce::File& folder)
{
    folder.createDirectory();

    for (const auto& earlier : folder.findChildFiles (juce::File::findFiles, false, "running-*.marker"))
    {
        if (isAbandoned (earlier))
        {
            unexpectedEnd = true;
            earlier.deleteFile();
        }
    }

    file = folder.getChildFile ("running-" + juce::String (juce::int64 (getpid())) + ".marker");
    file.deleteFile();

    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (descriptor >= 0)
    {
        ::flock (descriptor, LOCK_EX | LOCK_NB);

        const auto started = juce::Time::getCurrentTime().toISO8601 (true) + "\n";
        [[maybe_unused]] const auto written = ::write (descriptor, started.toRawUTF8(), started.getNumBytesAsUTF8());
    }
}

RunMarker::~RunMarker()
{
    if (descriptor < 0)
        return;

    file.deleteFile();
    ::close (descriptor);
}
