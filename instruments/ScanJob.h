#pragma once

#include "instruments/ScannerSuperprocess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

/** One plug-in file to scan, with the format (owned by the format manager) that reported it. */
struct ScanCandidate
{
    juce::AudioPluginFormat* format = nullptr;
    juce::String fileOrIdentifier;
};

/** What one scan lane is busy with; an empty file while it is between files. */
struct LaneSlot
{
    juce::String file;
    double startMs = 0.0; // high-resolution millisecond counter
};

/** How long a lane waits for a worker's reply to one file. */
struct ScanBudgets
{
    int firstAttemptMs = 30000;
    int retryMs = 90000; // files that failed before are often big instruments that were starved
};

/** A scan of a list of plug-in files, worked off by a few lanes, each a thread with at most one
    worker process of its own. Files whose worker timed out or died are collected for the
    blacklist; every file in flight is listed in the dead man's pedal file so that a crash of the
    program itself is remembered too.

    Created and destroyed on the message thread; the lanes never call back into it. */
class ScanJob final
{
public:
    ScanJob (juce::KnownPluginList& list,
             juce::File scannerExecutable,
             juce::File deadMansPedal,
             std::vector<ScanCandidate> candidates,
             juce::StringArray earlierFailures,
             int laneCount,
             ScanBudgets budgets = {});

    /** Stops the lanes (each notices within one 50 ms wait) and joins them. */
    ~ScanJob();

    int getTotal() const noexcept { return total; }
    int getDoneCount() const noexcept { return doneCount.load(); }
    bool haveAllLanesFinished() const noexcept { return allLanesFinished.load(); }
    bool didWorkerRefuse() const noexcept { return workerRefused.load(); }
    int getLaneCount() const noexcept { return laneCount; }

    std::vector<LaneSlot> getLaneSlots() const;
    juce::StringArray getFailedFiles() const;

private:
    void runLane (int lane);
    void rewritePedalFileLocked();
    void removeFromInFlight (const juce::String& path);
    void setSlot (int lane, const juce::String& file);
    void finishLane();

    juce::KnownPluginList& pluginList;
    const juce::File scannerExecutable;
    const juce::File deadMansPedal;
    const std::vector<ScanCandidate> candidates;
    const int total;
    const juce::StringArray earlierFailures;
    const ScanBudgets budgets;

    mutable std::mutex slotsLock;
    std::vector<LaneSlot> laneSlots;

    std::atomic<juce::int64> nextIndex { 0 };
    std::atomic<int> doneCount { 0 };
    std::atomic<int> lanesFinished { 0 };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> allLanesFinished { false };
    std::atomic<bool> workerRefused { false };
    const int laneCount;

    mutable std::mutex listsLock;
    juce::StringArray inFlightFiles;
    juce::StringArray failedFiles;

    std::vector<std::thread> laneThreads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanJob)
};

/** Lanes for a machine with this many physical cores: two cores are left to the rest of the
    system, and no more than six lanes are ever run. */
int scanLaneCount (int physicalCores);
