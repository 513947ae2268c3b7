#pragma once

#include "engine/SourceBus.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

/** Opens an audio input device of the user's choice on a device manager of its own, apart from
    the device that plays the program's output, and writes what it captures into the source
    bus's input slot. The audio callback runs on that device's own thread and is the slot's only
    writer; open and close run on the message thread. */
class InputMeterTap final : public juce::AudioIODeviceCallback
{
public:
    static constexpr int slot = SourceBus::inputSlot;

    /** The bus must outlive the tap. Without a device manager a plain juce::AudioDeviceManager is
        used (tests hand in one whose device types are fakes). */
    explicit InputMeterTap (SourceBus& bus, std::unique_ptr<juce::AudioDeviceManager> deviceManager = nullptr);
    ~InputMeterTap() override;

    /** Opens the named input device, or the system default input when the name is empty. Opening
        the device that is already open does nothing. On failure the reason is in getLastError. */
    bool open (const juce::String& name);

    /** Stops capturing and releases the device. Harmless when closed. */
    void close();

    /** True for an empty name (the default input), else when some device type lists the name. */
    bool isDeviceAvailable (const juce::String& name);

    bool isOpen() const noexcept                    { return opened.load (std::memory_order_acquire); }
    juce::String getLastError() const               { return lastError; }
    juce::String getOpenedName() const              { return openedName; }
    double getSampleRate() const noexcept           { return sampleRate.load (std::memory_order_relaxed); }
    int getInputLatency() const noexcept            { return inputLatency.load (std::memory_order_relaxed); }

    /** With mono on (the default) only the first input channel is delivered, to both sides. */
    void setMono (bool shouldBeMono) noexcept       { mono.store (shouldBeMono, std::memory_order_relaxed); }
    bool isMono() const noexcept                    { return mono.load (std::memory_order_relaxed); }

    juce::AudioDeviceManager& getDeviceManager() noexcept  { return *deviceManager; }

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    static constexpr const char* noDeviceError = "the device opened but reported no audio device";

private:
    juce::String openNamedDevice (const juce::String& name);

    SourceBus& sourceBus;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    juce::String lastError;
    juce::AudioDeviceManager* attached = nullptr;
    juce::String openedName;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> inputLatency { 0 };
    std::atomic<bool> opened { false };
    std::atomic<bool> mono { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMeterTap)
};
