#pragma once

#include "instruments/SfzRegion.h"

#include <vector>

/** Reads an .sfz file (with its #include files and #define variables) into a flat list of
    regions. Nothing is decoded here; sample paths are resolved but not opened, so the parser
    can run on any text without touching audio. */
class SfzParser final
{
public:
    struct Result
    {
        std::vector<SfzRegion> regions;

        /** Empty on success; otherwise names the file and the line of the first fault. */
        juce::String error;

        /** One line per file that has opcodes or headers this player ignores. */
        juce::StringArray ignored;

        bool succeeded() const noexcept { return error.isEmpty(); }
    };

    /** Parses the file on disk. */
    static Result parseFile (const juce::File& sfzFile);

    /** Parses bytes as if they were the content of the given file: relative #include and sample
        paths resolve against that file's folder. */
    static Result parseData (const void* data, size_t size, const juce::File& sfzFile);

    /** The largest .sfz or #include file read, in bytes. */
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

private:
    SfzParser() = default;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzParser)
};
