#include "instruments/ScanMarkers.h"

#include "log/Log.h"
#include "platform/FolderNames.h"
#include "platform/OwnFile.h"
#include "platform/TextFileReplace.h"

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace ScanMarkers
{
namespace
{
// Far more than the paths of one scan or the name of one plug-in take.
constexpr std::int64_t maxPedalFileBytes = 1024 * 1024;
constexpr std::int64_t maxLoadingMarkerBytes = 64 * 1024;

void logNotText (const juce::File& file, const char* encoding)
{
    logLine (file.getFullPathName() + " is not " + encoding + " text; it is ignored.");
}

// UTF-16 after its byte-order mark, with every surrogate in a pair; the framework's own reader
// turns each unit into a character of its own, which breaks pairs and keeps lone halves.
juce::String decodeUtf16 (const juce::File& file, const juce::uint8* bytes, size_t size, bool littleEndian)
{
    if (size % 2 != 0)
    {
        logNotText (file, "UTF-16");
        return {};
    }

    const auto units = size / 2;
    const auto unitAt = [&] (size_t i)
    {
        const auto* p = bytes + 2 * i;
        return (juce::uint32) (littleEndian ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]));
    };

    std::vector<juce::juce_wchar> text;
    text.reserve (units + 1);

    for (size_t i = 0; i < units; ++i)
    {
        auto unit = unitAt (i);

        if (unit >= 0xdc00 && unit <= 0xdfff)
        {
            logNotText (file, "UTF-16");
            return {};
        }

        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            const auto low = i + 1 < units ? unitAt (i + 1) : 0u;

            if (low < 0xdc00 || low > 0xdfff)
            {
                logNotText (file, "UTF-16");
                return {};
            }

            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            ++i;
        }

        if (unit == 0)
            break;

        text.push_back ((juce::juce_wchar) unit);
    }

    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (text.data()));
}

// A marker file is one of the program's own: a regular file within the cap, read without waiting
// (a pipe or a device in its place is refused), UTF-16 after a byte-order mark, else UTF-8 that
// must be valid before it becomes a string. Anything else reads as empty, with one log line.
juce::String readText (const juce::File& file, std::int64_t maxBytes)
{
    juce::MemoryBlock data;

    if (! platform::readOwnFile (file, maxBytes, data))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    auto size = data.getSize();

    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return decodeUtf16 (file, bytes + 2, size - 2, true);

    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return decodeUtf16 (file, bytes + 2, size - 2, false);

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (const auto* zero = static_cast<const juce::uint8*> (std::memchr (bytes, 0, size)))
        size = (size_t) (zero - bytes);

    const auto* chars = reinterpret_cast<const char*> (bytes);

    if (! platform::isValidUtf8 (chars, size))
    {
        logNotText (file, "UTF-8");
        return {};
    }

    return juce::String::fromUTF8 (chars, (int) size);
}
} // namespace

bool writePedalFile (const juce::File& file, const juce::StringArray& paths)
{
    if (platform::replaceFileWithText (file, paths.joinIntoString ("\n"), true))
        return true;

    noteFailedWrite (file, "Scan", "plug-ins that crash a scan are not remembered until it can be written.");
    return false;
}

juce::StringArray readPedalFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto lines = juce::StringArray::fromLines (readText (file, maxPedalFileBytes));
    lines.removeEmptyStrings (false);
    return lines;
}

bool writeLoadingMarker (const juce::File& file, const juce::String& pluginName)
{
    if (platform::replaceFileWithText (file, pluginName, false))
        return true;

    noteFailedWrite (file, "Plugin host", "a plug-in that crashes while loading is not remembered until it can be written.");
    return false;
}

void noteFailedWrite (const juce::File& file, const juce::String& subject, const juce::String& consequence)
{
    static std::mutex lock;
    static std::set<juce::String> reported;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! reported.insert (file.getFullPathName()).second)
            return;
    }

    logLine (subject + ": could not write " + file.getFullPathName() + "; " + consequence);
}

juce::String readLoadingMarker (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return readText (file, maxLoadingMarkerBytes).trim();
}

void moveToEnd (juce::StringArray& paths, const juce::String& path)
{
    paths.removeString (path);
    paths.add (path);
}
} // namespace ScanMarkers
