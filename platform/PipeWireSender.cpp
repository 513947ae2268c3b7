#include "platform/PipeWireSender.h"

#include "log/Log.h"
#include "platform/PipeWireLibrary.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
constexpr int bytesPerPixel = 4;

// Buffers the stream offers its receivers: enough for a receiver that holds one while the next is
// filled, few enough that a slow receiver makes frames drop instead of piling up.
constexpr int defaultBuffers = 4, minBuffers = 2, maxBuffers = 8;

// How long a link may keep the old size after a new one was offered before the node is remade.
constexpr juce::uint32 renegotiationTimeoutMs = 1500;

std::int64_t monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

//==============================================================================
/** The loop thread's side of a sender: the stream, and the picture the sender left for it. */
class PipeWireSender::Stream final : public PipeWireConnection::Client
{
public:
    Stream (juce::String nodeName, double rate)
        : library (PipeWireLibrary::get()), name (std::move (nodeName)), maxRate (juce::jlimit (1, 1000, juce::roundToInt (rate)))
    {
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = onStateChanged;
        events.param_changed = onParamChanged;
        events.process = onProcess;
    }

    ~Stream() override { jassert (stream == nullptr); }

    /** The sender's thread: leaves the picture for the loop thread; a picture it has not taken yet
        is replaced. */
    void put (const CpuTexture& texture)
    {
        back.width = texture.width;
        back.height = texture.height;
        back.pixels.resize (texture.pixels.size());
        std::memcpy (back.pixels.data(), texture.pixels.data(), texture.pixels.size());

        {
            const std::lock_guard<std::mutex> sl (mailboxLock);
            std::swap (back, pending);

            if (std::exchange (fresh, true))
                ++dropped;
        }

        latestSize = ((juce::uint64) (juce::uint32) texture.width << 32) | (juce::uint32) texture.height;
    }

    void finish() { finished = true; }

    bool service (PipeWireConnection& connection, pw_core* core) override
    {
        if (finished)
        {
            destroyStream();
            connection.streamGone (name);
            return false;
        }

        const auto size = latestSize.load();
        const auto width = (int) (size >> 32);
        const auto height = (int) (size & 0xffffffffu);

        if (core == nullptr || width <= 0 || height <= 0)
            return true;

        if (stream == nullptr)
        {
            create (core, width, height);
            return true;
        }

        // Receivers are offered the new size; frames wait until they have taken it.
        if (width != formatWidth || height != formatHeight)
        {
            announceFormat (width, height);
            return true;
        }

        // A receiver that holds on to the old size keeps the link from agreeing on the new one:
        // after a while the node is made again, in the new size.
        if (buffersTooSmall || (negotiatedWidth > 0 && (negotiatedWidth != formatWidth || negotiatedHeight != formatHeight)))
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (stuckSinceMs == 0)
                stuckSinceMs = juce::jmax (1u, now);
            else if (now - stuckSinceMs > renegotiationTimeoutMs)
                remake (core, width, height);

            return true;
        }

        stuckSinceMs = 0;

        // A frame queued on a stream that drives its graph starts a cycle of the graph; one that
        // does not drive waits for the graph to come for it.
        if (width == negotiatedWidth && height == negotiatedHeight)
            fill();

        return true;
    }

    void connectionLost() override
    {
        destroyStream();
    }

    std::atomic<juce::uint32> nodeId { SPA_ID_INVALID };
    std::atomic<juce::uint64> queued { 0 }, dropped { 0 };

private:
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<juce::uint8> pixels;
    };

    const spa_pod* buildFormat (spa_pod_builder& builder, int width, int height) const
    {
        auto size = spa_rectangle { (std::uint32_t) width, (std::uint32_t) height };
        auto variable = spa_fraction { 0, 1 };
        auto rate = spa_fraction { (std::uint32_t) maxRate, 1 };
        auto slowest = spa_fraction { 1, 1 };

        // The frames come as the window paints them: a variable rate up to the rate asked for.
        return static_cast<const spa_pod*> (spa_pod_builder_add_object (
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
            SPA_FORMAT_mediaType, SPA_POD_Id (SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id (SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format, SPA_POD_Id (SPA_VIDEO_FORMAT_BGRA),
            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle (&size),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction (&variable),
            SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_CHOICE_RANGE_Fraction (&rate, &slowest, &rate)));
    }

    /** What the stream's buffers must hold for a picture of this size, and the header each carries. */
    static void buildBufferParams (spa_pod_builder& builder, int width, int height, const spa_pod** params)
    {
        const auto stride = width * bytesPerPixel;

        params[0] = static_cast<const spa_pod*> (spa_pod_builder_add_object (
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
            SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int (defaultBuffers, minBuffers, maxBuffers),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int (1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int (stride * height),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int (stride),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int ((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        params[1] = static_cast<const spa_pod*> (spa_pod_builder_add_object (
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
            SPA_PARAM_META_type, SPA_POD_Id (SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int ((int) sizeof (spa_meta_header))));
    }

    /** The format offered to receivers in this size, with the buffers and header that go with it
        (three params). */
    void offerFormat (spa_pod_builder& builder, int width, int height, const spa_pod** params)
    {
        params[0] = buildFormat (builder, width, height);
        buildBufferParams (builder, width, height, params + 1);
        formatWidth = width;
        formatHeight = height;
    }

    void create (pw_core* core, int width, int height)
    {
        auto* properties = library.pw_properties_new (nullptr, nullptr);
        library.pw_properties_set (properties, PW_KEY_MEDIA_CLASS, "Video/Source");
        library.pw_properties_set (properties, PW_KEY_MEDIA_TYPE, "Video");
        library.pw_properties_set (properties, PW_KEY_NODE_NAME, name.toRawUTF8());
        library.pw_properties_set (properties, PW_KEY_NODE_DESCRIPTION, name.toRawUTF8());

        stream = library.pw_stream_new (core, name.toRawUTF8(), properties);

        if (stream == nullptr)
        {
            logLine ("PipeWire: could not make the stream \"" + name + "\".");
            return;
        }

        library.pw_stream_add_listener (stream, &listener, &events, this);

        // The buffers' size goes with the format from the start, so that a link never gets
        // buffers of another size than its format.
        std::uint8_t space[2048];
        auto builder = spa_pod_builder { space, sizeof (space), 0, {}, {} };
        const spa_pod* params[3] {};
        offerFormat (builder, width, height, params);

        const auto flags = (pw_stream_flags) (PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS);

        if (library.pw_stream_connect (stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 3) < 0)
        {
            logLine ("PipeWire: could not connect the stream \"" + name + "\".");
            destroyStream();
        }
    }

    void remake (pw_core* core, int width, int height)
    {
        stuckSinceMs = 0;
        buffersTooSmall = false;
        destroyStream();
        create (core, width, height);
    }

    void announceFormat (int width, int height)
    {
        std::uint8_t space[2048];
        auto builder = spa_pod_builder { space, sizeof (space), 0, {}, {} };
        const spa_pod* params[3] {};
        offerFormat (builder, width, height, params);
        library.pw_stream_update_params (stream, params, 3);
    }

    void destroyStream()
    {
        if (stream == nullptr)
            return;

        spa_hook_remove (&listener);
        library.pw_stream_destroy (stream);
        stream = nullptr;
        formatWidth = formatHeight = negotiatedWidth = negotiatedHeight = 0;
        stuckSinceMs = 0;
        buffersTooSmall = false;
        nodeId = SPA_ID_INVALID;
    }

    /** The graph asks for a frame: the newest picture, when there is one of the agreed size and a
        free buffer. */
    void fill()
    {
        {
            const std::lock_guard<std::mutex> sl (mailboxLock);

            if (! fresh)
                return;

            std::swap (front, pending);
            fresh = false;
        }

        if (front.width != negotiatedWidth || front.height != negotiatedHeight)
        {
            ++dropped;
            return;
        }

        auto* buffer = library.pw_stream_dequeue_buffer (stream);

        if (buffer == nullptr)
        {
            ++dropped;
            return;
        }

        auto& data = buffer->buffer->datas[0];
        const auto stride = front.width * bytesPerPixel;
        const auto bytes = (std::uint32_t) front.pixels.size();

        if (data.data != nullptr && data.maxsize >= bytes)
        {
            buffersTooSmall = false;
            std::memcpy (data.data, front.pixels.data(), bytes);
            data.chunk->offset = 0;
            data.chunk->size = bytes;
            data.chunk->stride = stride;

            if (auto* header = static_cast<spa_meta_header*> (
                    spa_buffer_find_meta_data (buffer->buffer, SPA_META_Header, sizeof (spa_meta_header))))
            {
                header->flags = 0;
                header->offset = 0;
                header->pts = monotonicNanoseconds();
                header->dts_offset = 0;
                header->seq = sequence++;
            }

            ++queued;
        }
        else
        {
            // A buffer of the size before a renegotiation: handed back empty. Should the link keep
            // such buffers, the node is made again (see service).
            data.chunk->size = 0;
            ++dropped;
            buffersTooSmall = true;
        }

        library.pw_stream_queue_buffer (stream, buffer);
    }

    static void onStateChanged (void* self, pw_stream_state, pw_stream_state state, const char* error)
    {
        auto& s = *static_cast<Stream*> (self);

        if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING)
            s.nodeId = s.library.pw_stream_get_node_id (s.stream);
        else if (state == PW_STREAM_STATE_ERROR)
            logLine ("PipeWire: the stream \"" + s.name + "\" failed: " + juce::String::fromUTF8 (error != nullptr ? error : ""));
    }

    static void onParamChanged (void* self, std::uint32_t id, const spa_pod* param)
    {
        auto& s = *static_cast<Stream*> (self);

        if (id != SPA_PARAM_Format)
            return;

        spa_video_info_raw info {};

        if (param == nullptr || spa_format_video_raw_parse (param, &info) < 0)
        {
            s.negotiatedWidth = s.negotiatedHeight = 0;
            return;
        }

        s.negotiatedWidth = (int) info.size.width;
        s.negotiatedHeight = (int) info.size.height;

        std::uint8_t space[1024];
        auto builder = spa_pod_builder { space, sizeof (space), 0, {}, {} };
        const spa_pod* params[2] {};
        buildBufferParams (builder, s.negotiatedWidth, s.negotiatedHeight, params);
        s.library.pw_stream_update_params (s.stream, params, 2);
    }

    static void onProcess (void* self)
    {
        static_cast<Stream*> (self)->fill();
    }

    const PipeWireLibrary& library;
    const juce::String name;
    const int maxRate;

    // The sender's thread.
    Picture back;

    std::mutex mailboxLock; // guards pending and fresh
    Picture pending;
    bool fresh = false;

    std::atomic<juce::uint64> latestSize { 0 }; // width << 32 | height of the newest picture
    std::atomic<bool> finished { false };

    // The loop thread.
    Picture front;
    pw_stream* stream = nullptr;
    spa_hook listener {};
    pw_stream_events events {};
    int formatWidth = 0, formatHeight = 0;         // offered to receivers
    int negotiatedWidth = 0, negotiatedHeight = 0; // agreed with them
    std::uint64_t sequence = 0;
    juce::uint32 stuckSinceMs = 0; // when the agreed size first lagged behind the offered one
    bool buffersTooSmall = false;  // the last buffer could not hold the picture
};

//==============================================================================
PipeWireSender::PipeWireSender (std::function<std::shared_ptr<PipeWireConnection>()> connectionToUse)
    : connectionOf (std::move (connectionToUse))
{
}

PipeWireSender::~PipeWireSender()
{
    release();
}

bool PipeWireSender::openDevice (CpuTextureDevice*)
{
    deviceOpen = true;
    return true;
}

juce::String PipeWireSender::setName (const juce::String& name)
{
    // One name at a time.
    release();

    if (connection == nullptr && connectionOf != nullptr)
        connection = connectionOf();

    if (connection == nullptr)
        return {};

    nameInUse = connection->reserveName (name);

    if (nameInUse.isEmpty())
        return {};

    stream = std::make_shared<Stream> (nameInUse, framesPerSecond);
    connection->attach (stream);
    return nameInUse;
}

void PipeWireSender::setFrameRate (double rate)
{
    if (rate > 0.0)
        framesPerSecond = rate;
}

bool PipeWireSender::send (const CpuTexture* texture)
{
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0 || stream == nullptr
        || texture->pixels.size() < (size_t) texture->width * (size_t) texture->height * bytesPerPixel)
        return false;

    stream->put (*texture);
    connection->wake();
    return true;
}

void PipeWireSender::release()
{
    if (stream == nullptr)
        return;

    connection->releaseName (nameInUse);
    stream->finish();
    connection->wake();
    stream.reset();
    nameInUse.clear();
}

bool PipeWireSender::hasReceivers() const
{
    return stream != nullptr && connection->hasLinkFrom (stream->nodeId.load());
}

juce::uint64 PipeWireSender::getFramesQueued() const
{
    return stream != nullptr ? stream->queued.load() : 0;
}

juce::uint64 PipeWireSender::getFramesDropped() const
{
    return stream != nullptr ? stream->dropped.load() : 0;
}
