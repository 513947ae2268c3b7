/*
 * Runs real child processes in a shared temporary folder to check how RunMarker tells a crashed
 * run from one that ended properly or still goes on. The child routines are registered at
 * namespace scope under a name. A test starts one by that name through runChildRoutine, hands it
 * the folder's path and gets its exit code back. Parent and children share nothing else: the
 * marker files and the "release" file in the folder carry the state between them.
 */
#include <gtest/gtest.h>

#include "log/RunMarker.h"
#include "support/ChildRoutines.h"
#include "support/HostileFiles.h"
#include "support/PollUntil.h"
#include "support/TempFolder.h"

#include <array>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace
{
using tonefold::test::TempFolder;

// Looks in the folder itself, not below it, and by pattern, so the "release" file is not counted
// as a marker.
juce::Array<juce::File> markersIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "running-*.marker");
}

// A run that is killed outright: no destructor, no handler, nothing of the program runs at its end.
const tonefold::test::ChildRoutine killedRun ("runKilledWithMarker", [] (const juce::String& folder)
{
    // Must be built before the kill, so that its file is on disk when the process dies and its
    // destructor cannot take it away.
    RunMarker marker { juce::File (folder) };
    ::kill (::getpid(), SIGKILL);
    return 0;
});

// A run that goes on until the test lets it end, properly.
const tonefold::test::ChildRoutine runningInstance ("runUntilReleased", [] (const juce::String& folder)
{
    RunMarker marker { juce::File (folder) };
    // The time limit of 20 seconds keeps the child from waiting for ever if the release file never
    // comes; exit code 1 then tells the test so.
    return tonefold::test::pollUntil ([&] { return juce::File (folder).getChildFile ("release").exists(); }, 20000) ? 0 : 1;
});

// Starts and properly ends runs for two seconds; exits with how many of them took another
// instance's marker for a crashed run's.
const tonefold::test::ChildRoutine startingAndEndingRuns ("startAndEndRuns", [] (const juce::String& folder)
{
    int falseReports = 0;
    const auto end = juce::Time::getMillisecondCounter() + 2000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        // Built and destroyed in each pass, so every turn of the loop is one complete run.
        const RunMarker marker { juce::File (folder) };
        falseReports += marker.lastRunEndedUnexpectedly() ? 1 : 0;
    }

    // An exit status keeps only eight bits, so 256 false reports would read as 0. The cap at 100
    // keeps a failure visible and below the 128 + signal codes.
    return juce::jmin (falseReports, 100);
});

TEST (RunMarkerTest, ARunThatEndsProperlyLeavesNothingBehind)
{
    TempFolder folder;

    {
        const RunMarker first (folder.get());
        EXPECT_FALSE (first.lastRunEndedUnexpectedly());
        EXPECT_TRUE (first.getFile().existsAsFile());
        EXPECT_EQ (markersIn (folder.get()).size(), 1);
    }

    EXPECT_TRUE (markersIn (folder.get()).isEmpty());

    const RunMarker second (folder.get());
    EXPECT_FALSE (second.lastRunEndedUnexpectedly());
}

TEST (RunMarkerTest, TheStartAfterAKilledRunKnowsItOnce)
{
    TempFolder folder;
    // Death by a signal comes back as 128 plus its number, so SIGKILL, 9, gives 137. Any other
    // code would mean that the child ended some other way.
    EXPECT_EQ (tonefold::test::runChildRoutine ("runKilledWithMarker", folder.get().getFullPathName()), 128 + SIGKILL);
    ASSERT_EQ (markersIn (folder.get()).size(), 1);

    {
        const RunMarker next (folder.get());
        EXPECT_TRUE (next.lastRunEndedUnexpectedly());
        // The killed run's marker is gone by now and only the new run's own is left. That is why
        // the start after this one has nothing to report.
        EXPECT_EQ (markersIn (folder.get()), juce::Array<juce::File> { next.getFile() });
    }

    const RunMarker afterThat (folder.get());
    EXPECT_FALSE (afterThat.lastRunEndedUnexpectedly());
}

TEST (RunMarkerTest, AnotherInstanceThatStillRunsIsNoUnexpectedEnd)
{
    TempFolder folder;
    int exitCode = -1;
    // runChildRoutine returns only when the child has ended, hence the thread of its own. It
    // writes exitCode, which may be read only after the join.
    std::thread other ([&] { exitCode = tonefold::test::runChildRoutine ("runUntilReleased", folder.get().getFullPathName()); });

    // On an empty array getFirst gives a default File, which does not exist, so this can be polled
    // before the child has made its marker.
    const auto othersMarker = [&] { return markersIn (folder.get()).getFirst(); };
    EXPECT_TRUE (tonefold::test::pollUntil ([&] { return othersMarker().existsAsFile(); }, 20000));
    // Taken before this process makes a marker too, since with two in the folder the first could
    // be either.
    const auto marker = othersMarker();

    {
        const RunMarker mine (folder.get());
        EXPECT_FALSE (mine.lastRunEndedUnexpectedly());
        EXPECT_TRUE (marker.existsAsFile()) << "the other instance's marker stays";
    }

    (folder / "release").create();
    other.join();
    EXPECT_EQ (exitCode, 0);
    EXPECT_TRUE (markersIn (folder.get()).isEmpty());
}
TEST (RunMarkerTest, InstancesStartingAndEndingSideBySideNeverTakeEachOtherForACrash)
{
    // Three processes start and end runs as fast as they can, each looking at the others' markers
    // the moment they appear or go; no run ever ended unexpectedly.
    TempFolder folder;
    std::array<int, 3> exitCodes { -1, -1, -1 };
    std::vector<std::thread> instances;

    // Each thread holds a reference to its own array element, not to a copy, and the array
    // outlives the threads because they are joined below.
    for (auto& exitCode : exitCodes)
        instances.emplace_back ([&folder, &exitCode]
        {
            exitCode = tonefold::test::runChildRoutine ("startAndEndRuns", folder.get().getFullPathName());
        });

    for (auto& instance : instances)
        instance.join();

    for (const auto exitCode : exitCodes)
        EXPECT_EQ (exitCode, 0) << "runs that took another instance's marker for a crashed run's";

    EXPECT_TRUE (markersIn (folder.get()).isEmpty());
}
TEST (RunMarkerTest, NamesThatAreNotUtf8BesideTheMarkersAreLeftAlone)
{
    TempFolder folder;
    EXPECT_EQ (tonefold::test::runChildRoutine ("runKilledWithMarker", folder.get().getFullPathName()), 128 + SIGKILL);

    {
        // Both names fit the marker pattern byte for byte, but 0xFB never occurs in UTF-8 and C0
        // 80 is an overlong form. As next is declared later, it is destroyed first, while these
        // files still lie beside it.
        const tonefold::test::RawNamedFiles odd (folder.get(), { "running-\xfb.marker", "running-\xc0\x80.marker" });
        ASSERT_TRUE (odd.wereMade());

        const RunMarker next (folder.get());
        EXPECT_TRUE (next.lastRunEndedUnexpectedly());
    }

    EXPECT_TRUE (markersIn (folder.get()).isEmpty());
}
} // namespace
