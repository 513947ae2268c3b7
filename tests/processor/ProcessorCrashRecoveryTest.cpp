#include "log/CrashHistory.h"
#include "log/CrashLog.h"
#include "processor/TonefoldProcessor.h"

#include "support/ChildRoutines.h"
#include "support/CrashingCode.h"
#include "support/ProcessorOfWrapper.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

using namespace tonefold::test;

namespace
{
// The application's engine on a thread of its own, as the framework's audio device runs it: the
// first block comes, then the thread's stack overflows.
const ChildRoutine overflowOnTheDeviceThread ("overflowOnTheDeviceThread", [] (const juce::String& folder)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone, juce::File (folder));
    processor->prepareToPlay (48000.0, 256);

    std::thread device ([&processor]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        recurseForEver (0);
    });

    device.join();
    return 0;
});

// The application crashes while it runs.
const ChildRoutine crashingApplication ("crashingApplication", [] (const juce::String& folder)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone, juce::File (folder));
    std::raise (SIGSEGV);
    return 0;
});

juce::StringArray crashLinesIn (const juce::File& log)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    lines.removeEmptyStrings();

    juce::StringArray crashes;
    for (const auto& line : lines)
        if (line.contains ("!! CRASH"))
            crashes.add (line);

    return crashes;
}
} // namespace

TEST (ProcessorCrashRecoveryTest, AStackOverflowOnTheApplicationsDeviceThreadLeavesACrashRecord)
{
    TempFolder folder;

    // The address sanitizer gives every thread a signal stack of its own; the child runs without
    // them, so its device thread has only what the first block installs, as in a release build.
    const auto sanitizerOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    setenv ("ASAN_OPTIONS", (sanitizerOptions + ":use_sigaltstack=0").toRawUTF8(), 1);
    EXPECT_NE (runChildRoutine ("overflowOnTheDeviceThread", folder.get().getFullPathName()), 0);
    setenv ("ASAN_OPTIONS", sanitizerOptions.toRawUTF8(), 1);

    const auto crashes = crashLinesIn (folder / "Tonefold.log");
    ASSERT_EQ (crashes.size(), 1) << (folder / "Tonefold.log").loadFileAsString();
    EXPECT_TRUE (crashes[0].contains ("!! CRASH: code 0xc00000fd at ")) << crashes[0];
    EXPECT_TRUE (crashes[0].contains ("recurseForEver")) << crashes[0];

    const auto records = CrashHistory::readFolder (CrashHistory::recordFolderIn (folder.get()));
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0]["exception"].toString(), "0xc00000fd (stack overflow)");
}

TEST (ProcessorCrashRecoveryTest, TheApplicationsNextStartOffersAReportOnce)
{
    TempFolder folder;
    EXPECT_NE (runChildRoutine ("crashingApplication", folder.get().getFullPathName()), 0);

    // A plug-in in a host neither reads nor touches the application's marker.
    EXPECT_FALSE (makeProcessor (juce::AudioProcessor::wrapperType_VST3, folder.get())->takeCrashReportOffer());
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "running-*.marker").size(), 1);

    {
        auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone, folder.get());
        EXPECT_TRUE (processor->takeCrashReportOffer());
        EXPECT_FALSE (processor->takeCrashReportOffer());

        // The history is the log's: when this process logs into the same folder, the start has
        // already finished the crashed run's record.
        if (CrashLog::logFile().getParentDirectory() == folder.get())
        {
            const auto records = CrashHistory::recordFolderIn (folder.get());
            EXPECT_EQ (records.findChildFiles (juce::File::findFiles, false, "crash-*.json").size(), 1);
            EXPECT_TRUE ((folder / "Tonefold.log").loadFileAsString().contains ("The last run ended unexpectedly."));
        }
    }

    // That run ended properly.
    EXPECT_FALSE (makeProcessor (juce::AudioProcessor::wrapperType_Standalone, folder.get())->takeCrashReportOffer());
}
