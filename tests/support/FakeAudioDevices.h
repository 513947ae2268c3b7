#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

namespace tonefold::test
{
/** What the fake device types did, shared by a type and the devices it created. */
struct FakeAudioDeviceLog
{
    int devicesCreated = 0;
    int devicesDeleted = 0;
    juce::StringArray opened;   // input device names, in the order they were opened

    /** Called with the device's name when a device is asked to open, before it answers. */
    std::function<void (const juce::String&)> onOpen;
};

/** A device that never runs by itself: a test delivers input blocks with deliver(). */
class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, const juce::String& typeName, std::shared_ptr<FakeAudioDeviceLog> sharedLog,
                     int inputs, double rate, int latency, juce::String errorOnOpen)
        : juce::AudioIODevice (deviceName, typeName),
          log (std::move (sharedLog)), numInputs (inputs), deviceRate (rate), inputLatency (latency),
          openError (std::move (errorOnOpen))
    {
        ++log->devicesCreated;
    }

    ~FakeAudioDevice() override
    {
        close();
        ++log->devicesDeleted;
    }

    juce::StringArray getOutputChannelNames() override     { return {}; }

    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;

        for (int i = 0; i < numInputs; ++i)
            names.add ("In " + juce::String (i + 1));

        return names;
    }

    juce::Array<double> getAvailableSampleRates() override  { return { deviceRate }; }
    juce::Array<int> getAvailableBufferSizes() override     { return { 256 }; }
    int getDefaultBufferSize() override                     { return 256; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger&, double, int) override
    {
        if (log->onOpen != nullptr)
            log->onOpen (getName());

        if (openError.isNotEmpty())
            return openError;

        activeInputs = inputChannels;
        activeInputs.setRange (numInputs, 64, false);
        isOpenFlag = true;
        log->opened.add (getName());
        return {};
    }

    void close() override
    {
        stop();
        isOpenFlag = false;
    }

    bool isOpen() override                                  { return isOpenFlag; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        callback = newCallback;
    }

    void stop() override
    {
        if (auto* previous = std::exchange (callback, nullptr))
            previous->audioDeviceStopped();
    }

    bool isPlaying() override                               { return callback != nullptr; }
    juce::String getLastError() override                    { return {}; }
    int getCurrentBufferSizeSamples() override              { return 256; }
    double getCurrentSampleRate() override                  { return deviceRate; }
    int getCurrentBitDepth() override                       { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getOutputLatencyInSamples() override                { return 0; }
    int getInputLatencyInSamples() override                 { return inputLatency; }

    /** Plays one block of input through whatever callback the device was started with. */
    void deliver (const float* const* inputs, int channels, int frames)
    {
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputs, channels, nullptr, 0, frames, {});
    }

private:
    std::shared_ptr<FakeAudioDeviceLog> log;
    int numInputs;
    double deviceRate;
    int inputLatency;
    juce::String openError;
    juce::BigInteger activeInputs;
    bool isOpenFlag = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type with a fixed list of input devices (and no outputs). */
class FakeAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& typeName, juce::StringArray inputs,
                         std::shared_ptr<FakeAudioDeviceLog> sharedLog = std::make_shared<FakeAudioDeviceLog>())
        : juce::AudioIODeviceType (typeName), inputNames (std::move (inputs)), log (std::move (sharedLog))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override   { return wantInputNames ? inputNames : juce::StringArray(); }
    int getDefaultDeviceIndex (bool) const override                         { return 0; }
    bool hasSeparateInputsAndOutputs() const override                       { return true; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && asInput ? inputNames.indexOf (device->getName()) : -1;
    }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String& inputDeviceName) override
    {
        if (! inputNames.contains (inputDeviceName))
            return nullptr;

        return new FakeAudioDevice (inputDeviceName, getTypeName(), log, channelsPerDevice, sampleRate, inputLatency, openError);
    }

    juce::StringArray inputNames;
    std::shared_ptr<FakeAudioDeviceLog> log;
    int channelsPerDevice = 2;
    double sampleRate = 48000.0;
    int inputLatency = 0;
    juce::String openError;   // devices of this type fail to open with this text
};

/** A device manager that knows only the device types a test gives it. */
class FakeAudioDeviceManager final : public juce::AudioDeviceManager
{
public:
    explicit FakeAudioDeviceManager (std::vector<std::unique_ptr<juce::AudioIODeviceType>> typesToOffer)
        : types (std::move (typesToOffer))
    {
    }

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list) override
    {
        for (auto& type : types)
            list.add (type.release());

        types.clear();
    }

private:
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
};
} // namespace tonefold::test
