#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace platform
{
/** Source file and line of code addresses in one module file, read from its debug information.
    Reading it allocates and opens files freely, so it serves records after a crash (when they are
    next read), never the crash handler itself. */
class SourceLines final
{
public:
    /** Opens the module, when it is a regular file. Unless its build id equals expectedBuildId
        (lower-case hexadecimal, not empty), it is not the file the addresses were taken from (it
        was rebuilt since, or nothing tells) and nothing is looked up. */
    SourceLines (const juce::File& module, const juce::String& expectedBuildId);
    ~SourceLines();

    /** The module opened, matches the build id and has line information. */
    bool isUsable() const noexcept;

    struct Location
    {
        juce::String file;   // the source file's path as the compiler recorded it; empty when unknown
        int line = 0;
    };

    /** The source line of the code at moduleOffset bytes past the module's base (the start of its
        first loaded segment, as the dynamic loader reports it). A return address lies just past
        its call, so it is looked up one byte back, inside the call. */
    Location lineAt (std::uintptr_t moduleOffset, bool isReturnAddress) const;

private:
    struct Session;
    std::unique_ptr<Session> session;

    JUCE_DECLARE_NON_COPYABLE (SourceLines)
};
} // namespace platform
