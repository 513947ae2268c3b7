#include "instruments/LoadedMidiFile.h"

namespace
{
/** Keeps the load log lines of successful inputs off the fuzzer's output. */
struct SilentLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

juce::File scratchFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("tonefold-midi-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + ".mid");
    return file;
}
} // namespace

// The loader reads from a path, so every input goes through one scratch file; it must be refused
// with a message or loaded without crashing, hanging or reading past the data.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto file = scratchFile();
    file.replaceWithData (data, size);

    auto result = MidiFilePlayer::loadFile (file.getFullPathName());

    if (result.file == nullptr && result.error.isEmpty())
        __builtin_trap();

    return 0;
}
