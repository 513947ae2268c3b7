#pragma once

#include "capture/CameraCapture.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Stops and deletes capture objects on a background thread, so that the message thread never
    waits for a camera to close. The newest capture handed over is reaped first.

    The process has one, made on the first dispose and pinned with the program's module, so that
    its thread never runs in unmapped code after a plug-in unload. Tests may make their own. */
class CaptureReaper final : private juce::Thread
{
public:
    CaptureReaper();

    /** Finishes the queue and ends the thread, waiting as long as that takes. */
    ~CaptureReaper() override;

    /** Asks the thread to finish the queue and end, and waits for it up to timeoutMs (-1: no
        limit). False when the thread is still busy (a capture that does not close): the reaper
        must then not be deleted. */
    bool finish (int timeoutMs);

    /** Hands a capture to the process's reaper (made on first use, after the module is pinned):
        requestStop at once, then stop and delete on the reaper's thread. A null capture only
        makes the reaper. Any thread. */
    static void dispose (std::unique_ptr<CameraCapture> capture);

    /** The process's reaper; null before the first dispose. */
    static CaptureReaper* processReaper();

    /** As dispose, on this reaper. */
    void add (std::unique_ptr<CameraCapture> capture);

    /** Captures waiting to be reaped. */
    int queueSize() const;

    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

    static constexpr const char* threadName = "Tonefold Camera Reaper";

private:
    void run() override;

    juce::CriticalSection queueLock;
    std::vector<std::unique_ptr<CameraCapture>> queue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureReaper)
};
