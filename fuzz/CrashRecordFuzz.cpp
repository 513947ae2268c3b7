#include "log/CrashHistory.h"

#include "FuzzScratch.h"

// The input is taken as a crash record file beside the log: the first byte picks a record as the
// crash handler writes it (".txt", which the reader finishes) or a finished one (".json"). Reading
// the folder must neither crash nor hang, and whatever it keeps is a record.
namespace
{
const juce::File& folder()
{
    // Reading a record writes its finished form, synced to disk: memory-backed files keep that
    // quick where the system has them.
    static const juce::File memoryBacked ("/dev/shm");
    return memoryBacked.isDirectory() ? tonefold::fuzz::scratchFolder ("crash-record", memoryBacked)
                                      : tonefold::fuzz::scratchFolder ("crash-record");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    tonefold::fuzz::silenceTheLog();

    if (size == 0)
        return 0;

    const auto extension = (data[0] & 1) != 0 ? ".json" : ".txt";
    const auto file = folder().getChildFile (juce::String ("crash-1700000000000-1") + extension);

    if (! file.replaceWithData (data + 1, size - 1))
        return 0;

    const auto records = CrashHistory::readFolder (folder());

    for (const auto& record : records)
        if (record.getDynamicObject() == nullptr || record.isArray() || ! record.hasProperty ("summary"))
            __builtin_trap();

    for (const auto& left : folder().findChildFiles (juce::File::findFiles, false))
        left.deleteFile();

    return 0;
}
