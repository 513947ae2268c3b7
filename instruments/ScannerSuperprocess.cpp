#include "instruments/ScannerSuperprocess.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <set>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The framework does not tell which process it started, so the worker is found as the child of
// this process running the worker executable that was not there before the launch. Launches are
// serialised so that two lanes starting workers at once cannot mistake each other's.
std::mutex& launchMutex()
{
    static std::mutex m;
    return m;
}

juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return file.getFullPathName();

    return juce::String::fromUTF8 (resolved);
}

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

    const std::lock_guard<std::mutex> lock (launchMutex());
    const auto before = childProcessesRunning (executable);

    connected = launchWorkerProcess (executable, scannerConnectionId, 0, 0);

    for (auto pid : childProcessesRunning (executable))
        if (before.count (pid) == 0)
            workerProcessId = pid;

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

void ScannerSuperprocess::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    auto parsed = juce::parseXML (message.toString());

    const std::lock_guard<std::mutex> lock (mutex);
    reply = std::move (parsed);
    replyReady = true;
    condition.notify_all();
}

void ScannerSuperprocess::handleConnectionLost()
{
    const std::lock_guard<std::mutex> lock (mutex);
    connectionLost = true;
    condition.notify_all();
}

WorkerResponse ScannerSuperprocess::getResponse()
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (50);
    condition.wait_until (lock, deadline, [this] { return replyReady || connectionLost; });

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
