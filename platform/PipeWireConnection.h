#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct pw_core;
struct pw_context;
struct pw_registry;
struct pw_thread_loop;
struct spa_source;
struct PipeWireLibrary;

/** One connection of this process to the PipeWire daemon, with the loop thread that runs it. Its
    loop thread connects, keeps a list of the daemon's nodes and links, runs the streams of its
    clients and, when the daemon goes away, connects again once a second until it is back.

    Threads: nothing here waits on the loop thread; the queries and the name reservations work on
    the connection's own short-held lock. Clients are serviced on the loop thread. */
class PipeWireConnection final
{
public:
    /** What the loop thread drives: one published stream. */
    class Client
    {
    public:
        virtual ~Client() = default;

        /** On the loop thread: make, change or feed the stream. core is null while the daemon is
            away. False once the client is finished; it is then dropped. */
        virtual bool service (PipeWireConnection& connection, pw_core* core) = 0;

        /** On the loop thread: the daemon went away, and with it every stream made on it. */
        virtual void connectionLost() = 0;
    };

    /** remote: the daemon's socket name, or a path to it; empty for the user's own daemon.
        Construct off the message thread: loading the library and making the loop reads files. */
    explicit PipeWireConnection (const juce::String& remote = {});
    ~PipeWireConnection();

    enum class Probe
    {
        pending,  // the first attempt to connect has not answered yet
        answered, // a daemon answered the first attempt
        absent    // there was no daemon (or no library) at the first attempt; nothing more is tried
    };

    Probe probe() const { return probeState.load(); }

    /** Connected and the daemon's node list is known. */
    bool isReady() const { return ready.load(); }

    /** The first of name, name_1, name_2, ... that no node and no client of this connection has,
        now held for the caller; empty while not ready. */
    juce::String reserveName (const juce::String& name);

    /** Gives a reserved name back. A node that still carries it does not count against the name
        until the daemon has removed it. */
    void releaseName (const juce::String& name);

    /** Whether a link leaves the node. */
    bool hasLinkFrom (juce::uint32 nodeId) const;

    /** The names of the daemon's nodes of a media class, as the list stands. */
    juce::StringArray nodeNames (const juce::String& mediaClass) const;

    void attach (std::shared_ptr<Client> client);

    /** Asks the loop thread to service the clients. Any thread; never waits. */
    void wake();

    /** On the loop thread, by a client whose stream of a released name is gone: the name is free
        once the daemon has answered everything sent before. */
    void streamGone (const juce::String& name);

private:
    struct Node
    {
        juce::String name, mediaClass;
    };

    // The loop's callbacks, in the library's own integer types.
    static void onWake (void* data, std::uint64_t count);
    static void onTimer (void* data, std::uint64_t expirations);
    static void onCoreDone (void* data, std::uint32_t id, int seq);
    static void onCoreError (void* data, std::uint32_t id, int seq, int res, const char* message);
    static void onGlobal (void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                          std::uint32_t version, const struct spa_dict* props);
    static void onGlobalRemove (void* data, std::uint32_t id);

    void connect();
    void disconnect();
    void forgetRelease (const juce::String& name);
    void armTimer (int milliseconds);
    void serviceClients();

    const PipeWireLibrary& library;
    const juce::String remote;

    pw_thread_loop* threadLoop = nullptr;
    bool started = false; // the loop thread runs; set once, in the constructor
    spa_source* wakeSource = nullptr;
    spa_source* timer = nullptr;

    // Loop thread only.
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    struct Hooks;
    std::unique_ptr<Hooks> hooks;
    int listingSeq = -1;                   // the sync that ends the first listing
    std::map<int, juce::String> releases;  // syncs that free a released name
    bool lost = false;                     // the daemon went away; the timer connects again
    bool reconnecting = false;             // connecting after a loss

    std::atomic<Probe> probeState { Probe::pending };
    std::atomic<bool> ready { false };

    mutable std::mutex lock; // guards what follows
    std::map<juce::uint32, Node> nodes;
    std::map<juce::uint32, juce::uint32> links; // link id -> output node id
    // Plain vectors: the process's own connection is never destroyed, and the framework's arrays
    // would report themselves leaked at exit.
    std::vector<juce::String> reserved, releasing;
    std::vector<std::shared_ptr<Client>> clients;

    // No leak detector: the process's own connection lives until the process ends.
    JUCE_DECLARE_NON_COPYABLE (PipeWireConnection)
};
