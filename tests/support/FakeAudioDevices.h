#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <map>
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

/** How the devices of a fake type open: their channels, rates, buffer sizes and latency. */
struct FakeAudioDeviceFormat
{
    int inputs = 0, outputs = 0;
    juce::Array<double> sampleRates { 48000.0 };   // the first is the default
    juce::Array<int> bufferSizes { 256 };           // the first is the default
    int inputLatency = 0;
};

/** A device that never runs by itself: a test delivers input blocks with deliver(). */
class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, const juce::String& deviceTypeName, std::shared_ptr<FakeAudioDeviceLog> sharedLog,
                     FakeAudioDeviceFormat formatToUse, juce::String errorOnOpen)
        : juce::AudioIODevice (deviceName, deviceTypeName),
          log (std::move (sharedLog)), format (std::move (formatToUse)), openError (std::move (errorOnOpen)),
          currentRate (format.sampleRates[0]), currentBufferSize (format.bufferSizes[0])
    {
        ++log->devicesCreated;
    }

    ~FakeAudioDevice() override
    {
        close();
        ++log->devicesDeleted;
    }

    juce::StringArray getOutputChannelNames() override      { return channelNames ("Out ", format.outputs); }
    juce::StringArray getInputChannelNames() override       { return channelNames ("In ", format.inputs); }
    juce::Array<double> getAvailableSampleRates() override  { return format.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override     { return format.bufferSizes; }
    int getDefaultBufferSize() override                     { return format.bufferSizes[0]; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double rate, int bufferSize) override
    {
        if (log->onOpen != nullptr)
            log->onOpen (getName());

        if (openError.isNotEmpty())
            return openError;

        activeInputs = inputChannels;
        activeInputs.setRange (format.inputs, 64, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (format.outputs, 64, false);
        currentRate = format.sampleRates.contains (rate) ? rate : format.sampleRates[0];
        currentBufferSize = format.bufferSizes.contains (bufferSize) ? bufferSize : format.bufferSizes[0];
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
    int getCurrentBufferSizeSamples() override              { return currentBufferSize; }
    double getCurrentSampleRate() override                  { return currentRate; }
    int getCurrentBitDepth() override                       { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getOutputLatencyInSamples() override                { return 0; }
    int getInputLatencyInSamples() override                 { return format.inputLatency; }

    /** Plays one block of input through whatever callback the device was started with. */
    void deliver (const float* const* inputs, int channels, int frames)
    {
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputs, channels, nullptr, 0, frames, {});
    }

private:
    static juce::StringArray channelNames (const juce::String& prefix, int count)
    {
        juce::StringArray names;

        for (int i = 0; i < count; ++i)
            names.add (prefix + juce::String (i + 1));

        return names;
    }

    std::shared_ptr<FakeAudioDeviceLog> log;
    FakeAudioDeviceFormat format;
    juce::String openError;
    juce::BigInteger activeInputs, activeOutputs;
    double currentRate;
    int currentBufferSize;
    bool isOpenFlag = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type with input devices, listed as they are, and output devices, which it lists as
    they were at its last scan (as drivers do that do not watch for changes). */
class FakeAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& deviceTypeName, juce::StringArray inputs,
                         std::shared_ptr<FakeAudioDeviceLog> sharedLog = std::make_shared<FakeAudioDeviceLog>())
        : juce::AudioIODeviceType (deviceTypeName), inputNames (std::move (inputs)), log (std::move (sharedLog))
    {
    }

    /** A type with output devices only; the first one is the system default. */
    static std::unique_ptr<FakeAudioDeviceType> withOutputs (const juce::String& deviceTypeName, juce::StringArray outputs,
                                                             std::shared_ptr<FakeAudioDeviceLog> sharedLog = std::make_shared<FakeAudioDeviceLog>())
    {
        auto type = std::make_unique<FakeAudioDeviceType> (deviceTypeName, juce::StringArray(), std::move (sharedLog));
        type->connectedOutputs = outputs;
        type->outputNames = outputs;
        type->defaultOutput = outputs[0];
        return type;
    }

    void scanForDevices() override
    {
        ++scans;
        outputNames = connectedOutputs;
    }

    /** What a driver that watches for device changes does by itself: lists what is connected now. */
    void noticeDeviceChanges()                              { outputNames = connectedOutputs; }

    juce::StringArray getDeviceNames (bool wantInputNames) const override   { return wantInputNames ? inputNames : outputNames; }

    /** The listed position of defaultOutput: -1 when it is not listed. */
    int getDefaultDeviceIndex (bool forInput) const override                { return forInput ? 0 : outputNames.indexOf (defaultOutput); }

    bool hasSeparateInputsAndOutputs() const override                       { return true; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr ? (asInput ? inputNames : outputNames).indexOf (device->getName()) : -1;
    }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        if (outputDeviceName.isNotEmpty() && ! connectedOutputs.contains (outputDeviceName))
            return nullptr;

        if (inputDeviceName.isNotEmpty() && ! inputNames.contains (inputDeviceName))
            return nullptr;

        if (outputDeviceName.isEmpty() && inputDeviceName.isEmpty())
            return nullptr;

        FakeAudioDeviceFormat format;
        format.inputs = inputDeviceName.isNotEmpty() ? channelsPerDevice : 0;
        format.outputs = outputDeviceName.isNotEmpty() ? outputChannels : 0;
        format.sampleRates = sampleRates.isEmpty() ? juce::Array<double> { sampleRate } : sampleRates;
        format.bufferSizes = bufferSizes.isEmpty() ? juce::Array<int> { 256 } : bufferSizes;
        format.inputLatency = inputLatency;

        const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
        const auto found = openErrors.find (name);
        const auto error = found != openErrors.end() ? found->second : openError;
        return new FakeAudioDevice (name, getTypeName(), log, format, error);
    }

    juce::StringArray inputNames;
    std::shared_ptr<FakeAudioDeviceLog> log;
    int channelsPerDevice = 2;
    double sampleRate = 48000.0;
    int inputLatency = 0;
    juce::String openError;   // devices of this type fail to open with this text

    juce::StringArray connectedOutputs;   // what is plugged in now
    juce::StringArray outputNames;        // what the type lists: connectedOutputs at the last scan
    juce::String defaultOutput;           // the system's default output device
    int outputChannels = 2;
    juce::Array<double> sampleRates;      // of every device; empty: sampleRate only
    juce::Array<int> bufferSizes;         // of every device; empty: 256 only
    std::map<juce::String, juce::String> openErrors;   // per device name: it fails to open with this text
    int scans = 0;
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
