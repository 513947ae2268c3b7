#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{
/** A file opened for reading only when it is a plain file. Paths that come from documents (a
    saved MIDI file, an instrument's samples) may name a pipe or a device, and opening one of those
    the usual way waits for a writer for ever or reads without end; so the path is checked, opened
    without waiting, checked again on the opened descriptor (which is what is actually read), and
    refused when it is not a regular file or is larger than the caller allows. */
class RegularFile final
{
public:
    enum class Status
    {
        opened,
        missing,      // nothing there, or a folder
        notRegular,   // a pipe, socket or device
        tooLarge,
        unreadable
    };

    /** utf8Path names the file; maxBytes < 0 means no size limit. */
    RegularFile (const char* utf8Path, std::int64_t maxBytes = -1);
    ~RegularFile();

    RegularFile (const RegularFile&) = delete;
    RegularFile& operator= (const RegularFile&) = delete;

    Status getStatus() const noexcept       { return status; }
    bool isOpen() const noexcept            { return status == Status::opened; }

    /** The size when it was opened. */
    std::int64_t getSize() const noexcept   { return size; }

    /** Reads at most numBytes at the current position: the number read, 0 at the end, -1 on an
        error. */
    std::int64_t read (void* destination, std::size_t numBytes) noexcept;

    std::int64_t getPosition() const noexcept  { return position; }
    bool setPosition (std::int64_t newPosition) noexcept;

    /** Reads the whole file (from the start) into bytes; false when a read fails. */
    bool readAll (std::vector<char>& bytes);

private:
    int descriptor = -1;
    Status status = Status::missing;
    std::int64_t size = 0;
    std::int64_t position = 0;
};
} // namespace platform
