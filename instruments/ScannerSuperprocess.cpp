#include "instruments/ScannerSuperprocess.h"

#include "platform/CrashSignals.h"
#include "platform/XmlText.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <optional>
#include <set>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return file.getFullPathName();

    return juce::String::fromUTF8 (resolved);
}

/** The children the calling thread has started (the kernel lists them per thread), or nothing
    when this kernel does not list them. */
std::optional<std::set<int>> childrenOfThisThread()
{
    const auto text = juce::File ("/proc/self/task/" + juce::String ((int) gettid()) + "/children").loadFileAsString();

    if (text.isEmpty() && ! juce::File ("/proc/self/task/" + juce::String ((int) gettid()) + "/children").exists())
        return std::nullopt;

    std::set<int> result;

    for (auto& token : juce::StringArray::fromTokens (text, " \n", {}))
        if (const auto pid = token.getIntValue(); pid > 0)
            result.insert (pid);

    return result;
}

/** Children of this process, from any thread, that run the given executable. */
std::set<int> childProcessesRunning (const juce::File& executable)
{
    std::set<int> result;
    const auto self = (int) getpid();
    const auto target = canonicalPath (executable);

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (! name.containsOnly ("0123456789"))
            continue;

        // /proc/N/stat: "pid (comm) state ppid ..."; comm may hold spaces, so read after the last ')'.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (fields.size() < 2 || fields[1].getIntValue() != self)
            continue;

        if (canonicalPath (entry.getFile().getChildFile ("exe")) == target)
            result.insert (name.getIntValue());
    }

    return result;
}

/** The one pid in after that is not in before, or 0 when there is not exactly one. */
int theNewOne (const std::set<int>& before, const std::set<int>& after)
{
    int found = 0;

    for (auto pid : after)
    {
        if (before.count (pid) != 0)
            continue;

        if (found != 0)
            return 0;

        found = pid;
    }

    return found;
}
} // namespace

ScannerSuperprocess::~ScannerSuperprocess()
{
    // Tells the worker to quit and closes the connection while this object's members still exist.
    killWorkerProcess();

    if (workerProcessId > 0 && killed)
    {
        waitpid (workerProcessId, nullptr, 0);
    }
    else if (workerProcessId > 0)
    {
        // A worker that obeys leaves within moments; one that does not is ended, and either way
        // its exit status is collected so that no zombie stays behind.
        for (int i = 0; i < 40; ++i)
        {
            if (waitpid (workerProcessId, nullptr, WNOHANG) != 0)
                return;

            juce::Thread::sleep (50);
        }

        kill (workerProcessId, SIGKILL);
        waitpid (workerProcessId, nullptr, 0);
    }
}

bool ScannerSuperprocess::launch (const juce::File& executable)
{
    // The framework would start a process that fails to run it and then wait out its connection
    // timeouts; a missing worker is known at once.
    if (! executable.existsAsFile())
        return false;

    // The framework does not tell which process it started. It starts it on this thread, and the
    // kernel lists each thread's children apart, so lanes can launch at the same time and each
    // still finds its own worker (a launch that waited for another would spend the lane's budget
    // waiting, and one worker that cannot connect would hold every lane up for its timeout).
    const auto threadChildrenBefore = childrenOfThisThread();
    const auto processChildrenBefore = threadChildrenBefore.has_value() ? std::set<int>() : childProcessesRunning (executable);

    connected = launchWorkerProcess (executable, scannerConnectionId, 0, 0);

    if (threadChildrenBefore.has_value())
    {
        if (const auto after = childrenOfThisThread())
            workerProcessId = theNewOne (*threadChildrenBefore, *after);
    }
    else
    {
        // Without per-thread lists: only a worker that no other launch can have started is taken.
        workerProcessId = theNewOne (processChildrenBefore, childProcessesRunning (executable));
    }

    // The framework counts a worker as launched once its own end of the connection exists, even
    // when the process ended without ever connecting; such a worker refuses every request at once
    // rather than after the connection's timeout.
    if (connected && hasWorkerExited())
        connected = false;

    return connected;
}

bool ScannerSuperprocess::send (const juce::MemoryBlock& message)
{
    return connected && sendMessageToWorker (message);
}

void ScannerSuperprocess::killWorker()
{
    if (workerProcessId > 0 && kill (workerProcessId, SIGKILL) == 0)
        killed = true;
}

// The connection's thread is the framework's; it gets its alternate signal stack here.
void ScannerSuperprocess::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    platform::ensureAlternateSignalStack();
    auto parsed = platform::parseXmlText (message.getData(), message.getSize());

    const std::lock_guard<std::mutex> lock (mutex);
    reply = std::move (parsed);
    replyReady = true;
    condition.notify_all();
}

void ScannerSuperprocess::handleConnectionLost()
{
    platform::ensureAlternateSignalStack();
    const std::lock_guard<std::mutex> lock (mutex);
    connectionLost = true;
    condition.notify_all();
}

bool ScannerSuperprocess::hasWorkerExited() const
{
    if (workerProcessId <= 0)
        return false;

    // WNOWAIT leaves the exit status to be collected by the destructor, so the process id stays
    // this worker's (and killWorker cannot hit a stranger) for as long as this object lives.
    siginfo_t info {};
    return waitid (P_PID, (id_t) workerProcessId, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == workerProcessId;
}

WorkerResponse ScannerSuperprocess::getResponse()
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (50);
    condition.wait_until (lock, deadline, [this] { return replyReady || connectionLost; });

    if (! replyReady && ! connectionLost && hasWorkerExited())
    {
        // A reply the worker wrote just before it ended may still be on its way through the
        // connection: it gets one more wait, then the worker counts as lost.
        if (! workerSeenExited)
        {
            workerSeenExited = true;
            return {};
        }

        connectionLost = true;
    }

    if (! replyReady && ! connectionLost)
        return {};

    WorkerResponse response;
    response.state = connectionLost ? WorkerResponse::connectionLost : WorkerResponse::replied;

    // A lost connection wins over a reply that came in the same wait; that reply is not trusted.
    if (! connectionLost)
        response.reply = std::move (reply);

    reply.reset();
    replyReady = false;
    connectionLost = false;
    return response;
}

juce::File scannerExecutablePath()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("TonefoldPluginScanner");
}

std::unique_ptr<ScannerSuperprocess> launchScannerWorker (const juce::File& executable)
{
    auto worker = std::make_unique<ScannerSuperprocess>();
    worker->launch (executable);
    return worker;
}
