#include "instruments/WorkerReaper.h"

#include <dlfcn.h>

namespace
{
// The reaper thread outlives any one plug-in instance of this program, so the module holding its
// code must stay loaded for the rest of the process even when a host unloads the plug-in.
void pinThisModule()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&pinThisModule), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NODELETE | RTLD_NOLOAD);
}
} // namespace

WorkerReaper::WorkerReaper() : juce::Thread ("Tonefold Scan Worker Reaper") {}

WorkerReaper::~WorkerReaper() = default;

void WorkerReaper::dispose (std::unique_ptr<ScannerSuperprocess> worker)
{
    if (worker == nullptr)
        return;

    // Never destroyed: threads still running at exit must find it intact.
    static WorkerReaper* reaper = []
    {
        pinThisModule();
        auto* r = new WorkerReaper();
        r->startThread (juce::Thread::Priority::background);
        return r;
    }();

    reaper->push (std::move (worker));
}

void WorkerReaper::push (std::unique_ptr<ScannerSuperprocess> worker)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        workers.push_back (std::move (worker));
    }

    notify();
}

void WorkerReaper::run()
{
    for (;;)
    {
        std::unique_ptr<ScannerSuperprocess> next;

        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (! workers.empty())
            {
                next = std::move (workers.back());
                workers.pop_back();
            }
        }

        if (next != nullptr)
            next.reset();
        else
            wait (-1);
    }
}
