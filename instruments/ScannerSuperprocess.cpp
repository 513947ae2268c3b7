#include "instruments/ScannerSuperprocess.h"

#include "platform/CrashSignals.h"
#include "platform/SpawnArguments.h"
#include "platform/SpawnWithDefaultSignals.h"
#include "platform/XmlText.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// What the framework's child-process worker expects of the side that started it.
constexpr int connectionMagic = 0x712baf04;
constexpr size_t specialMessageSize = 8;
constexpr const char* startMessage = "__ipc_st";
constexpr const char* killMessage = "__ipc_k_";
constexpr const char* pingMessage = "__ipc_p_";
constexpr int connectionTimeoutMs = 8000;

bool isSpecialMessage (const juce::MemoryBlock& message, const char* type)
{
    return message.getSize() == specialMessageSize && message.matches (type, specialMessageSize);
}

/** Starts the executable with these arguments, element for element, and returns its process id
    (0 when it could not be started). Everything the child needs is made before it exists, and
    posix_spawn runs nothing in the child but the steps listed here before the new program:
    nothing in between allocates or takes a lock. */
pid_t spawnWorker (const juce::File& executable, const juce::StringArray& arguments)
{
    platform::SpawnArguments command (executable.getFullPathName(), arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    // The worker starts with every signal at its default and none blocked.
    const platform::SpawnWithDefaultSignals attributes;
    pid_t child = 0;
    const auto result = posix_spawn (&child, command.program(), &actions, attributes.get(), command.argv(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? child : 0;
}
} // namespace

/** The pipe to the worker and the thread that pings it once a second. Either side that hears
    nothing for the timeout counts the other as gone. Callbacks come on the connection's thread
    and on the ping thread, never on the message thread, so a scan that runs while the message
    thread is busy still sees a lost worker. */
class ScannerSuperprocess::Connection final : public juce::InterprocessConnection,
                                             private juce::Thread
{
public:
    Connection (ScannerSuperprocess& o, const juce::String& pipeName)
        : juce::InterprocessConnection (false, connectionMagic),
          juce::Thread ("Scan worker ping"),
          owner (o)
    {
        pingReceived();
        createPipe (pipeName, connectionTimeoutMs, true);
    }

    ~Connection() override
    {
        signalThreadShouldExit();
        notify();
        disconnect();
        stopThread (connectionTimeoutMs + 2000);
    }

    void startPinging() { startThread (juce::Thread::Priority::low); }

    /** Sends are serialised, so that a ping never lands inside a long request. */
    bool send (const juce::MemoryBlock& message)
    {
        const std::lock_guard<std::mutex> lock (sendLock);
        return sendMessage (message);
    }

private:
    void pingReceived() noexcept { countdown = connectionTimeoutMs / 1000 + 1; }

    void connectionMade() override {}
    void connectionLost() override { owner.handleConnectionLost(); }

    void messageReceived (const juce::MemoryBlock& message) override
    {
        pingReceived();

        if (! isSpecialMessage (message, pingMessage))
            owner.handleMessageFromWorker (message);
    }

    void run() override
    {
        platform::ensureAlternateSignalStack();

        while (! threadShouldExit())
        {
            if (--countdown <= 0 || ! send ({ pingMessage, specialMessageSize }))
            {
                if (! threadShouldExit())
                    owner.handleConnectionLost();

                break;
            }

            wait (1000);
        }
    }

    ScannerSuperprocess& owner;
    std::mutex sendLock;
    std::atomic<int> countdown { 0 };
};

ScannerSuperprocess::ScannerSuperprocess() = default;

ScannerSuperprocess::~ScannerSuperprocess()
{
    // Tells the worker to quit and closes the connection while this object's members still exist.
    closeConnection();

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

void ScannerSuperprocess::closeConnection()
{
    if (connection == nullptr)
        return;

    if (! killed)
        connection->send ({ killMessage, specialMessageSize });

    connection.reset();
}

bool ScannerSuperprocess::launch (const juce::File& executable)
{
    closeConnection();

    // A missing worker is known at once, without waiting out the connection's timeout.
    if (! executable.existsAsFile())
        return false;

    const auto pipeName = "p" + juce::String::toHexString (juce::Random().nextInt64());
    auto newConnection = std::make_unique<Connection> (*this, pipeName);

    if (! newConnection->isConnected())
        return false;

    workerProcessId = (int) spawnWorker (executable, { "--" + juce::String (scannerConnectionId) + ":" + pipeName });

    if (workerProcessId <= 0)
    {
        workerProcessId = 0;
        return false;
    }

    connection = std::move (newConnection);
    connection->startPinging();

    // Waits (up to the connection's timeout) for the worker to open its end. A worker that is
    // slow to start still gets the request's own wait, as it would from the framework.
    connection->send ({ startMessage, specialMessageSize });

    // A worker that ended without ever connecting refuses every request at once rather than after
    // the connection's timeout.
    connected = ! hasWorkerExited();
    return connected;
}

bool ScannerSuperprocess::send (const juce::MemoryBlock& message)
{
    return connected && connection != nullptr && connection->send (message);
}

void ScannerSuperprocess::killWorker()
{
    if (workerProcessId > 0 && kill (workerProcessId, SIGKILL) == 0)
        killed = true;
}

// The connection's threads get their alternate signal stacks here.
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
