#include "instruments/WorkerReaper.h"

#include "platform/CrashSignals.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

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

// The lowest scheduling weight for the calling thread only (on Linux a thread's nice value is its own).
void lowerThisThreadsPriority()
{
    setpriority (PRIO_PROCESS, (id_t) gettid(), 19);
}
} // namespace

void WorkerReaper::dispose (std::unique_ptr<ScannerSuperprocess> worker)
{
    if (worker == nullptr)
        return;

    static WorkerReaper* reaper = []
    {
        pinThisModule();
        auto* r = new WorkerReaper();
        std::thread ([r] { r->run(); }).detach();

        // Registered after everything the workers use was first made, so it runs before that
        // goes at exit.
        static WorkerReaper* const atExit = r;
        std::atexit ([] { atExit->waitUntilIdle (std::chrono::seconds (8)); });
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

    wake.notify_one();
}

void WorkerReaper::run()
{
    platform::ensureAlternateSignalStack();
    juce::Thread::setCurrentThreadName ("Tonefold Scan Worker Reaper");
    lowerThisThreadsPriority();

    for (;;)
    {
        std::unique_ptr<ScannerSuperprocess> next;

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return ! workers.empty(); });
            next = std::move (workers.back());
            workers.pop_back();
            disposing = true;
        }

        next.reset();

        {
            const std::lock_guard<std::mutex> lock (mutex);
            disposing = false;
        }

        idle.notify_all();
    }
}

bool WorkerReaper::waitUntilIdle (std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock (mutex);
    return idle.wait_for (lock, limit, [this] { return workers.empty() && ! disposing; });
}
