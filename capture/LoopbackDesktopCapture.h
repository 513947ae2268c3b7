#pragma once

#include "capture/DesktopAudioCapture.h"
#include "platform/LoopbackEndpoint.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

/** Desktop audio from the system's loopback endpoint, read on a capture thread of its own that
    converts every packet to two float channels. Survives the loss of the endpoint by reopening
    it up to ten times, 200 ms apart. */
class LoopbackDesktopCapture final : public DesktopAudioCapture
{
public:
    enum class SampleType
    {
        float32,
        int16,
        int24,
        int32,
        none
    };

    explicit LoopbackDesktopCapture (std::unique_ptr<platform::LoopbackEndpoint> endpointToUse);
    ~LoopbackDesktopCapture() override;

    bool start (DataCallback onData, FormatCallback onFormat, ErrorCallback onError) override;
    void stop() override;
    bool isRunning() const override { return running.load(); }

    /** "0x" and the code in lower-case hex without leading zeros. */
    static juce::String hresultHex (std::uint32_t code);

    /** One little-endian sample at the given address. */
    static float sampleToFloat (const std::uint8_t* sample, SampleType type) noexcept;

    static constexpr int maxReopenAttempts = 10;
    static constexpr int reopenDelayMs = 200;

private:
    struct OpenFormat
    {
        double sampleRate = 0.0;
        int channels = 0;
        SampleType sampleType = SampleType::none;
        int bytesPerSample = 0;
    };

    void run();
    bool openEndpoint (OpenFormat& format, juce::String& error);
    void closeEndpoint (OpenFormat& format);
    bool reopenAfterLoss (std::uint32_t code, int& failedAttempts, OpenFormat& format, bool& isOpen);
    void deliverPacket (const platform::LoopbackPacket& packet, const OpenFormat& format);
    void reportError (const juce::String& message);

    std::unique_ptr<platform::LoopbackEndpoint> endpoint;
    std::atomic<bool> running { false }, stopRequested { false };
    std::thread captureThread;
    DataCallback onData;
    FormatCallback onFormat;
    ErrorCallback onError;
    std::vector<float> left, right;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackDesktopCapture)
};
