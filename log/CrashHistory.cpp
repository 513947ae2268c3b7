#include "log/CrashHistory.h"

#include "log/Log.h"
#include "log/SymbolNames.h"
#include "platform/FolderNames.h"
#include "platform/RegularFile.h"
#include "platform/SourceLines.h"

#include <map>
#include <memory>
#include <string>

namespace
{
juce::CriticalSection historyLock;
juce::File currentFolder;

// A raw record is some thirty lines of at most 2 KB; a finished one is smaller.
constexpr std::int64_t maxRecordBytes = 256 * 1024;

const juce::String rawExtension (".txt");
const juce::String finishedExtension (".json");

/** The bytes as text, each byte that starts no well-formed UTF-8 sequence shown as '?'. A record
    holds file paths, which are bytes on this system; the framework's strings must only ever see
    well-formed text (they read past the end of a cut-off sequence). */
juce::String textOf (const std::vector<char>& bytes)
{
    std::string text;
    text.reserve (bytes.size());

    for (size_t at = 0; at < bytes.size();)
    {
        const auto lead = (unsigned char) bytes[at];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;

        if (lead != 0 && length <= bytes.size() - at && platform::isValidUtf8 (bytes.data() + at, length))
        {
            text.append (bytes.data() + at, length);
            at += length;
        }
        else
        {
            text += '?';
            ++at;
        }
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String readRecordFile (const juce::File& file)
{
    platform::RegularFile opened (file.getFullPathName().toRawUTF8(), maxRecordBytes);
    std::vector<char> bytes;

    if (! opened.isOpen() || ! opened.readAll (bytes))
        return {};

    return textOf (bytes);
}

juce::String exceptionText (const juce::String& hexCode)
{
    static const std::pair<const char*, const char*> names[] = {
        { "c0000005", "access violation" },      { "c00000fd", "stack overflow" },
        { "c0000006", "in-page error" },         { "c000001d", "illegal instruction" },
        { "c0000096", "privileged instruction" }, { "c0000409", "abort" },
        { "c0000094", "integer divide by zero" }, { "c0000095", "integer overflow" },
        { "c000008e", "float divide by zero" },  { "c0000091", "float overflow" },
        { "c0000093", "float underflow" },       { "c000008f", "float inexact result" },
        { "c0000090", "float invalid operation" },
    };

    for (const auto& [code, name] : names)
        if (hexCode == code)
            return "0x" + hexCode + " (" + name + ")";

    return "0x" + hexCode;
}

/** Source lines of the modules that records name, each opened once per reading of the folder. */
class ModuleLines final
{
public:
    const platform::SourceLines& of (const juce::String& modulePath, const juce::String& buildId)
    {
        auto& lines = opened[modulePath + "\n" + buildId];

        if (lines == nullptr)
            lines = std::make_unique<platform::SourceLines> (juce::File (modulePath), buildId);

        return *lines;
    }

private:
    std::map<juce::String, std::unique_ptr<platform::SourceLines>> opened;
};

/** A frame line of a raw record, "<0|1 own module> <hex offset> <description>", as the summary
    shows it: the function's name demangled, with " (file:line)" for the program's own code inside
    the symbol's brackets. */
juce::String describeFrame (const juce::String& value, const platform::SourceLines* lines, bool isReturnAddress)
{
    const auto own = value.upToFirstOccurrenceOf (" ", false, false) == "1";
    const auto rest = value.fromFirstOccurrenceOf (" ", false, false);
    const auto offset = (std::uintptr_t) rest.upToFirstOccurrenceOf (" ", false, false).getHexValue64();
    const auto description = symbolNames::readableFrame (rest.fromFirstOccurrenceOf (" ", false, false));

    if (! own || lines == nullptr)
        return description;

    const auto location = lines->lineAt (offset, isReturnAddress);

    if (location.file.isEmpty())
        return description;

    const auto place = " (" + location.file.fromLastOccurrenceOf ("/", false, false) + ":" + juce::String (location.line) + ")";
    return description.endsWith ("]") ? description.dropLastCharacters (1) + place + "]" : description + place;
}

juce::var makeRecord (const juce::String& when, const juce::String& process, const juce::String& version,
                      const juce::String& exception, bool inHost, const juce::String& summary)
{
    auto record = juce::DynamicObject::Ptr (new juce::DynamicObject());
    record->setProperty ("when", when);
    record->setProperty ("process", process);
    record->setProperty ("version", version);
    record->setProperty ("exception", exception);
    record->setProperty ("inHost", inHost);
    record->setProperty ("summary", summary.substring (0, CrashHistory::maxSummaryLength));
    return juce::var (record.get());
}

/** The finished record of a raw one, or void when the text is not a crash record. */
juce::var finishRawRecord (const juce::String& text, ModuleLines& modules)
{
    juce::StringArray lines;
    lines.addLines (text);

    if (lines[0] != "Tonefold crash record")
        return {};

    juce::StringPairArray fields;
    juce::StringArray frames;

    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf (": ", false, false);
        const auto value = line.fromFirstOccurrenceOf (": ", false, false);

        if (key == "frame")
            frames.add (value);
        else if (key.isNotEmpty() && value.isNotEmpty())
            fields.set (key, value);
    }

    const auto code = fields["code"];
    const auto time = fields["time"];

    if (code.isEmpty() || ! time.containsOnly ("0123456789"))
        return {};

    const auto& module = fields["module"];
    const auto* sourceLines = module.isNotEmpty() ? &modules.of (module, fields["build_id"]) : nullptr;

    // The faulting instruction itself, then return addresses.
    auto summary = "code 0x" + code + " at " + describeFrame (fields["at"], sourceLines, false);

    if (code == "c00000fd")
    {
        summary << " | stack overflow (backtrace skipped: no stack left to walk)";
    }
    else if (! frames.isEmpty())
    {
        summary << " | stack: ";

        for (int i = 0; i < frames.size(); ++i)
            summary << (i > 0 ? " < " : "") << describeFrame (frames[i], sourceLines, true);
    }

    const auto when = juce::Time (time.getLargeIntValue()).toISO8601 (true);
    return makeRecord (when, fields["process"], fields["version"], exceptionText (code), fields["in_host"] == "1", summary);
}

/** Whether arrays and objects in a JSON text nest deeper than maxDepth. The framework's JSON
    parser descends once per level on the stack, so a file of nothing but '[' would use it up. */
bool nestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return false;
}

/** A finished record as it was written, with its keys in their order; void when it is not one. */
juce::var readFinishedRecord (const juce::String& text)
{
    // A record is one flat object; a little room is left for what a later version may add.
    constexpr int maxNesting = 8;

    if (nestsDeeperThan (text, maxNesting))
        return {};

    const auto parsed = juce::JSON::parse (text);

    // An array counts as an object to the framework's var.
    if (parsed.getDynamicObject() == nullptr)
        return {};

    return makeRecord (parsed["when"].toString(), parsed["process"].toString(), parsed["version"].toString(),
                       parsed["exception"].toString(), (bool) parsed["inHost"], parsed["summary"].toString());
}

/** The handler's last line is there: the record is complete. */
bool endsAsARecordDoes (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    return lines.contains ("end");
}

/** The crash time in a record's file name ("crash-<milliseconds>-<process id>.txt"), or -1. */
juce::int64 timeOfRecordFile (const juce::File& file)
{
    const auto time = file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("crash-", false, false)
                          .upToFirstOccurrenceOf ("-", false, false);
    return time.isNotEmpty() && time.containsOnly ("0123456789") ? time.getLargeIntValue() : -1;
}
} // namespace

juce::File CrashHistory::recordFolderIn (const juce::File& logFolder)
{
    return logFolder.getChildFile ("Crashes");
}

void CrashHistory::setFolder (const juce::File& recordFolder)
{
    const juce::ScopedLock lock (historyLock);
    currentFolder = recordFolder;
}

juce::var CrashHistory::toJson()
{
    const juce::ScopedLock lock (historyLock);
    return juce::var (currentFolder == juce::File() ? juce::Array<juce::var>() : readFolder (currentFolder));
}

juce::Array<juce::var> CrashHistory::readFolder (const juce::File& recordFolder)
{
    const juce::ScopedLock lock (historyLock);

    // Listed as bytes first: the framework's own listing misreads names that are not UTF-8.
    juce::Array<juce::File> files;

    for (const auto& name : platform::fileNamesIn (recordFolder, ""))
    {
        const auto file = recordFolder.getChildFile (name);

        if (name.startsWith ("crash-") && timeOfRecordFile (file) >= 0
            && (file.hasFileExtension (rawExtension) || file.hasFileExtension (finishedExtension)))
            files.add (file);
    }

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return timeOfRecordFile (a) != timeOfRecordFile (b) ? timeOfRecordFile (a) > timeOfRecordFile (b)
                                                            : a.getFileName() > b.getFileName();
    });

    ModuleLines modules;
    juce::Array<juce::var> records;

    for (const auto& file : files)
    {
        if (records.size() >= maxRecords)
        {
            file.deleteFile();
            continue;
        }

        if (file.hasFileExtension (finishedExtension))
        {
            const auto record = readFinishedRecord (readRecordFile (file));

            if (record.isObject())
                records.add (record);
            else
                file.deleteFile();

            continue;
        }

        // A crash the handler recorded since the folder was last read. One without its last line
        // may still be being written by a process that is crashing right now.
        const auto text = readRecordFile (file);

        if (! endsAsARecordDoes (text) && file.getLastModificationTime() > juce::Time::getCurrentTime() - juce::RelativeTime::seconds (30))
            continue;

        const auto record = finishRawRecord (text, modules);

        if (record.isObject())
        {
            file.withFileExtension (finishedExtension).replaceWithText (juce::JSON::toString (record));
            logLine ("Crash of an earlier run (" + record["when"].toString() + ", " + record["process"].toString()
                     + "): " + record["summary"].toString());
            records.add (record);
        }

        file.deleteFile();
    }

    return records;
}
