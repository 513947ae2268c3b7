#pragma once

#include "instruments/ScannerSuperprocess.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <mutex>
#include <vector>

/** Destroys abandoned scan workers on a background thread of its own, one at a time, because
    shutting a worker's connection down can block for a while and the scan lanes must not wait. */
class WorkerReaper final : private juce::Thread
{
public:
    /** Hands a worker over for destruction and returns at once; null does nothing. The first
        call in the process starts the reaper, which then lives until the process ends. */
    static void dispose (std::unique_ptr<ScannerSuperprocess> worker);

    ~WorkerReaper() override;

private:
    WorkerReaper();
    void run() override;
    void push (std::unique_ptr<ScannerSuperprocess> worker);

    std::mutex mutex;
    std::vector<std::unique_ptr<ScannerSuperprocess>> workers; // last in, first out

    JUCE_DECLARE_NON_COPYABLE (WorkerReaper) // lives until the process ends, on purpose
};
