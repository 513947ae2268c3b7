/*
 * Turns SFZ text into a list of regions, together with an error message or a list of what was
 * ignored. Bytes are decoded to UTF-8 and split into lines, comments are stripped, and each line
 * is then read as a directive or, once its variables are replaced, as a run of headers and
 * opcodes. An #include calls back into parseFileText on the same ParseState, so variables, the
 * open section and the limit counters carry on from file to file. A header closes the region
 * before it, and finish must run after the last line because no header follows the final region.
 * The first failure ends the parse, and the regions gathered so far are dropped.
 */
#include "instruments/SfzParser.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace
{
// Limits that keep hostile files (include loops, variables that double at every step) from
// taking the machine down; real instruments stay far below them.
constexpr int maxIncludeDepth = 16;
// The main file counts too, and a file included twice counts twice.
constexpr int maxIncludedFiles = 1024;
// Checked while variables are being replaced; a line that goes through expand without replacement
// is not measured.
constexpr size_t maxLineBytes = 1 << 20;
// File bytes and variable bytes have separate counters, and each is compared with this limit on
// its own.
constexpr size_t maxTotalBytes = 64 << 20;    // read from files plus produced by variables
constexpr size_t maxRegions = 200000;

// ASCII only and independent of the locale. Variable, directive and opcode names are all scanned
// with it, so a change here moves the point where each of them ends.
bool isIdentifierChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Includes '\r', so lines from files with CRLF endings lose it when they are trimmed. None of
// these values occurs inside a multi-byte UTF-8 character.
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Text made up only of spaces gives an empty string: start reaches end, and the second loop does
// not run.
std::string trim (const std::string& s)
{
    size_t start = 0, end = s.size();

    while (start < end && isSpace (s[start]))
        ++start;

    while (end > start && isSpace (s[end - 1]))
        --end;

    return s.substr (start, end - start);
}

juce::String toJuce (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

// Strict check: every lead byte is followed by exactly its continuation bytes, so that cutting
// the text at ASCII characters never splits a character.
bool isValidUtf8 (const std::string& text)
{
    size_t i = 0;

    while (i < text.size())
    {
        auto c = (juce::uint8) text[i];
        int extra = 0;

        // 0x80 to 0xbf are continuation bytes and cannot lead; 0xc0 and 0xc1 could only start
        // overlong forms, and bytes above 0xf4 would go past the last Unicode character.
        if (c < 0x80)        extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)  extra = 1;
        else if (c >= 0xe0 && c <= 0xef)  extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)  extra = 3;
        else                 return false;

        // Catches a character cut off by the end of the text: in three bytes, a two-byte lead at
        // index 2 gives 2 + 1 >= 3. It also keeps the loop below within bounds.
        if (i + (size_t) extra >= text.size())
            return false;

        for (int k = 1; k <= extra; ++k)
            if (((juce::uint8) text[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }

    return true;
}

// The text as UTF-8. Files with a UTF-16 byte-order mark are converted; bytes that are not valid
// UTF-8 are read as Latin-1, which is how older instruments name their samples.
std::string decodeText (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    auto* bytes = static_cast<const juce::uint8*> (data);
    std::string text;

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                       || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        text = juce::String::createStringFromData (data, (int) size).toStdString();
    }
    else
    {
        // The mark has to go before parsing, since it is neither a space nor an identifier
        // character and would make the first line fail.
        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        {
            bytes += 3;
            size -= 3;
        }

        text.assign (reinterpret_cast<const char*> (bytes), size);
    }

    // A zero byte would end the text early wherever it becomes a juce::String.
    std::replace (text.begin(), text.end(), '\0', ' ');

    // One invalid byte sends the whole text through the Latin-1 conversion, including any parts
    // that were valid UTF-8.
    if (isValidUtf8 (text))
        return text;

    std::string converted;
    // A byte becomes two at most, so this reservation is enough for the whole conversion.
    converted.reserve (text.size() * 2);

    for (auto b : text)
    {
        auto c = (juce::uint8) b;

        if (c < 0x80)
        {
            converted.push_back ((char) c);
        }
        else
        {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes suffice. For
            // 0xe9, the top bits give 0xc0 | 3 = 0xc3 and the low six give 0x80 | 0x29 = 0xa9.
            converted.push_back ((char) (0xc0 | (c >> 6)));
            converted.push_back ((char) (0x80 | (c & 0x3f)));
        }
    }

    return converted;
}

// Reads at most maxFileBytes; devices, pipes and folders are refused so a path in a file can never
// make the loader wait on a pipe or read forever.
bool readWholeFile (const juce::File& file, juce::MemoryBlock& data, juce::String& error)
{
    platform::RegularFile source (file.getFullPathName().toRawUTF8(), SfzParser::maxFileBytes);
    std::vector<char> bytes;

    switch (source.getStatus())
    {
        case platform::RegularFile::Status::missing:
        case platform::RegularFile::Status::notRegular:
            error = "cannot find " + file.getFullPathName().quoted();
            return false;

        case platform::RegularFile::Status::tooLarge:
            error = file.getFullPathName().quoted() + " is too large";
            return false;

        // Neither status is reported here; the result of readAll below decides.
        case platform::RegularFile::Status::unreadable:
        case platform::RegularFile::Status::opened:
            break;
    }

    if (! source.readAll (bytes))
    {
        error = "cannot read " + file.getFullPathName().quoted();
        return false;
    }

    // Reached only after a complete read, so data is left as it was on failure.
    data.replaceAll (bytes.data(), bytes.size());
    return true;
}

// The #define variables. Looking up the longest variable that starts a $name takes time in
// proportion to the name's length (one hash per prefix, one comparison for the match), so a file
// full of long names is read in time that grows with its size, not with its size squared.
class DefineTable final
{
public:
    bool empty() const noexcept     { return values.empty(); }

    // Defining a name again replaces its value. The hash must be built with the same step and
    // keyOf as in longestPrefixOf, or the name would never be found.
    void set (const std::string& name, std::string value)
    {
        values[name] = std::move (value);
        longest = std::max (longest, name.size());

        std::uint64_t hash = 0;

        for (auto c : name)
            hash = step (hash, c);

        keys.insert (keyOf (hash, name.size()));
    }

    /** The value of the longest variable (of two characters at least, "$" included) that starts
        the text, with its length in matched; null when none does. */
    const std::string* longestPrefixOf (std::string_view text, size_t& matched)
    {
        // No name is longer than longest, so hashing further would be wasted. With $A and $AB
        // defined, the text "$ABC" is hashed up to 3 characters and matches $AB at length 3.
        const auto count = std::min (text.size(), longest);
        // The buffer is a member so that its storage is reused from one lookup to the next.
        prefixHashes.resize (count + 1);
        prefixHashes[0] = 0;

        for (size_t length = 1; length <= count; ++length)
            prefixHashes[length] = step (prefixHashes[length - 1], text[length - 1]);

        // Going from long to short makes the first match the longest. Length 1 would be a bare
        // "$", which #define refuses as a name.
        for (auto length = count; length >= 2; --length)
        {
            if (keys.count (keyOf (prefixHashes[length], length)) == 0)
                continue;

            // Different prefixes can share a key, so a hit in keys is confirmed against the real
            // names. On a false hit the search goes on with shorter prefixes.
            if (auto found = values.find (text.substr (0, length)); found != values.end())
            {
                matched = length;
                return &found->second;
            }
        }

        return nullptr;
    }

private:
    static std::uint64_t step (std::uint64_t hash, char c) noexcept
    {
        // The added 1 lets a zero character change the hash too. Overflow simply wraps, as the
        // type is unsigned.
        return hash * 1099511628211ull + (std::uint64_t) (juce::uint8) c + 1;
    }

    static std::uint64_t keyOf (std::uint64_t hash, size_t length) noexcept
    {
        return hash ^ ((std::uint64_t) length * 0x9E3779B97F4A7C15ull);
    }

    // The transparent std::less<> lets find take a string_view, so a lookup does not build a
    // string for the prefix.
    std::map<std::string, std::string, std::less<>> values;
    std::unordered_set<std::uint64_t> keys;     // of every name's hash and length
    std::vector<std::uint64_t> prefixHashes;
    size_t longest = 0;
};

// Holds everything one parse carries from line to line and from file to file. It serves a single
// parse: the counters are never reset, and a failure leaves the include stack as it was.
class ParseState final
{
public:
    // Relative #include paths and sample folders start from the main file's folder, even when they
    // are written in an included file elsewhere.
    explicit ParseState (const juce::File& rootFile)
        : rootFolder (rootFile.getParentDirectory()), rootPath (rootFile.getFullPathName())
    {
    }

    bool parseFileText (const std::string& text, const juce::File& file)
    {
        if (++filesRead > maxIncludedFiles)
            return fail (file, 0, "too many #include files");

        includeStack.push_back (file.getFullPathName());

        // Local to this call, so a block comment left open ends with its file and does not swallow
        // the rest of the including one.
        bool inBlockComment = false;
        int lineNumber = 0;
        size_t lineStart = 0;

        // The <= lets the text after the last newline through, even when it is empty. At the end
        // lineEnd is text.size(), so lineStart becomes size + 1 and the loop stops.
        while (lineStart <= text.size())
        {
            auto lineEnd = text.find ('\n', lineStart);

            if (lineEnd == std::string::npos)
                lineEnd = text.size();

            ++lineNumber;
            auto line = stripComments (text.substr (lineStart, lineEnd - lineStart), inBlockComment);

            if (! parseLine (line, file, lineNumber))
                return false;

            lineStart = lineEnd + 1;
        }

        // Removing the path allows the same file to be included again later; only a file that is
        // still being read counts as including itself.
        includeStack.pop_back();
        return true;
    }

    bool finish (const juce::File& file)
    {
        return finishRegion (file, 0);
    }

    SfzParser::Result result;

    void collectIgnored()
    {
        for (auto& [path, names] : ignoredByFile)
            result.ignored.add (path + ": ignored " + names.joinIntoString (", "));
    }

private:
    enum class Section { none, control, global, master, group, region, skipped };

    static std::string stripComments (const std::string& line, bool& inBlockComment)
    {
        std::string out;
        out.reserve (line.size());
        size_t i = 0;

        while (i < line.size())
        {
            if (inBlockComment)
            {
                auto end = line.find ("*/", i);

                if (end == std::string::npos)
                    return out;

                inBlockComment = false;
                i = end + 2;
                out.push_back (' ');
                continue;
            }

            if (line[i] == '/' && i + 1 < line.size())
            {
                if (line[i + 1] == '/')
                    return out;

                if (line[i + 1] == '*')
                {
                    inBlockComment = true;
                    i += 2;
                    continue;
                }
            }

            out.push_back (line[i]);
            ++i;
        }

        return out;
    }

    bool fail (const juce::File& file, int line, const juce::String& message)
    {
        if (result.error.isEmpty())
            result.error = file.getFullPathName() + (line > 0 ? ", line " + juce::String (line) : juce::String())
                         + ": " + message;

        return false;
    }

    // An #include may reach any file the user can read, a private one too, and errors go to the
    // log that bug reports carry: text of such a file is never quoted, only its name and line.
    bool quotesText (const juce::File& file) const
    {
        return file.getFullPathName() == rootPath;
    }

    bool fail (const juce::File& file, int line, const juce::String& messageQuotingText, const juce::String& messageWithoutText)
    {
        return fail (file, line, quotesText (file) ? messageQuotingText : messageWithoutText);
    }

    void noteIgnored (const juce::File& file, const juce::String& what)
    {
        // Grouped by file and stored once per name, so an opcode repeated in thousands of regions
        // adds a single entry to the report.
        auto& names = ignoredByFile[file.getFullPathName()];
        names.addIfNotAlreadyThere (what);
    }

    // Replaces $NAME by the longest defined variable that starts the name.
    bool expand (const std::string& in, std::string& out, const juce::File& file, int line)
    {
        // Without a "$" or any definition there is nothing to replace, so most plain lines skip
        // the scan.
        if (in.find ('$') == std::string::npos || defines.empty())
        {
            out = in;
            return true;
        }

        out.clear();
        size_t i = 0;

        while (i < in.size())
        {
            if (in[i] != '$')
            {
                out.push_back (in[i++]);
                continue;
            }

            size_t end = i + 1;

            while (end < in.size() && isIdentifierChar (in[end]))
                ++end;

            size_t matched = 0;

            if (const auto* replacement = defines.longestPrefixOf (std::string_view (in).substr (i, end - i), matched))
            {
                // The inserted value is not scanned again, so a variable cannot expand endlessly.
                // With $KEY defined as 60, "$KEY1" becomes "601" unless $KEY1 is defined as well.
                out += *replacement;
                i += matched;
                expandedBytes += replacement->size();
            }
            else
            {
                // Only the "$" of an unknown name is copied here; the name follows as ordinary
                // text in the next rounds.
                out.push_back (in[i++]);
            }

            // Tested after each insertion, so the output can pass the limit by no more than one
            // value before the parse fails.
            if (out.size() > maxLineBytes || expandedBytes > maxTotalBytes)
                return fail (file, line, "line too long after variables are replaced");
        }

        return true;
    }

    bool parseDirective (const std::string& line, const juce::File& file, int lineNumber)
    {
        size_t i = 1;

        while (i < line.size() && isIdentifierChar (line[i]))
            ++i;

        auto directive = line.substr (1, i - 1);
        auto rest = trim (line.substr (i));

        if (directive == "define")
        {
            // Starts at 1 to step over the "$"; whether that character is really there is checked
            // after the scan.
            size_t nameEnd = 1;

            while (nameEnd < rest.size() && isIdentifierChar (rest[nameEnd]))
                ++nameEnd;

            if (rest.empty() || rest[0] != '$' || nameEnd == 1)
                return fail (file, lineNumber, "#define needs a $name and a value");

            auto name = rest.substr (0, nameEnd);
            std::string value;

            // Variables in the value are replaced now, not at use, so redefining one of them later
            // does not change this value.
            if (! expand (trim (rest.substr (nameEnd)), value, file, lineNumber))
                return false;

            defines.set (name, std::move (value));
            return true;
        }

        if (directive == "include")
        {
            std::string pathText;

            if (! expand (rest, pathText, file, lineNumber))
                return false;

            if (pathText.size() < 2 || pathText.front() != '"' || pathText.find ('"', 1) == std::string::npos)
                return fail (file, lineNumber, "#include needs a file name in double quotes");

            auto path = toJuce (pathText.substr (1, pathText.find ('"', 1) - 1)).replaceCharacter ('\\', '/');

            if (path.isEmpty())
                return fail (file, lineNumber, "#include needs a file name in double quotes");

            auto included = juce::File::isAbsolutePath (path) ? juce::File (path) : rootFolder.getChildFile (path);

            // The stack already holds the main file, which leaves room for 15 nested levels below
            // it.
            if ((int) includeStack.size() >= maxIncludeDepth)
                return fail (file, lineNumber, "#include files nested too deeply");

            // Compares full path strings, against the chain of files now open.
            if (std::find (includeStack.begin(), includeStack.end(), included.getFullPathName()) != includeStack.end())
                return fail (file, lineNumber, "#include of " + included.getFullPathName().quoted() + " includes itself",
                             "#include of a file that includes itself");

            juce::MemoryBlock data;
            juce::String error;

            if (! readWholeFile (included, data, error))
                return fail (file, lineNumber, error, "cannot read an #include file");

            // Counts included files only; the main file is held to the size limit in
            // readWholeFile.
            totalBytesRead += data.getSize();

            if (totalBytesRead > maxTotalBytes)
                return fail (file, lineNumber, "#include files too large in total");

            return parseFileText (decodeText (data.getData(), data.getSize()), included);
        }

        return fail (file, lineNumber, "unknown directive #" + toJuce (directive), "unknown directive");
    }

    bool parseLine (const std::string& rawLine, const juce::File& file, int lineNumber)
    {
        auto trimmed = trim (rawLine);

        if (trimmed.empty())
            return true;

        // Directives are handled before variables are replaced. Otherwise "#define $A 2" would
        // have its own name replaced when $A already exists.
        if (trimmed[0] == '#')
            return parseDirective (trimmed, file, lineNumber);

        std::string line;

        // Replacing variables before the line is split lets one variable stand for a header, an
        // opcode name or several opcodes.
        if (! expand (trimmed, line, file, lineNumber))
            return false;

        size_t i = 0;
        const auto n = line.size();

        while (i < n)
        {
            while (i < n && isSpace (line[i]))
                ++i;

            if (i >= n)
                break;

            if (line[i] == '<')
            {
                auto close = line.find ('>', i);

                if (close == std::string::npos)
                    return fail (file, lineNumber, "header without a closing '>'");

                // The name is passed on exactly as written between the brackets, so "< region>"
                // counts as an unknown header.
                if (! startHeader (line.substr (i + 1, close - i - 1), file, lineNumber))
                    return false;

                i = close + 1;
                continue;
            }

            auto nameEnd = i;

            while (nameEnd < n && isIdentifierChar (line[nameEnd]))
                ++nameEnd;

            // The bounds test must come before line[nameEnd] is read. No space is allowed between
            // the name and "=".
            if (nameEnd == i || nameEnd >= n || line[nameEnd] != '=')
            {
                auto tokenEnd = i;

                while (tokenEnd < n && ! isSpace (line[tokenEnd]))
                    ++tokenEnd;

                return fail (file, lineNumber, "expected opcode=value, found " + toJuce (line.substr (i, tokenEnd - i)).quoted(),
                             "expected opcode=value");
            }

            auto valueStart = nameEnd + 1;
            auto valueEnd = findValueEnd (line, valueStart);

            if (! applyOpcode (line.substr (i, nameEnd - i), trim (line.substr (valueStart, valueEnd - valueStart)), file, lineNumber))
                return false;

            // valueEnd is at least valueStart, which lies past the "=", so each round moves
            // forward even when the value is empty.
            i = valueEnd;
        }

        return true;
    }

    // A value runs to the next header or opcode, so sample paths may contain spaces.
    static size_t findValueEnd (const std::string& line, size_t start)
    {
        auto k = start;

        while (k < line.size())
        {
            if (line[k] == '<')
                return k;

            if (! isSpace (line[k]))
            {
                ++k;
                continue;
            }

            auto next = k;

            while (next < line.size() && isSpace (line[next]))
                ++next;

            if (next >= line.size())
                return line.size();

            if (line[next] == '<')
                return k;

            auto nameEnd = next;

            while (nameEnd < line.size() && isIdentifierChar (line[nameEnd]))
                ++nameEnd;

            // Only a word directly followed by "=" ends the value. In "sample=my piano.wav
            // key=60", "piano" is followed by "." and stays in the path, while "key=" ends it at
            // the space before.
            if (nameEnd > next && nameEnd < line.size() && line[nameEnd] == '=')
                return k;

            k = next;
        }

        return line.size();
    }

    bool startHeader (const std::string& name, const juce::File& file, int lineNumber)
    {
        // Must come before the section changes, because finishRegion checks section to know
        // whether a region is open.
        if (! finishRegion (file, lineNumber))
            return false;

        if (name == "control")
        {
            section = Section::control;
        }
        else if (name == "global")
        {
            global = SfzRegion();
            master = global;
            group = global;
            section = Section::global;
        }
        else if (name == "master")
        {
            master = global;
            group = master;
            section = Section::master;
        }
        else if (name == "group")
        {
            group = master;
            section = Section::group;
        }
        else if (name == "region")
        {
            region = group;
            // The place of the header, used when the region turns out to have no sample. A sample
            // opcode inside the region later replaces it with its own place.
            region.sourceFile = file.getFullPathName();
            region.sourceLine = lineNumber;
            section = Section::region;
        }
        else if (name == "curve" || name == "effect" || name == "midi" || name == "sample")
        {
            // The header is reported once per file; applyOpcode then drops the opcodes under it
            // without a word.
            noteIgnored (file, "<" + toJuce (name) + ">");
            section = Section::skipped;
        }
        else
        {
            return fail (file, lineNumber, "unknown header <" + toJuce (name) + ">", "unknown header");
        }

        return true;
    }

    bool finishRegion (const juce::File& file, int lineNumber)
    {
        if (section != Section::region)
            return true;

        // Marks the region as closed, so a second call cannot add it again.
        section = Section::none;

        // Blames the place where the region began, since file and lineNumber point at whatever
        // closed it, perhaps in another file.
        if (region.sampleText.isEmpty())
            return fail (juce::File (region.sourceFile), region.sourceLine, "region without a sample");

        if (result.regions.size() >= maxRegions)
            return fail (file, lineNumber, "too many regions");

        result.regions.push_back (region);
        return true;
    }

    SfzRegion* currentTarget() noexcept
    {
        switch (section)
        {
            case Section::global:  return &global;
            case Section::master:  return &master;
            case Section::group:   return &group;
            case Section::region:  return &region;
            case Section::none:
            case Section::control:
            case Section::skipped:
            // applyOpcode returns early for these three sections, which is why it can use the
            // pointer without a null check.
            default:               return nullptr;
        }
    }

    bool applyOpcode (const std::string& nameBytes, const std::string& valueBytes, const juce::File& file, int lineNumber)
    {
        auto name = toJuce (nameBytes);
        auto value = toJuce (valueBytes);

        if (section == Section::none)
            return fail (file, lineNumber, "opcode " + name.quoted() + " before any header", "opcode before any header");

        if (section == Section::skipped)
            return true;

        if (section == Section::control)
        {
            // Affects only the opcodes that come after it, as the sample folder is worked out anew
            // for each one.
            if (name == "default_path")
                defaultPath = value.replaceCharacter ('\\', '/');
            else
                noteIgnored (file, name);

            return true;
        }

        auto* target = currentTarget();
        auto sampleFolder = defaultPath.isEmpty() ? rootFolder
                                                  : (juce::File::isAbsolutePath (defaultPath) ? juce::File (defaultPath)
                                                                                               : rootFolder.getChildFile (defaultPath));

        switch (target->applyOpcode (name, value, sampleFolder))
        {
            case SfzRegion::OpcodeResult::applied:
                // Limited to regions, so a sample set in a group leaves its regions with the place
                // of their own header.
                if (name == "sample" && section == Section::region)
                {
                    target->sourceFile = file.getFullPathName();
                    target->sourceLine = lineNumber;
                }
                return true;

            case SfzRegion::OpcodeResult::unknown:
                noteIgnored (file, name);
                return true;

            case SfzRegion::OpcodeResult::unsupported:
                // The value is text from the file, so it is added only for the main file.
                noteIgnored (file, quotesText (file) ? name + "=" + value : name);
                return true;

            case SfzRegion::OpcodeResult::badValue:
            default:
                return fail (file, lineNumber, "bad value " + value.quoted() + " for " + name, "bad value for " + name);
        }
    }

    juce::File rootFolder;
    juce::String rootPath;
    juce::String defaultPath;
    DefineTable defines;
    size_t expandedBytes = 0;
    size_t totalBytesRead = 0;
    std::map<juce::String, juce::StringArray> ignoredByFile;
    std::vector<juce::String> includeStack;
    int filesRead = 0;

    Section section = Section::none;
    SfzRegion global, master, group, region;
};
} // namespace

SfzParser::Result SfzParser::parseFile (const juce::File& sfzFile)
{
    juce::MemoryBlock data;
    juce::String error;

    // Nothing has been parsed yet, so the error is built here without a ParseState.
    if (! readWholeFile (sfzFile, data, error))
    {
        Result result;
        result.error = sfzFile.getFullPathName() + ": " + error;
        return result;
    }

    return parseData (data.getData(), data.getSize(), sfzFile);
}

// sfzFile is not read here; it supplies the folder for relative paths and the name used in
// messages.
SfzParser::Result SfzParser::parseData (const void* data, size_t size, const juce::File& sfzFile)
{
    ParseState state (sfzFile);

    // finish runs only when all the text was parsed. It can still fail, for a last region without
    // a sample or one region too many.
    if (state.parseFileText (decodeText (data, size), sfzFile) && state.finish (sfzFile))
    {
        state.collectIgnored();

        if (state.result.regions.empty())
        {
            state.result.error = sfzFile.getFullPathName() + ": no regions";
        }
    }
    else
    {
        // The caller gets either a complete list or an error with no regions, never part of an
        // instrument.
        state.result.regions.clear();
    }

    // The result is a member of state, which a plain return would copy, regions and all.
    return std::move (state.result);
}
