#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct spa_pod;

namespace tonefold::test
{
/** A receiving program of its own: a PipeWire client of the daemon that XDG_RUNTIME_DIR names,
    which asks the session manager to link it to the video source of a node name and keeps the
    BGRA frames it gets. */
class PipeWireConsumer final
{
public:
    struct Frame
    {
        int width = 0, height = 0;
        std::vector<juce::uint8> pixels; // B, G, R, A, rows packed

        /** The pixel at (x, y) as 0xAARRGGBB. */
        juce::uint32 pixelAt (int x, int y) const
        {
            const auto* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
            return ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | p[0];
        }
    };

    /** keepBuffers: hands no buffer back, as a receiver that stalls would. */
    explicit PipeWireConsumer (const juce::String& targetName, bool keepBuffers = false);
    ~PipeWireConsumer();

    /** Empty when the consumer connected. */
    juce::String problem;

    int framesReceived() const { return frames.load(); }

    /** The newest frame; an empty one before the first. */
    Frame lastFrame() const;

    /** The size agreed with the source, 0 x 0 before. */
    juce::Point<int> negotiatedSize() const;

    /** Waits until count more frames than now have arrived. */
    bool waitForMoreFrames (int count, int timeoutMs = 30000);

    /** Waits for a frame of a size, with every later one, and returns it; empty on time-out. */
    Frame waitForFrameOfSize (int width, int height, int timeoutMs = 30000);

private:
    static void onProcess (void* data);
    static void onParamChanged (void* data, std::uint32_t id, const spa_pod* param);

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    struct Hooks;
    std::unique_ptr<Hooks> hooks;
    const bool keepBuffers;

    std::atomic<int> frames { 0 };
    mutable std::mutex lock;
    Frame last;
    juce::Point<int> size;

    JUCE_DECLARE_NON_COPYABLE (PipeWireConsumer)
};
} // namespace tonefold::test
