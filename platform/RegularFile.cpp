#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
RegularFile::Status statusOf (const struct stat& info, std::int64_t maxBytes)
{
    if (S_ISDIR (info.st_mode))
        return RegularFile::Status::missing;

    if (! S_ISREG (info.st_mode))
        return RegularFile::Status::notRegular;

    if (maxBytes >= 0 && (std::int64_t) info.st_size > maxBytes)
        return RegularFile::Status::tooLarge;

    return RegularFile::Status::opened;
}
} // namespace

RegularFile::RegularFile (const char* utf8Path, std::int64_t maxBytes)
{
    if (utf8Path == nullptr || *utf8Path == 0)
        return;

    // Checked before opening too: opening some devices does something by itself.
    struct stat info {};

    if (::stat (utf8Path, &info) != 0)
    {
        status = errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;
        return;
    }

    if ((status = statusOf (info, maxBytes)) != Status::opened)
        return;

    // Non-blocking, so a pipe put in the file's place meanwhile cannot make the open wait; it
    // changes nothing for the reads of a regular file.
    descriptor = ::open (utf8Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
    {
        status = errno == ENOENT ? Status::missing : Status::unreadable;
        return;
    }

    if (::fstat (descriptor, &info) != 0)
        status = Status::unreadable;
    else
        status = statusOf (info, maxBytes);

    if (status != Status::opened)
    {
        ::close (descriptor);
        descriptor = -1;
        return;
    }

    size = (std::int64_t) info.st_size;
}

RegularFile::~RegularFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

std::int64_t RegularFile::read (void* destination, std::size_t numBytes) noexcept
{
    if (descriptor < 0)
        return -1;

    for (;;)
    {
        const auto result = ::pread (descriptor, destination, numBytes, (off_t) position);

        if (result < 0 && errno == EINTR)
            continue;

        if (result > 0)
            position += (std::int64_t) result;

        return (std::int64_t) result;
    }
}

bool RegularFile::setPosition (std::int64_t newPosition) noexcept
{
    if (descriptor < 0 || newPosition < 0)
        return false;

    position = newPosition;
    return true;
}

bool RegularFile::readAll (std::vector<char>& bytes)
{
    bytes.clear();

    if (descriptor < 0)
        return false;

    bytes.resize ((std::size_t) size);
    position = 0;
    std::size_t filled = 0;

    // The file may have shrunk or grown since it was opened: what is there up to the size seen
    // at the open is read.
    while (filled < bytes.size())
    {
        const auto got = read (bytes.data() + filled, bytes.size() - filled);

        if (got < 0)
            return false;

        if (got == 0)
            break;

        filled += (std::size_t) got;
    }

    bytes.resize (filled);
    return true;
}
} // namespace platform
