/*
 * Reads whole files under a byte cap and sorts each attempt into one of three results: readable,
 * missing, or present with a text saying what went wrong. readInto does that sorting for both
 * public readers, which differ only in what they do with the third result. readOwnFile logs it and
 * moves on, while readOwnFileKeepingAside renames the file first, so that a later save cannot
 * overwrite it. readOwnTextFile builds on readOwnFile and adds the cut and the UTF-8 check.
 */
#include "platform/OwnFile.h"

#include "log/Log.h"
#include "platform/FolderNames.h"
#include "platform/RegularFile.h"

#include <cstdio>
#include <cstring>

namespace platform
{
namespace
{
/** What is wrong with an own file that is there but cannot be read, empty when nothing is. */
struct OwnFileProblem
{
    bool missing = false;
    bool readable = false;
    juce::String text;
};

// Sets exactly one of missing, readable and text. What is missing but worth a word is logged here,
// so callers need to report only a non-empty text.
OwnFileProblem readInto (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes)
{
    // Cleared before any return, so a failed read never leaves the caller's earlier contents in
    // the block.
    bytes.reset();
    OwnFileProblem found;

    if (file == juce::File())
    {
        found.missing = true;
        return found;
    }

    RegularFile source (file.getFullPathName().toRawUTF8(), maxBytes);

    switch (source.getStatus())
    {
        case RegularFile::Status::opened:
            break;

        case RegularFile::Status::missing:
            found.missing = true;

            // A folder arrives under the missing status, so it is told apart here only to get its
            // log line.
            if (file.isDirectory())
                logLine (file.getFullPathName() + " is a folder, not a file; it is ignored.");

            return found;

        case RegularFile::Status::notRegular:
            found.missing = true;
            logLine (file.getFullPathName() + " is not a regular file (a pipe, a device or a link to one); it is ignored.");
            return found;

        case RegularFile::Status::tooLarge:
            found.text = "is larger than " + juce::String (maxBytes) + " bytes, more than it can hold";
            return found;

        case RegularFile::Status::unreadable:
            found.text = "could not be opened";
            return found;
    }

    std::vector<char> content;

    if (! source.readAll (content))
    {
        found.text = "could not be read";
        return found;
    }

    bytes.replaceAll (content.data(), content.size());
    found.readable = true;
    return found;
}
} // namespace

bool readOwnFile (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes)
{
    const auto found = readInto (file, maxBytes, bytes);

    if (found.text.isNotEmpty())
        logLine (file.getFullPathName() + " " + found.text + "; it is ignored.");

    return found.readable;
}

OwnFileRead readOwnFileKeepingAside (const juce::File& file, std::int64_t maxBytes, juce::MemoryBlock& bytes,
                                     const juce::String& what)
{
    const auto found = readInto (file, maxBytes, bytes);

    if (found.readable)
        return OwnFileRead::read;

    // This must come before the rename below: a folder, pipe or device counts as missing and stays
    // where it is.
    if (found.missing)
        return OwnFileRead::missing;

    if (const auto aside = keepOwnFileAside (file); aside != juce::File())
        logLine (what + ": " + file.getFullPathName() + " " + found.text + "; kept it as " + aside.getFullPathName()
                 + " and carrying on without it.");
    else
        logLine (what + ": " + file.getFullPathName() + " " + found.text + " and could not be kept aside; "
                 "the next save replaces it.");

    return OwnFileRead::unreadable;
}

juce::File keepOwnFileAside (const juce::File& file)
{
    auto aside = file.getSiblingFile (file.getFileName() + ".bad");

    // A rename replaces an existing target without asking, so an earlier kept file needs another
    // name: with "a.xml.bad" taken, the next is "a.xml2.bad".
    if (aside.exists() || aside.isSymbolicLink())
        aside = file.getParentDirectory().getNonexistentChildFile (file.getFileName(), ".bad", false);

    // A rename, not a copy: it keeps the bytes whatever they are, and works on a file this
    // program may not open.
    if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
        return {};

    return aside;
}

bool readOwnTextFile (const juce::File& file, std::int64_t maxBytes, juce::String& text)
{
    text = {};
    juce::MemoryBlock bytes;

    if (! readOwnFile (file, maxBytes, bytes))
        return false;

    auto* start = static_cast<const char*> (bytes.getData());
    auto length = bytes.getSize();

    // The bytes "ab", zero, "cd" give length 2; what follows the zero is not checked either.
    if (auto* zero = static_cast<const char*> (std::memchr (start, 0, length)))
        length = (size_t) (zero - start);

    if (length > 0 && isValidUtf8 (start, length))
        text = juce::String::fromUTF8 (start, (int) length);

    // True means that the file was read. Text that failed the check also ends here, with an empty
    // string.
    return true;
}
} // namespace platform
