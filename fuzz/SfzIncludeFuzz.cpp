#include "instruments/SfzParser.h"

#include <string>
#include <string_view>

// The input is an instrument and up to seven files it may #include, separated by lines that read
// "--file--": the first part is "main.sfz", the next ones "inc1.sfz" to "inc7.sfz", all in one
// folder of this process. Variables and includes must be followed or refused without crashing,
// hanging or taking time that grows faster than the text; an error about an included file names
// its path and line but quotes nothing from it.
namespace
{
constexpr int maxParts = 8;
constexpr std::string_view separator = "\n--file--\n";

/** This process's folder of parts, removed when the process ends. */
struct PartsFolder
{
    PartsFolder()   { folder.createDirectory(); }
    ~PartsFolder()  { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("tonefold-sfz-include-fuzz", {}, false);
};

const juce::File& folder()
{
    static const PartsFolder parts;
    return parts.folder;
}

juce::File partFile (int index)
{
    return folder().getChildFile (index == 0 ? juce::String ("main.sfz") : "inc" + juce::String (index) + ".sfz");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const std::string_view input (reinterpret_cast<const char*> (data), size);
    size_t start = 0;

    for (int part = 0; part < maxParts; ++part)
    {
        const auto file = partFile (part);

        if (start > input.size())
        {
            file.deleteFile();
            continue;
        }

        auto end = input.find (separator, start);

        if (end == std::string_view::npos || part == maxParts - 1)
            end = input.size();

        file.replaceWithData (input.data() + start, end - start);
        start = end + separator.size();
    }

    const auto result = SfzParser::parseFile (partFile (0));

    // Only the main file may be quoted in an error; the others are named with their line alone.
    const auto includedPrefix = folder().getChildFile ("inc").getFullPathName();

    if (result.error.startsWith (includedPrefix))
    {
        const auto message = result.error.fromFirstOccurrenceOf (": ", false, false);

        if (message.containsChar ('"') || message.containsChar ('<')
            || message.replace ("#include", {}).replace ("#define", {}).containsChar ('#'))
            __builtin_trap();
    }

    return 0;
}
