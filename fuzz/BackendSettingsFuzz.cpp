#include "diagnostics/BackendSettings.h"

#include <unistd.h>

// The input is taken as the content of backend.xml. Reading it must neither crash nor hang, and an
// address it keeps for bug reports is one the program allows.
namespace
{
struct QuietLog final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

const juce::File& folder()
{
    static const juce::File f = []
    {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("tonefold-backend-fuzz-" + juce::String ((int) ::getpid()));
        made.createDirectory();
        return made;
    }();
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    static QuietLog quiet;
    juce::Logger::setCurrentLogger (&quiet);

    if (! folder().getChildFile (BackendSettings::fileName).replaceWithData (data, size))
        return 0;

    const auto settings = BackendSettings::readFrom (folder());

    if (settings.url.isNotEmpty() && ! BackendSettings::isAllowedUrl (settings.url))
        __builtin_trap();

    return 0;
}
