#pragma once

#include "instruments/ExternalInstrument.h"
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>
#include <unistd.h>

namespace tonefold::test
{
/** The test plug-in bundles the build lays out: "ToneTestSine" plays, "ToneTestCrash" crashes
    and "ToneTestHang" hangs while being scanned. */
inline juce::File copyTestPlugin (const juce::String& name, const juce::File& destinationFolder)
{
    const auto source = juce::File (TONEFOLD_TEST_PLUGIN_FOLDER).getChildFile (name + ".vst3");
    const auto destination = destinationFolder.getChildFile (name + ".vst3");
    destinationFolder.createDirectory();
    source.copyDirectoryTo (destination);
    return destination;
}

inline juce::File builtScanner() { return juce::File (TONEFOLD_SCANNER_EXECUTABLE); }

/** Scan workers still alive as children of this process (ended ones whose exit status is not yet
    collected do not count). */
inline int liveScanWorkers()
{
    int count = 0;
    const auto target = builtScanner().getFullPathName();

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});



        if (fields.size() >= 2 && fields[1].getIntValue() == (int) getpid() && fields[0] != "Z"
            && entry.getFile().getChildFile ("exe").getLinkedTarget().getFullPathName() == target)
            ++count;
    }

    return count;
}

/** Budgets that hold on a loaded machine (a plug-in that works answers well within them, also
    when the worker has to start first); tests of a hanging plug-in pass short ones of their own,
    since it runs out whatever the budget. */
inline constexpr ScanBudgets generousScanBudgets { 30000, 40000 };

inline ExternalInstrument::Environment hostEnvironment (const juce::File& dataFolder, const juce::File& pluginFolder,
                                                        const juce::File& scanner, ScanBudgets budgets = generousScanBudgets)
{
    ExternalInstrument::Environment environment;
    environment.dataFolder = dataFolder;
    environment.scannerExecutable = scanner;
    environment.pluginSearchPath = juce::FileSearchPath (pluginFolder.getFullPathName());
    environment.scanBudgets = budgets;
    return environment;
}

/** Runs a whole scan and waits for it to end. */
inline bool scanAndWait (ExternalInstrument& host, ScanMode mode)
{
    bool finished = false;
    host.onScanFinished = [&finished] { finished = true; };
    host.startScan (mode);
    const auto ok = runMessagesUntil ([&] { return finished; }, 60000);
    host.onScanFinished = nullptr;
    return ok;
}
} // namespace tonefold::test
