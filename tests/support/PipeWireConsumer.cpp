/*
 * Connects to the PipeWire daemon as a video receiver and keeps the newest BGRA frame for a test
 * to look at. The constructor builds loop, context, core and stream in that order and leaves the
 * reason for a failure in problem. From then on the loop's thread calls onParamChanged, which
 * stores the agreed size, and onProcess, which needs that size to unpack a buffer. The test's
 * thread reads both results under lock and polls the atomic counter to wait for news.
 */
#include "support/PipeWireConsumer.h"

#include "platform/PipeWireLibrary.h"
#include "support/PollUntil.h"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>

namespace tonefold::test
{
// PipeWire keeps the addresses of both members, so they must outlive the stream. The destructor's
// body destroys the stream before hooks is released.
struct PipeWireConsumer::Hooks
{
    spa_hook listener {};
    pw_stream_events events {};
};

PipeWireConsumer::PipeWireConsumer (const juce::String& targetName, bool keep)
    : hooks (std::make_unique<Hooks>()), keepBuffers (keep)
{
    const auto& pw = PipeWireLibrary::get();

    if (! pw.loaded)
    {
        problem = "libpipewire-0.3 is not installed";
        return;
    }

    hooks->events.version = PW_VERSION_STREAM_EVENTS;
    hooks->events.process = onProcess;
    hooks->events.param_changed = onParamChanged;

    loop = pw.pw_thread_loop_new ("test consumer", nullptr);
    context = pw.pw_context_new (pw.pw_thread_loop_get_loop (loop), nullptr, 0);

    if (context == nullptr || pw.pw_thread_loop_start (loop) < 0)
    {
        problem = "no PipeWire loop";
        return;
    }

    // The loop's thread is already running, so work on the core and the stream needs its lock. The
    // early return below must release it too, or stopping the loop in the destructor would hang.
    pw.pw_thread_loop_lock (loop);
    core = pw.pw_context_connect (context, nullptr, 0);

    if (core == nullptr)
    {
        pw.pw_thread_loop_unlock (loop);
        problem = "no PipeWire daemon answers";
        return;
    }

    auto* properties = pw.pw_properties_new (nullptr, nullptr);
    pw.pw_properties_set (properties, PW_KEY_MEDIA_TYPE, "Video");
    pw.pw_properties_set (properties, PW_KEY_MEDIA_CATEGORY, "Capture");
    pw.pw_properties_set (properties, PW_KEY_MEDIA_ROLE, "Camera");
    pw.pw_properties_set (properties, PW_KEY_TARGET_OBJECT, targetName.toRawUTF8());
    // The stream takes ownership of properties, so they are not freed here.
    stream = pw.pw_stream_new (core, "test consumer", properties);
    pw.pw_stream_add_listener (stream, &hooks->listener, &hooks->events, this);

    // The format is built in place in this array, so params points into it until pw_stream_connect
    // has read it.
    std::uint8_t space[1024];
    auto builder = spa_pod_builder { space, sizeof (space), 0, {}, {} };
    auto defaultSize = spa_rectangle { 320, 240 }, smallest = spa_rectangle { 1, 1 }, largest = spa_rectangle { 16384, 16384 };
    // A rate of 0/1 stands for a variable one, so a source without a fixed rate matches too.
    auto defaultRate = spa_fraction { 30, 1 }, slowest = spa_fraction { 0, 1 }, fastest = spa_fraction { 1000, 1 };
    const spa_pod* params[] { static_cast<const spa_pod*> (spa_pod_builder_add_object (
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
        SPA_FORMAT_mediaType, SPA_POD_Id (SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id (SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format, SPA_POD_Id (SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle (&defaultSize, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction (&defaultRate, &slowest, &fastest))) };

    const auto flags = (pw_stream_flags) (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);

    if (pw.pw_stream_connect (stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0)
        problem = "the consumer's stream did not connect";

    pw.pw_thread_loop_unlock (loop);
}

PipeWireConsumer::~PipeWireConsumer()
{
    const auto& pw = PipeWireLibrary::get();

    if (loop == nullptr)
        return;

    // Once the thread has ended no callback can run, so the rest goes without the lock, in the
    // reverse order of its creation.
    pw.pw_thread_loop_stop (loop);

    if (stream != nullptr)
        pw.pw_stream_destroy (stream);

    if (core != nullptr)
        pw.pw_core_disconnect (core);

    if (context != nullptr)
        pw.pw_context_destroy (context);

    pw.pw_thread_loop_destroy (loop);
}

PipeWireConsumer::Frame PipeWireConsumer::lastFrame() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return last;
}

juce::Point<int> PipeWireConsumer::negotiatedSize() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return size;
}

bool PipeWireConsumer::waitForMoreFrames (int count, int timeoutMs)
{
    // Counts from now: with 5 frames received and a count of 3, it waits for the 8th.
    const auto target = frames.load() + count;
    return pollUntil ([&] { return frames.load() >= target; }, timeoutMs);
}

PipeWireConsumer::Frame PipeWireConsumer::waitForFrameOfSize (int width, int height, int timeoutMs)
{
    Frame frame;

    pollUntil ([&]
    {
        frame = lastFrame();
        return frame.width == width && frame.height == height;
    }, timeoutMs);

    // After a time-out, frame still holds the last one polled, perhaps of another size, so it is
    // checked again.
    return frame.width == width && frame.height == height ? frame : Frame {};
}

void PipeWireConsumer::onParamChanged (void* data, std::uint32_t id, const spa_pod* param)
{
    auto& self = *static_cast<PipeWireConsumer*> (data);
    spa_video_info_raw info {};

    // A null param means the format was withdrawn; size then keeps its last value.
    if (id != SPA_PARAM_Format || param == nullptr || spa_format_video_raw_parse (param, &info) < 0)
        return;

    const std::lock_guard<std::mutex> sl (self.lock);
    self.size = { (int) info.size.width, (int) info.size.height };
}

void PipeWireConsumer::onProcess (void* data)
{
    auto& self = *static_cast<PipeWireConsumer*> (data);
    const auto& pw = PipeWireLibrary::get();
    auto* buffer = pw.pw_stream_dequeue_buffer (self.stream);

    if (buffer == nullptr)
        return;

    const auto& d = buffer->buffer->datas[0];
    // Takes and releases lock by itself; the mutex is not recursive, so this must stay outside the
    // locked block below.
    const auto sizeNow = self.negotiatedSize();

    if (d.data != nullptr && d.chunk->size > 0 && sizeNow.x > 0)
    {
        Frame frame;
        frame.width = sizeNow.x;
        frame.height = sizeNow.y;
        frame.pixels.resize ((size_t) frame.width * (size_t) frame.height * 4);
        const auto stride = d.chunk->stride > 0 ? d.chunk->stride : frame.width * 4;
        const auto* source = static_cast<const juce::uint8*> (d.data) + d.chunk->offset;

        // Copying row by row drops the source's padding. Only rows that lie whole within the chunk
        // are taken: at a stride of 1280, a chunk of 2560 bytes fills two rows and the others stay
        // zero.
        for (int y = 0; y < frame.height && (juce::uint32) ((y + 1) * stride) <= d.chunk->size; ++y)
            std::memcpy (frame.pixels.data() + (size_t) y * (size_t) frame.width * 4, source + (size_t) y * (size_t) stride,
                         (size_t) frame.width * 4);

        {
            const std::lock_guard<std::mutex> sl (self.lock);
            self.last = std::move (frame);
        }

        // Counted after the frame is stored, so whoever sees the new count finds this frame or a
        // later one.
        ++self.frames;
    }

    // A buffer that is not queued again cannot be refilled, so with keepBuffers the source runs
    // out of them.
    if (! self.keepBuffers)
        pw.pw_stream_queue_buffer (self.stream, buffer);
}
} // namespace tonefold::test
