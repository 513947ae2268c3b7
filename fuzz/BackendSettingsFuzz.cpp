#include "diagnostics/BackendSettings.h"

#include "FuzzScratch.h"

// The input is taken as the content of backend.xml. Reading it must neither crash nor hang, and an
// address it keeps for bug reports is one the program allows.
namespace
{
const juce::File& folder()
{
    return tonefold::fuzz::scratchFolder ("backend");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    tonefold::fuzz::silenceTheLog();

    if (! folder().getChildFile (BackendSettings::fileName).replaceWithData (data, size))
        return 0;

    const auto settings = BackendSettings::readFrom (folder());

    if (settings.url.isNotEmpty() && ! BackendSettings::isAllowedUrl (settings.url))
        __builtin_trap();

    return 0;
}
