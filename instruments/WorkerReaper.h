#pragma once

#include "instruments/ScannerSuperprocess.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

/** Destroys abandoned scan workers on a background thread of its own, one at a time, because
    shutting a worker's connection down can block for a while and the scan lanes must not wait.

    One reaper exists per process: created on first use and never destroyed, so a thread still
    handing over a worker at exit finds it intact. At exit it first finishes the workers it holds
    (for a few seconds at most): a worker's connection thread still running while the program's
    statics go would read a late message from the worker with them already gone. (A plain thread rather than the framework's, whose
    leak checks would report the deliberately immortal thread at every exit.) */
class WorkerReaper final
{
public:
    /** Hands a worker over for destruction and returns at once; null does nothing. */
    static void dispose (std::unique_ptr<ScannerSuperprocess> worker);

private:
    WorkerReaper() = default;
    void run();
    void push (std::unique_ptr<ScannerSuperprocess> worker);
    bool waitUntilIdle (std::chrono::milliseconds limit);

    std::mutex mutex;
    std::condition_variable wake, idle;
    bool disposing = false;
    std::vector<std::unique_ptr<ScannerSuperprocess>> workers; // last in, first out

    JUCE_DECLARE_NON_COPYABLE (WorkerReaper)
};
