#include "platform/OwnFile.h"

#include "log/Log.h"
#include "platform/FolderNames.h"
#include "platform/RegularFile.h"

#include <cstring>

namespace platform
{
bool readOwnFile (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file == juce::File())
        return false;

    RegularFile source (file.getFullPathName().toRawUTF8(), maxBytes);

    switch (source.getStatus())
    {
        case RegularFile::Status::opened:
            break;

        case RegularFile::Status::missing:
            if (! file.isDirectory())
                return false;

            logLine (file.getFullPathName() + " is a folder, not a file; it is ignored.");
            return false;

        case RegularFile::Status::notRegular:
            logLine (file.getFullPathName() + " is not a regular file (a pipe, a device or a link to one); it is ignored.");
            return false;

        case RegularFile::Status::tooLarge:
            logLine (file.getFullPathName() + " is larger than " + juce::String (maxBytes)
                     + " bytes, more than it can hold; it is ignored.");
            return false;

        case RegularFile::Status::unreadable:
            logLine (file.getFullPathName() + " could not be opened; it is ignored.");
            return false;
    }

    std::vector<char> content;

    if (! source.readAll (content))
    {
        logLine (file.getFullPathName() + " could not be read; it is ignored.");
        return false;
    }

    bytes.replaceAll (content.data(), content.size());
    return true;
}

bool readOwnTextFile (const juce::File& file, std::int64_t maxBytes, juce::String& text)
{
    text = {};
    juce::MemoryBlock bytes;

    if (! readOwnFile (file, maxBytes, bytes))
        return false;

    auto* start = static_cast<const char*> (bytes.getData());
    auto length = bytes.getSize();

    if (auto* zero = static_cast<const char*> (std::memchr (start, 0, length)))
        length = (size_t) (zero - start);

    if (length > 0 && isValidUtf8 (start, length))
        text = juce::String::fromUTF8 (start, (int) length);

    return true;
}
} // namespace platform
