#pragma once

#include "platform/LoopbackEndpoint.h"

#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace platform
{
/** The desktop loopback through PulseAudio (PipeWire's pulse server answers the same): a float32
    record stream on the default sink's monitor, at the sink's rate and channel count. libpulse is
    loaded with dlopen when first opened, so the program and the plug-in load without it; without
    the library or a running server every open fails. The server is never spawned. */
class PulseLoopbackEndpoint final : public LoopbackEndpoint
{
public:
    PulseLoopbackEndpoint() = default;
    ~PulseLoopbackEndpoint() override;

    LoopbackOpenResult open() override;
    std::uint32_t nextPacketSize (int& frames) override;
    std::uint32_t getBuffer (LoopbackPacket& packet) override;
    std::uint32_t releaseBuffer (int frames) override;
    void close() override;

    /** True when libpulse could be loaded on this machine. */
    static bool isLibraryAvailable();

private:
    LoopbackOpenResult fail (LoopbackOpenStep step, std::uint32_t code, const char* what);
    bool streamIsReady() const;

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    int frameBytes = 0;

    // The fragment peeked last, copied so that it stays valid without holding the main loop's lock.
    std::vector<std::uint8_t> held;
    int heldFrames = 0;
    bool holding = false, heldSilent = false;
};
} // namespace platform
