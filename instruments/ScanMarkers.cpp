#include "instruments/ScanMarkers.h"

#include "log/Log.h"
#include "platform/TextFileReplace.h"

#include <mutex>
#include <set>

namespace ScanMarkers
{
namespace
{
// The framework's own reader turns each UTF-16 unit into a character of its own, which breaks
// surrogate pairs; this one decodes them.
juce::String readText (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    const auto littleEndian = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
    const auto bigEndian = size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;

    if (! littleEndian && ! bigEndian)
        return juce::String::createStringFromData (data.getData(), (int) size);

    const auto units = (size - 2) / 2;
    juce::HeapBlock<juce::CharPointer_UTF16::CharType> text (units + 1);

    for (size_t i = 0; i < units; ++i)
    {
        const auto* p = bytes + 2 + 2 * i;
        text[i] = (juce::CharPointer_UTF16::CharType) (littleEndian ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]));
    }

    text[units] = 0;
    return juce::String (juce::CharPointer_UTF16 (text.get()));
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

    auto lines = juce::StringArray::fromLines (readText (file));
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

    return file.loadFileAsString().trim();
}

void moveToEnd (juce::StringArray& paths, const juce::String& path)
{
    paths.removeString (path);
    paths.add (path);
}
} // namespace ScanMarkers
