/*
 * Runs real plug-in scans on copies of small test plug-ins, one that works, one that crashes and
 * one that hangs, and checks what the host leaves behind. A typical test builds temporary folders,
 * makes an ExternalInstrument on them, calls initialise and then scans while the message loop
 * runs. The results are read from the list in memory, the pedal file, the list XML and the
 * captured log. Hosts made on the same data folder share the files in it, so a later host sees
 * what an earlier one stored.
 */
#include "instruments/ExternalInstrument.h"
#include "instruments/OutOfProcessScanner.h"

#include "tests/instruments/HostTestSupport.h"
#include "instruments/ScanMarkers.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

using namespace tonefold::test;

namespace
{
// The host keeps its list and marker files in data and searches plugins. A file that was not asked
// for stays an empty juce::File, so a test must not use crash or hang unless it had them copied.
struct ScanFolder
{
    TempFolder data, plugins;
    juce::File sine, crash, hang;

    /** The working plug-in, and the ones that crash or hang the worker as asked. */
    explicit ScanFolder (bool withCrash = true, bool withHang = true)
    {
        sine = copyTestPlugin ("ToneTestSine", plugins.get());

        if (withCrash)
            crash = copyTestPlugin ("ToneTestCrash", plugins.get());

        if (withHang)
            hang = copyTestPlugin ("ToneTestHang", plugins.get());
    }
};

// Log lines carry elapsed times and other changing parts in the middle, so a line is matched by
// its start and its end, and both must fit the same line. With no end given, the start alone
// decides.
bool anyLineStartsWith (const juce::StringArray& lines, const juce::String& start, const juce::String& end = {})
{
    for (auto& line : lines)
        if (line.startsWith (start) && line.endsWith (end))
            return true;

    return false;
}

} // namespace

TEST (ExternalInstrumentScanTest, OutOfProcessScanListsTheGoodPluginAndBlacklistsTheBrokenOnes)
{
    // The hanging plug-in has a test of its own (it needs the budget to run out); with budgets
    // that hold under load this scan ends as soon as its plug-ins have answered or died.
    ScanFolder folder (true, false);
    LogCapture log;
    ExternalInstrument host (hostEnvironment (folder.data.get(), folder.plugins.get(), builtScanner()));
    host.initialise();
    ASSERT_TRUE (host.isScannerHelperPresent());
    EXPECT_FALSE (host.isScanCompleted());

    std::vector<int> progressTotals;
    juce::StringArray inFlightTexts;
    host.onScanProgress = [&] (int, int total, const juce::String& inFlight)
    {
        progressTotals.push_back (total);
        inFlightTexts.add (inFlight);
    };

    ASSERT_TRUE (scanAndWait (host, ScanMode::fast));
    EXPECT_FALSE (host.isScanning());

    // The good one is listed, the broken one is blacklisted.
    const auto types = host.getInstrumentTypes();
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0].name, "ToneTestSine");
    EXPECT_TRUE (types[0].isInstrument);
    EXPECT_EQ (types[0].fileOrIdentifier, folder.sine.getFullPathName());

    const auto blacklist = host.getKnownPlugins().getBlacklistedFiles();
    EXPECT_TRUE (blacklist.contains (folder.crash.getFullPathName()));
    EXPECT_FALSE (blacklist.contains (folder.sine.getFullPathName()));

    // The file whose worker died stays in the pedal file; the answered one left it.
    EXPECT_EQ (ScanMarkers::readPedalFile (host.deadMansPedalFile()), juce::StringArray { folder.crash.getFullPathName() });

    // The list file says the scan completed.
    auto listXml = juce::parseXML (host.pluginListFile());
    ASSERT_NE (listXml, nullptr);
    EXPECT_EQ (listXml->getTagName(), "KNOWNPLUGINS");
    EXPECT_EQ (listXml->getStringAttribute ("tonefoldScanCompleted"), "1");
    EXPECT_TRUE (host.isScanCompleted());

    const auto lines = log.lines();
    // The lane count depends on the machine, so the expected text is worked out from the physical
    // core count with the same function rather than written as a number.
    const auto lanes = scanLaneCount (juce::SystemStats::getNumPhysicalCpus());
    EXPECT_TRUE (log.contains ("Scan started (fast): 2 to load, 0 cached, 0 skipped as non-instruments, " + juce::String (lanes) + " lanes"))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan[", ", budget 30 s): " + folder.sine.getFullPathName()));
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan: failed after ", " s (worker died (the plugin crashed it)): " + folder.crash.getFullPathName()))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan finished in ", " s: 2/2 processed, 1 failed, 1 instruments available"))
        << lines.joinIntoString ("\n");

    // The last progress call reports everything done and nothing in flight.
    ASSERT_FALSE (progressTotals.empty());
    EXPECT_EQ (progressTotals.back(), 2);
    EXPECT_EQ (inFlightTexts[inFlightTexts.size() - 1], "");

    // A worker process may still be on its way out when the scan reports its end, so the count is
    // given up to ten seconds to reach zero.
    EXPECT_TRUE (runMessagesUntil ([] { return liveScanWorkers() == 0; }, 10000)) << liveScanWorkers();

    // A later fast scan has nothing left to do: the list file is written, nothing is logged.
    log.clear();
    bool finished = false;
    // The crash copy is blacklisted and the sine is already in the list, so there are no
    // candidates and startScan has to call onScanFinished before it returns. That is why the flag
    // is checked without running the message loop.
    host.onScanFinished = [&] { finished = true; };
    host.startScan (ScanMode::fast);
    EXPECT_TRUE (finished);
    EXPECT_FALSE (host.isScanning());
    EXPECT_EQ (host.getCachedCount(), 1);
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST (ExternalInstrumentScanTest, AHangingPluginRunsOutOfItsBudgetAndItsWorkerIsEnded)
{
    ScanFolder folder (false, true);
    LogCapture log;
    // The budgets are in milliseconds: 2000 for a first try, which the log shows as 2 s, and 3000
    // for a retry of a file that failed before. The short first value keeps the wait for the
    // hanging plug-in brief.
    ExternalInstrument host (hostEnvironment (folder.data.get(), folder.plugins.get(), builtScanner(), { 2000, 3000 }));
    host.initialise();
    ASSERT_TRUE (scanAndWait (host, ScanMode::fast));

    // The working plug-in shares the short budget here, which a loaded machine running sanitizer
    // builds can exceed; whether it made it is the first test's business.
    EXPECT_TRUE (host.getKnownPlugins().getBlacklistedFiles().contains (folder.hang.getFullPathName()));
    EXPECT_TRUE (ScanMarkers::readPedalFile (host.deadMansPedalFile()).contains (folder.hang.getFullPathName()));

    const auto lines = log.lines();
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan[", ", budget 2 s): " + folder.hang.getFullPathName()));
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan: failed after ", " s (timed out): " + folder.hang.getFullPathName()))
        << lines.joinIntoString ("\n");

    // The hanging worker was ended rather than left behind.
    EXPECT_TRUE (runMessagesUntil ([] { return liveScanWorkers() == 0; }, 10000)) << liveScanWorkers();
}

TEST (ExternalInstrumentScanTest, ThoroughScanRetriesEarlierFailuresWithTheLongerBudget)
{
    // The working plug-in is listed by a first scan; the broken ones then join as earlier failures.
    ScanFolder folder (false, false);

    {
        // This host is gone before the next one is made, so the second host knows the sine plug-in
        // only from the list file in the shared data folder.
        ExternalInstrument first (hostEnvironment (folder.data.get(), folder.plugins.get(), builtScanner()));
        first.initialise();
        ASSERT_TRUE (scanAndWait (first, ScanMode::fast));
        ASSERT_EQ (first.getInstrumentTypes().size(), 1);
    }

    // Copied only after the first scan, so neither file is in its stored list; the blacklist
    // entries added by hand below are what make them earlier failures.
    folder.crash = copyTestPlugin ("ToneTestCrash", folder.plugins.get());
    folder.hang = copyTestPlugin ("ToneTestHang", folder.plugins.get());

    // A crash fails again whether its worker dies or, on a loaded machine, the short retry budget
    // runs out first; the hang always runs out.
    ExternalInstrument host (hostEnvironment (folder.data.get(), folder.plugins.get(), builtScanner(), { 2000, 3000 }));
    host.initialise();
    host.getKnownPlugins().addToBlacklist (folder.crash.getFullPathName());
    host.getKnownPlugins().addToBlacklist (folder.hang.getFullPathName());

    LogCapture log;
    bool blacklistClearedAtStart = false;
    bool finished = false;
    host.onScanProgress = [&] (int, int, const juce::String&) {};
    host.onScanFinished = [&] { finished = true; };
    host.startScan (ScanMode::thorough);
    // Read straight after startScan, before the message loop has run, so it sees the blacklist as
    // the start of the scan left it; by the end both files are back on it.
    blacklistClearedAtStart = host.getKnownPlugins().getBlacklistedFiles().isEmpty();
    ASSERT_TRUE (runMessagesUntil ([&] { return finished; }, 60000));
    EXPECT_TRUE (blacklistClearedAtStart);

    const auto lines = log.lines();
    EXPECT_TRUE (log.contains ("Scan: 2 of these failed before -- giving them a longer 3 s budget, since a previous timeout usually "
                               "means a big sample instrument was starved rather than broken."))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan[", ", budget 3 s, RETRY of a previously-failed plugin): " + folder.hang.getFullPathName()));
    EXPECT_TRUE (log.contains ("Scan: RETRY failed again -- re-blacklisting: " + folder.crash.getFullPathName()));
    EXPECT_TRUE (log.contains ("Scan: RETRY failed again -- re-blacklisting: " + folder.hang.getFullPathName()));
    // The sine is already listed and is not loaded again, so just the two retries are processed,
    // while the count of available instruments still includes it.
    EXPECT_TRUE (anyLineStartsWith (lines, "Scan finished in ", " s: 2/2 processed, 2 failed, 1 instruments available"))
        << lines.joinIntoString ("\n");
    EXPECT_EQ (host.getKnownPlugins().getBlacklistedFiles().size(), 2);
}

TEST (ExternalInstrumentScanTest, FastScanSkipsNonInstrumentsAndBlacklistedFilesThoroughDoesNot)
{
    ScanFolder folder (false, false);
    const auto effect = copyTestPlugin ("ToneTestSine", folder.plugins / "effects");
    effect.getChildFile ("Contents/Resources").createDirectory();
    // The copy is the same instrument inside; only this category text marks it as an effect. The
    // fast scan must go by the text and leave the file out of its candidates.
    effect.getChildFile ("Contents/Resources/moduleinfo.json").replaceWithText ("{ \"Sub Categories\": [\"Fx\"] }");
    const auto banned = copyTestPlugin ("ToneTestSine", folder.plugins / "banned");

    ExternalInstrument host (hostEnvironment (folder.data.get(), folder.plugins.get(), builtScanner()));
    host.initialise();
    host.getKnownPlugins().addToBlacklist (banned.getFullPathName());

    auto paths = [] (const std::vector<ScanCandidate>& candidates)
    {
        juce::StringArray result;

        for (auto& c : candidates)
            result.add (c.fileOrIdentifier);

        result.sort (false);
        return result;
    };

    const auto fast = host.collectScanCandidates (ScanMode::fast);
    EXPECT_EQ (paths (fast), juce::StringArray { folder.sine.getFullPathName() });
    // The effect is the one skipped file: the blacklisted copy is left out as well but does not
    // add to this count.
    EXPECT_EQ (host.getSkippedCount(), 1);
    EXPECT_EQ (host.getCachedCount(), 0);

    auto expectedThorough = juce::StringArray { folder.sine.getFullPathName(), effect.getFullPathName(), banned.getFullPathName() };
    expectedThorough.sort (false);
    EXPECT_EQ (paths (host.collectScanCandidates (ScanMode::thorough)), expectedThorough);
    EXPECT_EQ (host.getSkippedCount(), 0);
}

TEST (ExternalInstrumentScanTest, WithoutTheWorkerTheScanRunsInProcessOneFilePerTick)
{
    ScanFolder folder (false, false);
    LogCapture log;
    // Nothing was put at this path in the data folder, so the host finds no helper and loads the
    // plug-ins in its own process. That is why the folder holds neither the crashing nor the
    // hanging plug-in: either could take the test program with it.
    ExternalInstrument host (hostEnvironment (folder.data.get(), folder.plugins.get(), folder.data / "TonefoldPluginScanner"));
    host.initialise();
    EXPECT_FALSE (host.isScannerHelperPresent());

    std::vector<std::tuple<int, int, juce::String>> progress;
    host.onScanProgress = [&] (int done, int total, const juce::String& inFlight) { progress.emplace_back (done, total, inFlight); };

    ASSERT_TRUE (scanAndWait (host, ScanMode::fast));

    ASSERT_EQ (host.getInstrumentTypes().size(), 1);
    EXPECT_EQ (host.getInstrumentTypes()[0].name, "ToneTestSine");
    EXPECT_TRUE (log.contains ("Scan started (in-process fallback, no helper): 1 to load, 0 cached, 0 skipped as non-instruments"));
    EXPECT_TRUE (anyLineStartsWith (log.lines(), "Scan finished in ", " s (in-process): 1 instruments available"));
    ASSERT_EQ (progress.size(), 1u);
    EXPECT_EQ (progress[0], std::make_tuple (1, 1, juce::String()));

    // The pedal file was written around the file and left empty after it.
    EXPECT_TRUE (host.deadMansPedalFile().existsAsFile());
    EXPECT_TRUE (ScanMarkers::readPedalFile (host.deadMansPedalFile()).isEmpty());
    EXPECT_EQ (juce::parseXML (host.pluginListFile())->getStringAttribute ("tonefoldScanCompleted"), "1");
}

TEST (ExternalInstrumentScanTest, TheListsOwnScanGoesThroughTheWorker)
{
    ScanFolder folder;
    OutOfProcessScanner scanner (builtScanner(), 4000);
    juce::VST3PluginFormat format;

    juce::OwnedArray<juce::PluginDescription> found;
    // The scanner is called directly here, without a host, in the form the plug-in list uses for
    // its own scans. For the working plug-in it returns true and adds a description; for the
    // crashing and the hanging one the call must come back with false and add nothing.
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, folder.sine.getFullPathName()));
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "ToneTestSine");

    found.clear();
    EXPECT_FALSE (scanner.findPluginTypesFor (format, found, folder.crash.getFullPathName()));
    EXPECT_FALSE (scanner.findPluginTypesFor (format, found, folder.hang.getFullPathName()));
    EXPECT_TRUE (found.isEmpty());
    scanner.scanFinished();
}

TEST (ExternalInstrumentScanTest, ListFileIsReadBackWithItsCompletedFlag)
{
    TempFolder data, plugins;
    const auto file = data / "pluginList.xml";

    // The completed flag is stored as an attribute. A list with a plug-in but without the
    // attribute counts as completed, an explicit 0 does not, and text that is not XML gives an
    // empty, uncompleted list. The third case shows that a blacklisted file is not counted as a
    // type.
    const struct
    {
        const char* text;
        bool completed;
        int types;
    } cases[] = {
        { "<KNOWNPLUGINS><PLUGIN name=\"A\" format=\"VST3\" category=\"Instrument\" manufacturer=\"M\" version=\"1\" "
          "file=\"/a.vst3\" uniqueId=\"1\" isInstrument=\"1\" fileTime=\"0\" infoUpdateTime=\"0\" numInputs=\"0\" numOutputs=\"2\" "
          "isShell=\"0\"/></KNOWNPLUGINS>", true, 1 },
        { "<KNOWNPLUGINS tonefoldScanCompleted=\"0\"/>", false, 0 },
        { "<KNOWNPLUGINS tonefoldScanCompleted=\"1\"><BLACKLISTED id=\"/x.vst3\"/></KNOWNPLUGINS>", true, 0 },
        { "not a plug-in list", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        file.replaceWithText (c.text);
        ExternalInstrument host (hostEnvironment (data.get(), plugins.get(), {}));
        host.initialise();
        EXPECT_EQ (host.isScanCompleted(), c.completed);
        EXPECT_EQ (host.getKnownPlugins().getNumTypes(), c.types);
    }
}

TEST (ExternalInstrumentScanTest, AWorkerThatCannotServeStopsTheScanWithoutBlacklisting)
{
    ScanFolder folder (false, false);
    const auto broken = folder.data / "TonefoldPluginScanner";
    // The script can be started but ends at once without answering, which tells a broken helper
    // apart from a broken plug-in. A plug-in that kills a working helper is blacklisted; here the
    // fault lies with the helper, so no file may be blamed.
    broken.replaceWithText ("#!/bin/sh\nexit 0\n");
    broken.setExecutePermission (true);

    LogCapture log;
    ExternalInstrument host (hostEnvironment (folder.data.get(), folder.plugins.get(), broken));
    host.initialise();
    ASSERT_TRUE (host.isScannerHelperPresent());
    ASSERT_TRUE (scanAndWait (host, ScanMode::fast));

    EXPECT_TRUE (anyLineStartsWith (log.lines(), "Scan[", "nothing will be blacklisted. Last file: " + folder.sine.getFullPathName()))
        << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("Scan: scanner helper failed to launch -- aborting scan without blacklisting anything. "
                               "Check that TonefoldPluginScanner is present next to the app executable and is signed."));
    EXPECT_TRUE (host.getKnownPlugins().getBlacklistedFiles().isEmpty());
    EXPECT_TRUE (ScanMarkers::readPedalFile (host.deadMansPedalFile()).isEmpty());
    EXPECT_FALSE (host.isScanCompleted());
    EXPECT_EQ (juce::parseXML (host.pluginListFile())->getStringAttribute ("tonefoldScanCompleted"), "0");
}

TEST (ExternalInstrumentScanTest, AListFileThatCannotBeWrittenIsLoggedOnce)
{
    // The data folder's place is taken by a file, so nothing can be written into it.
    ScanFolder folder (false, false);
    const auto blocked = folder.data / "blocked";
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));

    LogCapture log;
    ExternalInstrument host (hostEnvironment (blocked, folder.plugins.get(), builtScanner()));
    host.initialise();
    ASSERT_TRUE (scanAndWait (host, ScanMode::fast));
    ASSERT_TRUE (scanAndWait (host, ScanMode::thorough));
    EXPECT_EQ (host.getInstrumentTypes().size(), 1);

    // Two scans have run, yet the message may appear only once. The whole line is compared, path
    // included, so lines about other files do not count.
    int listLines = 0;

    for (auto& line : log.lines())
        if (line == "Scan: could not write " + host.pluginListFile().getFullPathName()
                        + "; the plug-in list lives on only until the program ends.")
            ++listLines;

    EXPECT_EQ (listLines, 1) << log.lines().joinIntoString ("\n");
}

TEST (ExternalInstrumentScanTest, EndingTheHostDuringAScanLeavesTheScanMarkedUnfinished)
{
    ScanFolder folder;
    auto host = std::make_unique<ExternalInstrument> (hostEnvironment (folder.data.get(), folder.plugins.get(), builtScanner()));
    host->initialise();

    juce::String inFlight;
    // The text names the files being scanned at the moment, so it tells when the hanging plug-in
    // has reached a worker and the host can be ended in the middle of its scan.
    host->onScanProgress = [&] (int, int, const juce::String& text) { inFlight = text; };
    host->startScan (ScanMode::fast);
    ASSERT_TRUE (host->isScanning());
    ASSERT_TRUE (runMessagesUntil ([&] { return inFlight.contains ("ToneTestHang.vst3"); }, 10000));

    const auto pedal = host->deadMansPedalFile();
    const auto list = host->pluginListFile();
    host.reset();

    EXPECT_EQ (juce::parseXML (list)->getStringAttribute ("tonefoldScanCompleted"), "0");
    // The check is for one entry among possible others, because more files may be in flight at
    // that moment. The entry has to outlast the host, as it names what was being scanned when it
    // ended.
    EXPECT_TRUE (ScanMarkers::readPedalFile (pedal).contains (folder.hang.getFullPathName()));
}

TEST (ExternalInstrumentScanTest, AListFileThatCannotBeReadSafelyIsAnEmptyListAndTheHostStarts)
{
    // Each entry pairs a name for the trace with a function that puts the bad file in place, so
    // damaged XML, the placeStandIn kinds and an oversized file all go through the same check.
    std::vector<std::pair<juce::String, std::function<bool (const juce::File&)>>> listFiles;

    for (const auto& hostile : hostileXmlFiles())
        listFiles.emplace_back (hostile.name, [bytes = hostile.bytes] (const juce::File& f)
                                { return f.replaceWithData (bytes.getData(), bytes.getSize()); });

    for (const auto standIn : allStandIns())
        listFiles.emplace_back (nameOf (standIn), [standIn] (const juce::File& f) { return placeStandIn (standIn, f); });

    listFiles.emplace_back ("an oversized list", [] (const juce::File& f)
    {
        // Moving to the limit and writing four characters there makes a file four bytes too long
        // without writing out the bytes before them.
        juce::FileOutputStream out (f);
        return out.openedOk() && out.setPosition (ExternalInstrument::maxPluginListBytes) && out.writeText ("<x/>", false, false, nullptr);
    });

    for (const auto& [name, place] : listFiles)
    {
        SCOPED_TRACE (name);
        TempFolder data, plugins;
        const auto file = data / "pluginList.xml";
        ASSERT_TRUE (place (file));

        LogCapture log;
        // A parser that spins would never come back to a plain check, so setting up and destroying
        // the host runs under a time limit.
        returnsWithin (hangTimeoutMs, [&]
        {
            ExternalInstrument host (hostEnvironment (data.get(), plugins.get(), {}));
            host.initialise();
            EXPECT_FALSE (host.isScanCompleted());
            EXPECT_EQ (host.getKnownPlugins().getNumTypes(), 0);
        }, name.toRawUTF8());
        // The refusal must be logged exactly once, in either of two forms: starting with the path,
        // or with the path after the "Plug-ins: " prefix. The two counts are added so that both
        // forms together make one.
        EXPECT_EQ (log.countStartingWith (file.getFullPathName()) + log.countStartingWith ("Plug-ins: " + file.getFullPathName()), 1)
            << log.lines().joinIntoString ("\n");
    }
}
