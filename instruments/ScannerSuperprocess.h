#pragma once

#include <juce_events/juce_events.h>
#include <condition_variable>
#include <memory>
#include <mutex>

/** What one look at a scan worker's connection found. */
struct WorkerResponse
{
    enum State
    {
        nothingYet = 0,
        replied = 1,
        connectionLost = 2
    };

    State state = nothingYet;
    std::unique_ptr<juce::XmlElement> reply; // set only when replied and the text parsed
};

/** The program's side of one plug-in scan worker process: the process itself and the named-pipe
    connection to it, spoken as the framework's child-process worker expects (a start message,
    pings both ways every second, a kill message when this side is done).

    The worker is spawned without copying this process first: a copy of a process with other
    threads running may inherit a lock (the allocator's, say) that one of them held, and would then
    hang before it ever starts the worker.

    Replies and the loss of the connection arrive on the connection's own threads and are handed to
    the one thread that waits in getResponse. */
class ScannerSuperprocess final
{
public:
    ScannerSuperprocess();
    ~ScannerSuperprocess();

    /** Starts the worker; false when it could not be started or connected. */
    bool launch (const juce::File& executable);

    /** Sends one request; false when the worker has no connection or the send failed. */
    bool send (const juce::MemoryBlock& message);

    /** Waits at most 50 ms for a reply or the loss of the connection. A worker process that has
        ended counts as a lost connection at once (after one more wait for a reply it may have
        sent just before), without waiting for the pings to notice. */
    WorkerResponse getResponse();

    /** Ends the worker process at once, whatever it is doing (a worker that stays connected but
        stopped answering is not trusted to quit when asked). */
    void killWorker();

    /** The worker's process id, 0 when it could not be started. */
    int getWorkerProcessId() const noexcept { return workerProcessId; }

private:
    class Connection;

    void handleMessageFromWorker (const juce::MemoryBlock& message);
    void handleConnectionLost();
    bool hasWorkerExited() const;
    void closeConnection();

    std::unique_ptr<Connection> connection;
    std::mutex mutex;
    std::condition_variable condition;
    std::unique_ptr<juce::XmlElement> reply;
    bool connectionLost = false;
    bool replyReady = false;
    bool connected = false;
    int workerProcessId = 0;
    bool killed = false;
    bool workerSeenExited = false;   // the waiting thread's own, read and written under mutex

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScannerSuperprocess)
};

/** The connection id that the program and its scan worker agree on. */
inline constexpr const char* scannerConnectionId = "veltranepluginscan";

/** The scan worker beside the module that holds the program's code (the application, or the
    plug-in's own library inside its bundle). */
juce::File scannerExecutablePath();

/** Starts a worker; never null. When the worker cannot be started or connected, the returned
    coordinator has no connection and every send on it fails. */
std::unique_ptr<ScannerSuperprocess> launchScannerWorker (const juce::File& executable);
