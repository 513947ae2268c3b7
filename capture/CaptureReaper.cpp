#include "capture/CaptureReaper.h"

#include "platform/CrashSignals.h"
#include "platform/ModulePinning.h"

namespace
{
    // How long the process's reaper waits at exit for a capture that is slow to close, in ms.
    constexpr int shutdownWaitMs = 5000;

    /** Owns the process's reaper until static destruction. A reaper whose thread is stuck in a
        camera driver at exit is left alone rather than deleted under it. */
    struct ProcessReaperHolder
    {
        ProcessReaperHolder()
        {
            pinModuleInMemory();
            reaper = new CaptureReaper();
        }

        ~ProcessReaperHolder()
        {
            if (reaper->finish (shutdownWaitMs))
                delete reaper;
        }

        CaptureReaper* reaper = nullptr;
    };

    std::atomic<CaptureReaper*> processReaperPointer { nullptr };

    CaptureReaper& makeProcessReaper()
    {
        // A function-local static: made once, thread-safely, on the first dispose.
        static ProcessReaperHolder holder;
        processReaperPointer.store (holder.reaper);
        return *holder.reaper;
    }
}

CaptureReaper::CaptureReaper() : juce::Thread (threadName) {}

CaptureReaper::~CaptureReaper()
{
    finish (-1);
}

bool CaptureReaper::finish (int timeoutMs)
{
    signalThreadShouldExit();
    notify();

    if (! waitForThreadToExit (timeoutMs))
        return false;

    std::vector<std::unique_ptr<CameraCapture>> rest;

    {
        const juce::ScopedLock sl (queueLock);
        rest.swap (queue);
    }

    while (! rest.empty())
    {
        rest.back()->stop();
        rest.pop_back();
    }

    return true;
}

void CaptureReaper::dispose (std::unique_ptr<CameraCapture> capture)
{
    auto& reaper = makeProcessReaper();

    if (capture != nullptr)
        reaper.add (std::move (capture));
}

CaptureReaper* CaptureReaper::processReaper()
{
    return processReaperPointer.load();
}

void CaptureReaper::add (std::unique_ptr<CameraCapture> capture)
{
    if (capture == nullptr)
        return;

    capture->requestStop();

    {
        // Under the lock, so two threads handing over captures at once start the thread once.
        const juce::ScopedLock sl (queueLock);
        queue.push_back (std::move (capture));

        if (! isThreadRunning() && ! threadShouldExit())
            startThread (juce::Thread::Priority::background);
    }

    notify();
}

int CaptureReaper::queueSize() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) queue.size();
}

void CaptureReaper::run()
{
    platform::ensureAlternateSignalStack();

    for (;;)
    {
        std::unique_ptr<CameraCapture> next;

        {
            const juce::ScopedLock sl (queueLock);

            if (! queue.empty())
            {
                next = std::move (queue.back());
                queue.pop_back();
            }
        }

        if (next != nullptr)
        {
            next->stop();
            next.reset();
            continue;
        }

        if (threadShouldExit())
            return;

        wait (-1);
    }
}
