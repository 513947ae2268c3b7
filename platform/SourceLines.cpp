#include "platform/SourceLines.h"

#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Null: the standard places for separate debug files (beside the module, /usr/lib/debug).
char* debugInfoPath = nullptr;

const Dwfl_Callbacks offlineCallbacks {
    dwfl_build_id_find_elf,
    dwfl_standard_find_debuginfo,
    dwfl_offline_section_address,
    &debugInfoPath,
};

/** The module file opened for reading when it is a regular file, or -1. Never waits: a record may
    name anything (a named pipe would hold the reader up for ever). */
int openModuleFile (const juce::File& moduleFile)
{
    const int descriptor = ::open (moduleFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
        return -1;

    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        return -1;
    }

    return descriptor;
}

juce::String buildIdOf (Dwfl_Module* module)
{
    const unsigned char* bits = nullptr;
    GElf_Addr where = 0;
    const int length = dwfl_module_build_id (module, &bits, &where);

    juce::String text;
    for (int i = 0; i < length; ++i)
        text << juce::String::toHexString ((int) bits[i]).paddedLeft ('0', 2);

    return text;
}
} // namespace

struct SourceLines::Session
{
    ~Session()
    {
        if (dwfl != nullptr)
            dwfl_end (dwfl);
    }

    Dwfl* dwfl = nullptr;
    Dwfl_Module* module = nullptr;
    Dwarf_Addr low = 0;
};

SourceLines::SourceLines (const juce::File& moduleFile, const juce::String& expectedBuildId)
{
    // Without a build id on both sides nothing says the file is the one that crashed.
    if (expectedBuildId.isEmpty())
        return;

    auto opened = std::make_unique<Session>();
    opened->dwfl = dwfl_begin (&offlineCallbacks);

    if (opened->dwfl == nullptr)
        return;

    const int descriptor = openModuleFile (moduleFile);

    if (descriptor < 0)
        return;

    // Reported at base 0, the module's addresses are its own file addresses; the loader's base
    // corresponds to the start of its first segment, which `low` gives. The library keeps the
    // descriptor when it takes the module.
    dwfl_report_begin (opened->dwfl);
    opened->module = dwfl_report_elf (opened->dwfl, "module", moduleFile.getFullPathName().toRawUTF8(), descriptor, 0, false);
    dwfl_report_end (opened->dwfl, nullptr, nullptr);

    if (opened->module == nullptr)
    {
        ::close (descriptor);
        return;
    }

    if (buildIdOf (opened->module) != expectedBuildId)
        return;

    dwfl_module_info (opened->module, nullptr, &opened->low, nullptr, nullptr, nullptr, nullptr, nullptr);

    Dwarf_Addr bias = 0;
    if (dwfl_module_getdwarf (opened->module, &bias) == nullptr)
        return;

    session = std::move (opened);
}

SourceLines::~SourceLines() = default;

bool SourceLines::isUsable() const noexcept
{
    return session != nullptr;
}

SourceLines::Location SourceLines::lineAt (std::uintptr_t moduleOffset, bool isReturnAddress) const
{
    if (session == nullptr || (isReturnAddress && moduleOffset == 0))
        return {};

    const Dwarf_Addr address = session->low + moduleOffset - (isReturnAddress ? 1 : 0);
    Dwfl_Line* line = dwfl_module_getsrc (session->module, address);

    if (line == nullptr)
        return {};

    int lineNumber = 0;
    const char* file = dwfl_lineinfo (line, nullptr, &lineNumber, nullptr, nullptr, nullptr);

    if (file == nullptr || lineNumber <= 0)
        return {};

    return { juce::String::fromUTF8 (file), lineNumber };
}
} // namespace platform
