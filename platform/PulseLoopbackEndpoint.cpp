/*
 * Records what the default PulseAudio sink is playing and hands it out packet by packet as 32-bit
 * float frames. Opening starts PulseAudio's own loop thread, connects a context, asks for the
 * default sink's format and connects a record stream to the sink's monitor, blocking until each
 * step has finished. A reader then repeats nextPacketSize, getBuffer and releaseBuffer, and one
 * copied fragment is held between the first and the last. Calls into the context or stream need
 * the loop lock, but the held fragment's state is touched outside it, so calls on one endpoint
 * must not overlap.
 */
#include "platform/PulseLoopbackEndpoint.h"

#include "log/Log.h"

#include <pulse/pulseaudio.h>

#include <dlfcn.h>
#include <cstring>
#include <mutex>

namespace platform
{
namespace
{
/** The part of libpulse the loopback uses, resolved at run time. */
struct PulseLibrary
{
// One list drives both the member declarations and the symbol lookups below, so a function added
// here gets its pointer and its check for presence together.
#define TONEFOLD_PULSE_FUNCTIONS(X)                                                             \
    X (pa_threaded_mainloop_new) X (pa_threaded_mainloop_free) X (pa_threaded_mainloop_start)  \
    X (pa_threaded_mainloop_stop) X (pa_threaded_mainloop_lock) X (pa_threaded_mainloop_unlock) \
    X (pa_threaded_mainloop_wait) X (pa_threaded_mainloop_signal) X (pa_threaded_mainloop_get_api) \
    X (pa_context_new) X (pa_context_unref) X (pa_context_connect) X (pa_context_disconnect)   \
    X (pa_context_get_state) X (pa_context_set_state_callback) X (pa_context_errno)            \
    X (pa_context_get_server_info) X (pa_context_get_sink_info_by_name) X (pa_strerror)        \
    X (pa_operation_get_state) X (pa_operation_unref)                                          \
    X (pa_stream_new) X (pa_stream_unref) X (pa_stream_connect_record) X (pa_stream_disconnect) \
    X (pa_stream_get_state) X (pa_stream_set_state_callback) X (pa_stream_peek) X (pa_stream_drop)

// decltype takes the signature from the PulseAudio header without evaluating the name, so the
// members match the header and create no link-time dependency. The :: is needed because each
// member has the same name as the function it points to.
#define TONEFOLD_PULSE_MEMBER(name) decltype (&::name) name = nullptr;
    TONEFOLD_PULSE_FUNCTIONS (TONEFOLD_PULSE_MEMBER)
#undef TONEFOLD_PULSE_MEMBER

    bool loaded = false;

    // The first caller loads the library; callers arriving meanwhile wait in call_once, so none
    // sees half-filled pointers. A failed load is not tried again, because load returns normally
    // and the flag counts as used.
    static const PulseLibrary& get()
    {
        static PulseLibrary library;
        static std::once_flag once;
        std::call_once (once, [] { library.load(); });
        return library;
    }

private:
    void load()
    {
        // Never unloaded: the library's threads may outlive any one endpoint.
        auto* handle = dlopen ("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            logLine ("Desktop capture: libpulse.so.0 could not be loaded");
            return;
        }

        // One missing symbol makes the whole library count as not loaded. Callers therefore test
        // loaded once and need no null check for each function.
        auto complete = true;

#define TONEFOLD_PULSE_RESOLVE(name)                                        \
    name = reinterpret_cast<decltype (&::name)> (dlsym (handle, #name));    \
    complete = complete && name != nullptr;
        TONEFOLD_PULSE_FUNCTIONS (TONEFOLD_PULSE_RESOLVE)
#undef TONEFOLD_PULSE_RESOLVE

        loaded = complete;

        if (! complete)
            logLine ("Desktop capture: libpulse.so.0 lacks functions this program needs");
    }
};

const PulseLibrary& pulse()
{
    return PulseLibrary::get();
}

// Wakes the thread blocked in pa_threaded_mainloop_wait. It runs on the loop's thread, and the 0
// means that it does not wait for the woken thread to take note, which then looks at the state
// itself.
void signalLoop (void* userdata)
{
    pulse().pa_threaded_mainloop_signal (static_cast<pa_threaded_mainloop*> (userdata), 0);
}

void onContextState (pa_context*, void* userdata) { signalLoop (userdata); }
void onStreamState (pa_stream*, void* userdata) { signalLoop (userdata); }

/** What the server and sink queries bring back, filled on the main loop's thread. */
struct Query
{
    // A callback gets a single user pointer, so the loop to signal travels with the results.
    pa_threaded_mainloop* loop = nullptr;
    std::string defaultSink;
    bool haveSink = false;
    pa_sample_spec sinkFormat {};
    pa_channel_map sinkMap {};
};

// The info is valid during the callback alone, so the name is copied. A failed query passes null
// and leaves defaultSink empty, which open reports as notFound.
void onServerInfo (pa_context*, const pa_server_info* info, void* userdata)
{
    auto& query = *static_cast<Query*> (userdata);

    if (info != nullptr && info->default_sink_name != nullptr)
        query.defaultSink = info->default_sink_name;

    signalLoop (query.loop);
}

// PulseAudio calls this with eol 0 for a sink found, then once more with a non-zero eol at the end
// or on an error. Signalling waits for that last call, since the operation is not finished before
// it.
void onSinkInfo (pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto& query = *static_cast<Query*> (userdata);

    if (eol == 0 && info != nullptr)
    {
        query.haveSink = true;
        query.sinkFormat = info->sample_spec;
        query.sinkMap = info->channel_map;
    }

    if (eol != 0)
        signalLoop (query.loop);
}

/** The sink's own channels, front left and front right first: a stream without a map would get the
    server's default order for its channel count, in which channel 1 need not be the right one (on
    a 5.1 sink it is front-left-of-centre, a copy of the left). A sink without both keeps its order. */
pa_channel_map leftAndRightFirst (const pa_channel_map& sink)
{
    pa_channel_map map = sink;
    int left = -1, right = -1;

    // The first match of each side wins; a second front left or right is treated as an ordinary
    // channel and kept among the rest.
    for (int i = 0; i < (int) sink.channels; ++i)
    {
        if (sink.map[i] == PA_CHANNEL_POSITION_FRONT_LEFT && left < 0)
            left = i;
        else if (sink.map[i] == PA_CHANNEL_POSITION_FRONT_RIGHT && right < 0)
            right = i;
    }

    if (left < 0 || right < 0)
        return map;

    // With a sink ordered centre, left, right, left is 1 and right is 2: slots 0 and 1 become left
    // and right, and centre goes to slot 2. The others keep their relative order, and the channel
    // count stays that of the sink.
    map.map[0] = PA_CHANNEL_POSITION_FRONT_LEFT;
    map.map[1] = PA_CHANNEL_POSITION_FRONT_RIGHT;
    auto next = 2;

    for (int i = 0; i < (int) sink.channels; ++i)
        if (i != left && i != right)
            map.map[next++] = sink.map[i];

    return map;
}

/** Waits (with the loop locked) until the operation has finished; false when it never started. */
bool waitFor (pa_threaded_mainloop* loop, pa_operation* operation)
{
    // True means finished or cancelled, not successful: a lost connection also ends the operation.
    // Callers must look at what the query brought back.
    if (operation == nullptr)
        return false;

    // The wait gives up the loop lock while it sleeps and takes it again before returning; without
    // that the callback could not run. The state is tested again after each wake-up, because state
    // callbacks signal the same loop.
    while (pulse().pa_operation_get_state (operation) == PA_OPERATION_RUNNING)
        pulse().pa_threaded_mainloop_wait (loop);

    pulse().pa_operation_unref (operation);
    return true;
}
} // namespace

PulseLoopbackEndpoint::~PulseLoopbackEndpoint()
{
    close();
}

// The first call may load the library, so it can take longer than later ones.
bool PulseLoopbackEndpoint::isLibraryAvailable()
{
    return pulse().loaded;
}

// A null what marks an outcome that is returned without a log line, such as no running server. The
// error text is read from the context, so open calls this before close releases it.
LoopbackOpenResult PulseLoopbackEndpoint::fail (LoopbackOpenStep step, std::uint32_t code, const char* what)
{
    if (what != nullptr)
    {
        const auto error = context != nullptr ? pulse().pa_context_errno (context) : 0;
        logLine (juce::String ("Desktop capture: PulseAudio ") + what + ": " + pulse().pa_strerror (error));
    }

    LoopbackOpenResult result;
    result.failedStep = step;
    result.code = code;
    return result;
}

LoopbackOpenResult PulseLoopbackEndpoint::open()
{
    // Makes open usable again on an endpoint that is already open, releasing the earlier loop,
    // context and stream first.
    close();

    const auto& pa = pulse();

    if (! pa.loaded)
        return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::serviceNotRunning, nullptr);

    loop = pa.pa_threaded_mainloop_new();

    if (loop == nullptr)
        return fail (LoopbackOpenStep::createEnumerator, LoopbackCodes::failed, "main loop");

    if (pa.pa_threaded_mainloop_start (loop) < 0)
    {
        // The loop's thread never started, so the loop is freed directly and the pointer cleared;
        // close would otherwise lock and stop it.
        pa.pa_threaded_mainloop_free (loop);
        loop = nullptr;
        return fail (LoopbackOpenStep::createEnumerator, LoopbackCodes::failed, "main loop");
    }

    pa.pa_threaded_mainloop_lock (loop);

    // The steps run inside a lambda so that every early return passes the one unlock below.
    const auto result = [&]() -> LoopbackOpenResult
    {
        context = pa.pa_context_new (pa.pa_threaded_mainloop_get_api (loop), "Tonefold");

        if (context == nullptr)
            return fail (LoopbackOpenStep::createEnumerator, LoopbackCodes::failed, "context");

        pa.pa_context_set_state_callback (context, onContextState, loop);

        // No autospawn: without a running server nothing plays through one, so there is nothing to hear.
        if (pa.pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::serviceNotRunning, nullptr);

        // The state is read before waiting, and the lock is held in between, so a change cannot
        // slip past unnoticed. A failed or terminated context is no longer good and ends the loop.
        for (;;)
        {
            const auto state = pa.pa_context_get_state (context);

            if (state == PA_CONTEXT_READY)
                break;

            if (! PA_CONTEXT_IS_GOOD (state))
                return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::serviceNotRunning, nullptr);

            pa.pa_threaded_mainloop_wait (loop);
        }

        // The query can live on the stack because waitFor does not return while its operation
        // could still call back.
        Query query;
        query.loop = loop;

        if (! waitFor (loop, pa.pa_context_get_server_info (context, onServerInfo, &query)))
            return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::failed, "server information");

        if (query.defaultSink.empty())
            return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::notFound, nullptr);

        if (! waitFor (loop, pa.pa_context_get_sink_info_by_name (context, query.defaultSink.c_str(), onSinkInfo, &query)))
            return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::failed, "sink information");

        if (! query.haveSink || query.sinkFormat.channels == 0 || query.sinkFormat.rate == 0)
            return fail (LoopbackOpenStep::defaultDevice, LoopbackCodes::notFound, nullptr);

        // Rate and channel count follow the sink, while the samples are requested as floats
        // whatever the sink's own format is.
        pa_sample_spec recordFormat {};
        recordFormat.format = PA_SAMPLE_FLOAT32LE;
        recordFormat.rate = query.sinkFormat.rate;
        recordFormat.channels = query.sinkFormat.channels;

        // A sink whose map does not fit its channel count (never seen) records in the server's order.
        const auto map = leftAndRightFirst (query.sinkMap);
        const auto mapFits = query.sinkMap.channels == recordFormat.channels;
        stream = pa.pa_stream_new (context, "Desktop audio", &recordFormat, mapFits ? &map : nullptr);

        if (stream == nullptr)
            return fail (LoopbackOpenStep::initialise, LoopbackCodes::failed, "record stream");

        pa.pa_stream_set_state_callback (stream, onStreamState, loop);

        frameBytes = (int) (sizeof (float) * recordFormat.channels);

        // About 10 ms fragments, so that the capture thread's 5 ms polls find small packets.
        pa_buffer_attr attributes {};
        // The value -1 leaves a setting to the server; fragsize is the one chosen here.
        attributes.maxlength = (std::uint32_t) -1;
        attributes.tlength = (std::uint32_t) -1;
        attributes.prebuf = (std::uint32_t) -1;
        attributes.minreq = (std::uint32_t) -1;
        // At 48000 Hz in stereo a frame is 8 bytes and 480 frames make 10 ms, which gives 3840
        // bytes.
        attributes.fragsize = (std::uint32_t) (frameBytes * (int) (recordFormat.rate / 100));

        // The server resolves this special name to the monitor source of its default sink.
        if (pa.pa_stream_connect_record (stream, "@DEFAULT_MONITOR@", &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            return fail (LoopbackOpenStep::initialise, LoopbackCodes::failed, "record stream");

        for (;;)
        {
            const auto state = pa.pa_stream_get_state (stream);

            if (state == PA_STREAM_READY)
                break;

            if (! PA_STREAM_IS_GOOD (state))
                return fail (LoopbackOpenStep::start, LoopbackCodes::failed, "record stream");

            pa.pa_threaded_mainloop_wait (loop);
        }

        LoopbackOpenResult opened;
        opened.opened = true;
        opened.format.sampleRate = (double) recordFormat.rate;
        opened.format.channels = (int) recordFormat.channels;
        opened.format.bitsPerSample = 32;
        opened.format.isFloat = true;
        return opened;
    }();

    pa.pa_threaded_mainloop_unlock (loop);

    // Runs after the unlock, because close stops the loop's thread, which must not be done while
    // holding the lock. A failed open thus leaves nothing behind.
    if (! result.opened)
        close();

    return result;
}

// Call with the loop lock held. Both states count, since a stream cannot deliver once its context
// is lost.
bool PulseLoopbackEndpoint::streamIsReady() const
{
    return context != nullptr && stream != nullptr
        && pulse().pa_context_get_state (context) == PA_CONTEXT_READY
        && pulse().pa_stream_get_state (stream) == PA_STREAM_READY;
}

std::uint32_t PulseLoopbackEndpoint::nextPacketSize (int& frames)
{
    frames = 0;

    if (loop == nullptr)
        return LoopbackCodes::deviceInvalidated;

    // Asking again before releaseBuffer reports the same packet, even if the stream has failed
    // since, so a fragment already copied can still be read.
    if (holding)
    {
        frames = heldFrames;
        return LoopbackCodes::ok;
    }

    const auto& pa = pulse();
    pa.pa_threaded_mainloop_lock (loop);
    auto code = LoopbackCodes::ok;

    if (! streamIsReady())
    {
        code = LoopbackCodes::deviceInvalidated;
    }
    else
    {
        const void* data = nullptr;
        size_t bytes = 0;

        if (pa.pa_stream_peek (stream, &data, &bytes) < 0)
        {
            code = LoopbackCodes::deviceInvalidated;
        }
        else if (bytes > 0)
        {
            // With ok and 0 frames there is nothing to read yet. Less than one whole frame cannot
            // be delivered, so it is dropped at once; otherwise the next peek would return it
            // again.
            const auto fragmentFrames = (int) (bytes / (size_t) frameBytes);

            if (fragmentFrames == 0)
            {
                pa.pa_stream_drop (stream);
            }
            else
            {
                // A hole in the stream (data null) is delivered as silence of its length.
                heldSilent = data == nullptr;

                if (! heldSilent)
                {
                    // The copy lets getBuffer hand out the data without the lock. The fragment
                    // itself stays at the head of the stream until releaseBuffer drops it.
                    held.resize ((size_t) fragmentFrames * (size_t) frameBytes);
                    std::memcpy (held.data(), data, held.size());
                }

                heldFrames = fragmentFrames;
                holding = true;
                frames = fragmentFrames;
            }
        }
    }

    pa.pa_threaded_mainloop_unlock (loop);
    return code;
}

std::uint32_t PulseLoopbackEndpoint::getBuffer (LoopbackPacket& packet)
{
    packet = {};

    if (! holding)
        return LoopbackCodes::failed;

    // The pointer refers to the held copy, so the reader must be done with it before the next
    // fragment is fetched. A silent packet has no data, just a length.
    packet.data = heldSilent ? nullptr : held.data();
    packet.frames = heldFrames;
    packet.silent = heldSilent;
    return LoopbackCodes::ok;
}

// The frame count passed in is ignored: the held fragment is released as a whole.
std::uint32_t PulseLoopbackEndpoint::releaseBuffer (int)
{
    if (! holding || loop == nullptr)
        return LoopbackCodes::failed;

    // Cleared before the stream is checked, so a packet is given up even when the device is lost
    // and the next nextPacketSize reports the loss.
    holding = false;
    heldFrames = 0;

    const auto& pa = pulse();
    pa.pa_threaded_mainloop_lock (loop);
    const auto ready = streamIsReady();

    if (ready)
        pa.pa_stream_drop (stream);

    pa.pa_threaded_mainloop_unlock (loop);
    return ready ? LoopbackCodes::ok : LoopbackCodes::deviceInvalidated;
}

void PulseLoopbackEndpoint::close()
{
    holding = false;
    heldFrames = 0;

    // No loop means no stream or context either, so closing twice, or without an open, does
    // nothing more.
    if (loop == nullptr)
        return;

    const auto& pa = pulse();
    pa.pa_threaded_mainloop_lock (loop);

    if (stream != nullptr)
    {
        // The stream goes before the context it belongs to. Callbacks are removed first, so that
        // disconnecting does not signal the loop.
        pa.pa_stream_set_state_callback (stream, nullptr, nullptr);
        pa.pa_stream_disconnect (stream);
        pa.pa_stream_unref (stream);
        stream = nullptr;
    }

    if (context != nullptr)
    {
        pa.pa_context_set_state_callback (context, nullptr, nullptr);
        pa.pa_context_disconnect (context);
        pa.pa_context_unref (context);
        context = nullptr;
    }

    // Stopping waits for the loop's thread to end, and that thread may need the lock, so it is
    // released first. Freeing comes last, once the thread no longer runs.
    pa.pa_threaded_mainloop_unlock (loop);
    pa.pa_threaded_mainloop_stop (loop);
    pa.pa_threaded_mainloop_free (loop);
    loop = nullptr;
    frameBytes = 0;
}

} // namespace platform
