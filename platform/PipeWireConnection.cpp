/*
 * Runs one PipeWire connection as a small state machine on its own loop thread. The timer starts
 * each attempt: onTimer calls connect, which asks for the registry and then sends a sync, and the
 * answer in onCoreDone marks the node list complete and services the clients. When the daemon
 * hangs up, onCoreError only sets a flag and rearms the timer, and onTimer then disconnects and
 * connects anew. Other threads reach the node, link, name and client lists under the lock, and the
 * loop itself through wake. A name passes from reserved to releasing, and is forgotten once a sync
 * sent after its stream's end is answered.
 */
#include "platform/PipeWireConnection.h"

#include "log/Log.h"
#include "platform/PipeWireLibrary.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

// The library keeps pointers to these hooks and event tables while a listener is attached, so they
// live in one heap block that stays put until disconnect has removed the listeners.
struct PipeWireConnection::Hooks
{
    spa_hook coreListener {};
    spa_hook registryListener {};
    pw_core_events coreEvents {};
    pw_registry_events registryEvents {};
};

namespace
{
// How long the loop waits between attempts to reach a daemon that went away.
constexpr int reconnectMs = 1000;

juce::String propertyOf (const spa_dict* props, const char* key)
{
    const auto* value = props != nullptr ? spa_dict_lookup (props, key) : nullptr;
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}
} // namespace

PipeWireConnection::PipeWireConnection (const juce::String& remoteName)
    : library (PipeWireLibrary::get()), remote (remoteName), hooks (std::make_unique<Hooks>())
{
    hooks->coreEvents.version = PW_VERSION_CORE_EVENTS;
    hooks->coreEvents.done = onCoreDone;
    hooks->coreEvents.error = onCoreError;
    hooks->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    hooks->registryEvents.global = onGlobal;
    hooks->registryEvents.global_remove = onGlobalRemove;

    // Without the library threadLoop stays null, which the destructor takes as nothing to undo.
    if (! library.loaded || (threadLoop = library.pw_thread_loop_new ("Tonefold PipeWire", nullptr)) == nullptr)
    {
        probeState = Probe::absent;
        return;
    }

    auto* loop = library.pw_thread_loop_get_loop (threadLoop);
    wakeSource = pw_loop_add_event (loop, onWake, this);
    timer = pw_loop_add_timer (loop, onTimer, this);

    // Both sources are added before the thread starts, so this needs no loop lock. On failure
    // started stays false: wake then does nothing, and the destructor skips the stop but still
    // frees the sources and the loop.
    if (wakeSource == nullptr || timer == nullptr || library.pw_thread_loop_start (threadLoop) < 0)
    {
        probeState = Probe::absent;
        return;
    }

    started = true;

    // The first attempt to connect, like every later one, runs on the loop thread.
    library.pw_thread_loop_lock (threadLoop);
    // The loop is running by now, so its timer may be touched from this thread only under the loop
    // lock.
    armTimer (0);
    library.pw_thread_loop_unlock (threadLoop);
}

PipeWireConnection::~PipeWireConnection()
{
    if (threadLoop == nullptr)
        return;

    // Stopping waits for the loop thread to end, so the loop lock must not be held here.
    if (started)
        library.pw_thread_loop_stop (threadLoop);

    // The loop thread has ended: what it owned is this thread's to take down.
    disconnect();

    {
        const std::lock_guard<std::mutex> sl (lock);
        clients.clear();
    }

    if (context != nullptr)
        library.pw_context_destroy (context);

    // The sources belong to the loop and have to go before it does.
    auto* loop = library.pw_thread_loop_get_loop (threadLoop);

    for (auto* source : { wakeSource, timer })
        if (source != nullptr)
            pw_loop_destroy_source (loop, source);

    library.pw_thread_loop_destroy (threadLoop);
}

//==============================================================================
juce::String PipeWireConnection::reserveName (const juce::String& name)
{
    if (name.isEmpty() || ! ready)
        return {};

    // Held from the search to the push_back, so two callers asking for the same name cannot both
    // get it.
    const std::lock_guard<std::mutex> sl (lock);

    // A node of a name this connection gave back is still listed until the daemon has removed it;
    // it does not make the name taken.
    const auto taken = [this] (const juce::String& candidate)
    {
        if (std::find (reserved.begin(), reserved.end(), candidate) != reserved.end())
            return true;

        auto carried = 0;

        for (const auto& entry : nodes)
            if (entry.second.name == candidate)
                ++carried;

        auto givenBack = 0;

        for (const auto& released : releasing)
            if (released == candidate)
                ++givenBack;

        // Each given-back entry excuses one node. One node "cam" with one entry is free (1 > 1
        // fails); two nodes with one entry leave it taken, since the second belongs to someone
        // else.
        return carried > givenBack;
    };

    auto candidate = name;

    for (int n = 1; taken (candidate); ++n)
        candidate = name + "_" + juce::String (n);

    reserved.push_back (candidate);
    return candidate;
}

void PipeWireConnection::releaseName (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto found = std::find (reserved.begin(), reserved.end(), name);

    if (found == reserved.end())
        return;

    // Both steps happen under one lock, so reserveName never sees the name in neither list while
    // its node is still there.
    reserved.erase (found);
    releasing.push_back (name);
}

bool PipeWireConnection::hasLinkFrom (juce::uint32 nodeId) const
{
    // Links die with the daemon, before the loop gets round to forgetting them.
    if (nodeId == SPA_ID_INVALID || ! ready)
        return false;

    const std::lock_guard<std::mutex> sl (lock);

    for (const auto& link : links)
        if (link.second == nodeId)
            return true;

    return false;
}

juce::StringArray PipeWireConnection::nodeNames (const juce::String& mediaClass) const
{
    // Unlike hasLinkFrom this does not ask for ready, so during a listing the result may be
    // partial.
    const std::lock_guard<std::mutex> sl (lock);
    juce::StringArray names;

    for (const auto& entry : nodes)
        if (entry.second.mediaClass == mediaClass)
            names.add (entry.second.name);

    return names;
}

void PipeWireConnection::attach (std::shared_ptr<Client> client)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        clients.push_back (std::move (client));
    }

    // Called after the lock is released. A client attached before the connection is ready is
    // serviced with a null core first, and again from onCoreDone once the listing ends.
    wake();
}

void PipeWireConnection::wake()
{
    if (started)
        pw_loop_signal_event (library.pw_thread_loop_get_loop (threadLoop), wakeSource);
}

void PipeWireConnection::streamGone (const juce::String& name)
{
    // The daemon answers a sync only after it has handled everything sent before it, the stream's
    // removal included.
    if (core != nullptr)
    {
        const auto seq = pw_core_sync (core, PW_ID_CORE, 0);

        // A negative result means that the sync was not sent and no answer will come, so the name
        // is freed at once below.
        if (seq >= 0)
        {
            releases[seq] = name;
            return;
        }
    }

    forgetRelease (name);
}

void PipeWireConnection::forgetRelease (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto found = std::find (releasing.begin(), releasing.end(), name);

    // Erases one entry only, as the same name may have been released more than once. There may be
    // none left if disconnect cleared the list first.
    if (found != releasing.end())
        releasing.erase (found);
}

//==============================================================================
void PipeWireConnection::connect()
{
    // Made once and kept over reconnects; only the core and the registry are renewed.
    if (context == nullptr)
        context = library.pw_context_new (library.pw_thread_loop_get_loop (threadLoop), nullptr, 0);

    pw_properties* properties = nullptr;

    if (context != nullptr && remote.isNotEmpty())
    {
        properties = library.pw_properties_new (nullptr, nullptr);
        library.pw_properties_set (properties, PW_KEY_REMOTE_NAME, remote.toRawUTF8());
    }

    // The connect call takes ownership of properties, so they are not freed here.
    core = context != nullptr ? library.pw_context_connect (context, properties, 0) : nullptr;

    if (core == nullptr)
    {
        // No daemon at the first attempt: this process does without. After a loss: try again later.
        if (probeState == Probe::pending)
            probeState = Probe::absent;
        else
            armTimer (reconnectMs);

        return;
    }

    pw_core_add_listener (core, &hooks->coreListener, &hooks->coreEvents, this);
    registry = pw_core_get_registry (core, PW_VERSION_REGISTRY, 0);

    if (registry != nullptr)
        pw_registry_add_listener (registry, &hooks->registryListener, &hooks->registryEvents, this);

    // Sent after the registry request, so its answer comes after the globals that already exist.
    // That is how onCoreDone knows the first listing is complete.
    listingSeq = pw_core_sync (core, PW_ID_CORE, 0);
}

void PipeWireConnection::disconnect()
{
    // Cleared first, so that no name is reserved and no link reported from lists about to be
    // emptied.
    ready = false;

    std::vector<std::shared_ptr<Client>> current;

    {
        const std::lock_guard<std::mutex> sl (lock);
        // Copied so that connectionLost runs without the lock: a client may call back into methods
        // that take it, and the mutex is not recursive.
        current = clients;
    }

    // The streams go before the connection they were made on.
    for (auto& client : current)
        client->connectionLost();

    {
        const std::lock_guard<std::mutex> sl (lock);
        // Node and link ids mean nothing to the next daemon. The reserved names stay, since their
        // holders keep them across a reconnect.
        nodes.clear();
        links.clear();
        releasing.clear();
    }

    // These sync numbers belong to the old core and must not be matched against answers from the
    // next one.
    releases.clear();

    if (registry != nullptr)
    {
        // The hook is unlinked before its proxy is destroyed, which leaves it free for the next
        // connect to use again.
        spa_hook_remove (&hooks->registryListener);
        library.pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registry));
        registry = nullptr;
    }

    if (core != nullptr)
    {
        spa_hook_remove (&hooks->coreListener);
        library.pw_core_disconnect (core);
        core = nullptr;
    }
}

void PipeWireConnection::armTimer (int milliseconds)
{
    // A zero time would disarm the timer: the soonest is one nanosecond.
    timespec value {};
    value.tv_sec = milliseconds / 1000;
    // 1500 ms becomes 1 s and 500000000 ns. With no interval given the timer fires once, so each
    // retry has to arm it again.
    value.tv_nsec = milliseconds > 0 ? (long) (milliseconds % 1000) * 1000000L : 1L;
    pw_loop_update_timer (library.pw_thread_loop_get_loop (threadLoop), timer, &value, nullptr, false);
}

void PipeWireConnection::serviceClients()
{
    std::vector<std::shared_ptr<Client>> current;

    {
        const std::lock_guard<std::mutex> sl (lock);
        // The copy lets service run without the lock. It also outlives the guard taken below, so a
        // client whose last reference is here is destroyed after the lock is released.
        current = clients;
    }

    std::vector<Client*> finished;

    for (auto& client : current)
        if (! client->service (*this, ready ? core : nullptr))
            finished.push_back (client.get());

    if (finished.empty())
        return;

    const std::lock_guard<std::mutex> sl (lock);

    // Matched by pointer rather than by position, because attach may have added clients while the
    // lock was free.
    for (auto* client : finished)
        clients.erase (std::remove_if (clients.begin(), clients.end(),
                                       [client] (const auto& c) { return c.get() == client; }),
                       clients.end());
}

//==============================================================================
void PipeWireConnection::onWake (void* data, std::uint64_t)
{
    static_cast<PipeWireConnection*> (data)->serviceClients();
}

void PipeWireConnection::onTimer (void* data, std::uint64_t)
{
    auto& self = *static_cast<PipeWireConnection*> (data);

    if (self.lost)
    {
        self.lost = false;
        self.disconnect();
        // Stays set through failed attempts until a listing completes, so the return is logged
        // once.
        self.reconnecting = true;
    }

    if (self.core == nullptr)
        self.connect();
}

void PipeWireConnection::onCoreDone (void* data, std::uint32_t id, int seq)
{
    auto& self = *static_cast<PipeWireConnection*> (data);

    if (id != PW_ID_CORE)
        return;

    if (seq == self.listingSeq)
    {
        // No sync has this number, so a later answer cannot be taken for the end of the listing.
        self.listingSeq = -1;
        self.ready = true;

        if (self.probeState == Probe::pending)
            self.probeState = Probe::answered;

        if (std::exchange (self.reconnecting, false))
            logLine ("PipeWire: connected to the daemon again.");

        self.serviceClients();
        return;
    }

    const auto release = self.releases.find (seq);

    if (release == self.releases.end())
        return;

    // Comes before the erase, as the name is passed by reference out of the map entry.
    self.forgetRelease (release->second);
    self.releases.erase (release);
}

void PipeWireConnection::onCoreError (void* data, std::uint32_t id, int, int res, const char*)
{
    auto& self = *static_cast<PipeWireConnection*> (data);

    // Other errors leave the connection up, and a hang-up reported again while the timer is
    // pending changes nothing.
    if (id != PW_ID_CORE || res != -EPIPE || self.lost)
        return;

    // The daemon hung up. The connection is taken down outside this callback, from the timer.
    self.ready = false;

    // A daemon lost during the very first listing counts as absent: the timer is not armed, so
    // nothing is tried again.
    if (self.probeState == Probe::pending)
    {
        self.probeState = Probe::absent;
        return;
    }

    logLine ("PipeWire: the daemon went away; frames are dropped until it is back.");
    self.lost = true;
    self.armTimer (0);
}

void PipeWireConnection::onGlobal (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                                   const spa_dict* props)
{
    auto& self = *static_cast<PipeWireConnection*> (data);

    if (type == nullptr)
        return;

    if (std::strcmp (type, PW_TYPE_INTERFACE_Node) == 0)
    {
        const std::lock_guard<std::mutex> sl (self.lock);
        self.nodes[id] = { propertyOf (props, PW_KEY_NODE_NAME), propertyOf (props, PW_KEY_MEDIA_CLASS) };
    }
    else if (std::strcmp (type, PW_TYPE_INTERFACE_Link) == 0)
    {
        const auto output = propertyOf (props, PW_KEY_LINK_OUTPUT_NODE);

        // containsOnly accepts an empty string, hence the second test. The id is read as 64 bits
        // because an unsigned 32-bit one can exceed a signed int.
        if (output.containsOnly ("0123456789") && output.isNotEmpty())
        {
            const std::lock_guard<std::mutex> sl (self.lock);
            self.links[id] = (juce::uint32) output.getLargeIntValue();
        }
    }
}

void PipeWireConnection::onGlobalRemove (void* data, std::uint32_t id)
{
    auto& self = *static_cast<PipeWireConnection*> (data);
    const std::lock_guard<std::mutex> sl (self.lock);
    // The removal does not say what kind of object the id was, so both maps are tried; erasing an
    // unknown id does nothing.
    self.nodes.erase (id);
    self.links.erase (id);
}
