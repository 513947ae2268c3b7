/*
 * Reads the system's loopback audio on a capture thread and hands it on as two float channels.
 * start launches run, which opens the endpoint, announces the format and then polls for packets
 * that deliverPacket converts. When polling fails, reopenAfterLoss closes and reopens the endpoint
 * and announces the format again. The endpoint, the open format and the sample buffers are used by
 * the capture thread while it runs; the atomics running and stopRequested link it to the caller.
 * The callbacks are set before the thread exists and cleared after it is joined.
 */
#include "capture/LoopbackDesktopCapture.h"

#include "log/Log.h"
#include "platform/CrashSignals.h"

#include <cstring>

namespace
{
juce::String openStepText (platform::LoopbackOpenStep step)
{
    using Step = platform::LoopbackOpenStep;

    switch (step)
    {
        case Step::createEnumerator: return "could not create device enumerator";
        case Step::defaultDevice:    return "no default output device";
        case Step::activateClient:   return "could not activate audio client";
        case Step::mixFormat:        return "could not read mix format";
        case Step::initialise:       return "could not initialise loopback capture";
        case Step::captureClient:    return "could not get capture client";
        case Step::start:            return "could not start capture";
    }

    // Reached only by a value outside the enumeration, as each named step returns above.
    return "could not open the endpoint";
}
} // namespace

LoopbackDesktopCapture::LoopbackDesktopCapture (std::unique_ptr<platform::LoopbackEndpoint> endpointToUse)
    : endpoint (std::move (endpointToUse))
{
    jassert (endpoint != nullptr);
}

LoopbackDesktopCapture::~LoopbackDesktopCapture()
{
    // The thread has to be joined before the callbacks are cleared, since it calls them without a
    // lock.
    stop();
    onError = nullptr;
    onFormat = nullptr;
    onData = nullptr;
}

bool LoopbackDesktopCapture::start (DataCallback dataCallback, FormatCallback formatCallback, ErrorCallback errorCallback)
{
    if (running.load())
        return true;

    // A thread that ended on an error stays attached until now.
    if (captureThread.joinable())
        captureThread.join();

    onData = std::move (dataCallback);
    onFormat = std::move (formatCallback);
    onError = std::move (errorCallback);
    stopRequested = false;
    // This is set before the thread exists: a quick open failure makes run() set it to false, and
    // setting it afterwards would show a dead capture as running.
    running = true;
    captureThread = std::thread ([this] { run(); });
    return true;
}

// Must not be called from one of the callbacks: they run on the capture thread, which would then
// try to join itself.
void LoopbackDesktopCapture::stop()
{
    stopRequested = true;

    if (captureThread.joinable())
        captureThread.join();

    running = false;
}

juce::String LoopbackDesktopCapture::hresultHex (std::uint32_t code)
{
    // Widening from unsigned keeps a code with its top bit set positive: 0x88890004 gives
    // "0x88890004", without sign digits in front.
    return "0x" + juce::String::toHexString ((juce::int64) code);
}

// Integer samples are scaled by their negative full scale, so the result runs from -1.0 to just
// under 1.0; float samples pass through unclamped.
float LoopbackDesktopCapture::sampleToFloat (const std::uint8_t* s, SampleType type) noexcept
{
    switch (type)
    {
        case SampleType::float32:
        {
            // Copying the bytes avoids reading a float through an address that may not be aligned
            // for one.
            float value;
            std::memcpy (&value, s, sizeof (value));
            return value;
        }

        case SampleType::int16:
        {
            const auto value = (std::int16_t) (std::uint16_t) (s[0] | (s[1] << 8));
            return (float) value * (1.0f / 32768.0f);
        }

        case SampleType::int24:
        {
            auto value = (std::int32_t) ((std::uint32_t) s[0] | ((std::uint32_t) s[1] << 8) | ((std::uint32_t) s[2] << 16));

            // The sign bit of a 24-bit sample is bit 23, so it has to be extended by hand. Bytes
            // 00 00 80 make 8388608; less 16777216 that is -8388608, which scales to -1.0.
            if ((value & 0x800000) != 0)
                value -= 0x1000000;

            return (float) value * (1.0f / 8388608.0f);
        }

        case SampleType::int32:
        {
            const auto bits = (std::uint32_t) s[0] | ((std::uint32_t) s[1] << 8)
                            | ((std::uint32_t) s[2] << 16) | ((std::uint32_t) s[3] << 24);
            // The scaling is done in double because a float cannot hold all 32 bits; rounding then
            // happens once, at the end.
            return (float) ((double) (std::int32_t) bits * (1.0 / 2147483648.0));
        }

        case SampleType::none:
            break;
    }

    return 0.0f;
}

// On false, error is filled, the endpoint is closed and format is back at its defaults. The old
// endpoint is closed first even on the first open, so close() has to cope with an endpoint that is
// not open.
bool LoopbackDesktopCapture::openEndpoint (OpenFormat& format, juce::String& error)
{
    closeEndpoint (format);
    const auto result = endpoint->open();

    if (! result.opened)
    {
        error = openStepText (result.failedStep) + " (" + hresultHex (result.code) + ").";
        endpoint->close();
        return false;
    }

    const auto& mix = result.format;
    const auto bytes = mix.bitsPerSample / 8;
    auto type = SampleType::none;

    // Float is taken at 32 bits only; a 64-bit float mix ends as "unsupported endpoint format
    // (64-bit float).".
    if (mix.isFloat)
        type = bytes == 4 ? SampleType::float32 : SampleType::none;
    else if (bytes == 2)
        type = SampleType::int16;
    else if (bytes == 3)
        type = SampleType::int24;
    else if (bytes == 4)
        type = SampleType::int32;

    if (type == SampleType::none)
    {
        error = "unsupported endpoint format (" + juce::String (bytes * 8) + "-bit "
              + (mix.isFloat ? "float" : "int") + ").";
        endpoint->close();
        return false;
    }

    if (mix.channels <= 0)
    {
        error = "endpoint reports " + juce::String (mix.channels) + " channels.";
        endpoint->close();
        return false;
    }

    format.sampleRate = mix.sampleRate;
    format.channels = mix.channels;
    format.sampleType = type;
    format.bytesPerSample = bytes;
    return true;
}

void LoopbackDesktopCapture::closeEndpoint (OpenFormat& format)
{
    endpoint->close();
    format = {};
}

// For failures that end the capture thread. A single failed reopen is just logged, so the caller
// does not take it for the end.
void LoopbackDesktopCapture::reportError (const juce::String& message)
{
    logLine ("Desktop capture: " + message);

    if (onError != nullptr)
        onError (message);
}

void LoopbackDesktopCapture::deliverPacket (const platform::LoopbackPacket& packet, const OpenFormat& format)
{
    const auto frames = packet.frames;

    // The buffers grow but never shrink between packets, so their size can exceed the packet;
    // frames is the valid length. The next packet overwrites them, so a receiver must copy what it
    // wants to keep.
    if ((int) left.size() < frames)
    {
        left.resize ((size_t) frames);
        right.resize ((size_t) frames);
    }

    if (packet.silent || packet.data == nullptr)
    {
        std::fill (left.begin(), left.begin() + frames, 0.0f);
        std::fill (right.begin(), right.begin() + frames, 0.0f);
    }
    else
    {
        // With six int24 channels the stride is 18 bytes: frame 2 starts at byte 36, its left
        // sample there and its right at byte 39. Further channels are dropped, and mono is copied
        // to both sides.
        const auto stride = (size_t) (format.bytesPerSample * format.channels);

        for (int i = 0; i < frames; ++i)
        {
            const auto* frame = packet.data + stride * (size_t) i;
            left[(size_t) i] = sampleToFloat (frame, format.sampleType);
            right[(size_t) i] = format.channels >= 2 ? sampleToFloat (frame + format.bytesPerSample, format.sampleType)
                                                     : left[(size_t) i];
        }
    }

    if (onData != nullptr)
    {
        const float* channels[] = { left.data(), right.data() };
        onData (channels, 2, frames, format.sampleRate);
    }
}

// Returns false when the thread should end, either after giving up or because a stop was
// requested. True means carry on, even if this reopen failed; isOpen tells which.
bool LoopbackDesktopCapture::reopenAfterLoss (std::uint32_t code, int& failedAttempts, OpenFormat& format, bool& isOpen)
{
    ++failedAttempts;

    // Attempts 1 to 10 each try a reopen; the eleventh loss in a row gives up.
    if (failedAttempts > maxReopenAttempts)
    {
        reportError ("giving up after " + juce::String (maxReopenAttempts) + " failed reopens (GetNextPacketSize "
                     + hresultHex (code) + ").");
        return false;
    }

    logLine ("Desktop capture: endpoint lost at GetNextPacketSize (" + hresultHex (code)
             + "), reopening (attempt " + juce::String (failedAttempts) + ")");

    // The delay is slept in slices of 20 ms so that stop() does not have to wait for all 200.
    for (int waited = 0; waited < reopenDelayMs; waited += 20)
    {
        if (stopRequested.load())
            return false;

        juce::Thread::sleep (juce::jmin (20, reopenDelayMs - waited));
    }

    juce::String error;
    isOpen = openEndpoint (format, error);

    if (isOpen)
    {
        // The reopened endpoint may have another rate or channel count, so the format goes out
        // before any of its packets.
        if (onFormat != nullptr)
            onFormat (format.sampleRate, format.channels);

        logLine ("Desktop capture: reopened (" + juce::String (format.sampleRate) + " Hz, "
                 + juce::String (format.channels) + " ch)");
    }
    else
    {
        logLine ("Desktop capture: reopen failed -- " + error);
    }

    return true;
}

void LoopbackDesktopCapture::run()
{
    platform::ensureAlternateSignalStack();
    juce::Thread::setCurrentThreadName ("Tonefold Desktop Audio");

    OpenFormat format;
    juce::String error;

    if (! openEndpoint (format, error))
    {
        closeEndpoint (format);
        reportError (error);
        running = false;
        return;
    }

    if (onFormat != nullptr)
        onFormat (format.sampleRate, format.channels);

    logLine ("Desktop capture: started (" + juce::String (format.sampleRate) + " Hz, " + juce::String (format.channels) + " ch)");

    auto isOpen = true;
    auto failedAttempts = 0;
    auto lastLossCode = platform::LoopbackCodes::deviceInvalidated;

    for (;;)
    {
        if (stopRequested.load())
        {
            logLine ("Desktop capture: stopped");
            break;
        }

        // A failed reopen leaves nothing to poll: that pass counts as another loss with the same code.
        auto frames = 0;
        const auto code = isOpen ? endpoint->nextPacketSize (frames) : lastLossCode;

        if (code != platform::LoopbackCodes::ok)
        {
            lastLossCode = code;

            if (! reopenAfterLoss (code, failedAttempts, format, isOpen))
                break;

            continue;
        }

        // Drains what has queued up since the last poll. An error in here just ends the draining;
        // the next poll at the top of the outer loop decides whether the endpoint is lost.
        while (frames != 0 && ! stopRequested.load())
        {
            platform::LoopbackPacket packet;

            if (endpoint->getBuffer (packet) != platform::LoopbackCodes::ok)
                break;

            deliverPacket (packet, format);
            // Only a delivered packet clears the count. An endpoint that reopens but fails again
            // before giving audio still uses up its attempts.
            failedAttempts = 0;
            // Released after the conversion, because packet.data points into the endpoint's buffer
            // until then.
            endpoint->releaseBuffer (packet.frames);

            if (endpoint->nextPacketSize (frames) != platform::LoopbackCodes::ok)
                break;
        }

        juce::Thread::sleep (5);
    }

    left = {};
    right = {};
    closeEndpoint (format);

    // The callbacks may be the last thing that keeps the caller waiting: running turns false only
    // after the error report, as the processor expects.
    running = false;
}
