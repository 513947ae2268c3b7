#pragma once

#include <cstdint>
#include <memory>

namespace platform
{
/** Result codes of a loopback endpoint, in the vocabulary of the Windows audio engine's HRESULTs,
    which the desktop capture writes into its log lines. 0 is success. */
namespace LoopbackCodes
{
    constexpr std::uint32_t ok = 0;
    constexpr std::uint32_t failed = 0x80004005u;            // E_FAIL
    constexpr std::uint32_t notFound = 0x80070490u;          // E_NOTFOUND
    constexpr std::uint32_t deviceInvalidated = 0x88890004u; // AUDCLNT_E_DEVICE_INVALIDATED
    constexpr std::uint32_t serviceNotRunning = 0x88890010u; // AUDCLNT_E_SERVICE_NOT_RUNNING
} // namespace LoopbackCodes

/** Where opening an endpoint stopped, in the order the steps run. */
enum class LoopbackOpenStep
{
    createEnumerator,
    defaultDevice,
    activateClient,
    mixFormat,
    initialise,
    captureClient,
    start
};

/** The mix format of an opened endpoint, as the system gives it. */
struct LoopbackFormat
{
    double sampleRate = 0.0;
    int channels = 0;
    int bitsPerSample = 0; // container size
    bool isFloat = false;
};

/** The outcome of opening an endpoint: the format, or the step that failed with its code. */
struct LoopbackOpenResult
{
    bool opened = false;
    LoopbackFormat format;
    LoopbackOpenStep failedStep = LoopbackOpenStep::createEnumerator;
    std::uint32_t code = LoopbackCodes::ok;
};

/** One packet of captured frames, valid until the matching releaseBuffer. */
struct LoopbackPacket
{
    const std::uint8_t* data = nullptr; // interleaved frames in the mix format; null counts as silence
    int frames = 0;
    bool silent = false;
};

/** The system's loopback of what the default output device plays. Used by one thread at a time
    (the capture thread); every call but open on a closed endpoint fails. */
class LoopbackEndpoint
{
public:
    virtual ~LoopbackEndpoint() = default;

    /** Closes whatever was open, then opens the default output's loopback and starts it. */
    virtual LoopbackOpenResult open() = 0;

    /** Frames in the next packet (0 when none is ready); a non-zero code when the endpoint is lost. */
    virtual std::uint32_t nextPacketSize (int& frames) = 0;

    virtual std::uint32_t getBuffer (LoopbackPacket& packet) = 0;
    virtual std::uint32_t releaseBuffer (int frames) = 0;

    /** Stops and drops the stream; safe to call when closed. */
    virtual void close() = 0;
};
} // namespace platform
