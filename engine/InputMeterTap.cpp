/*
 * Captures an input device through a private device manager and forwards each block to one slot of
 * the source bus. Opening picks the default or a named device, records its rate and latency,
 * resets the slot and only then registers the audio callback, which from there on does the
 * writing. Closing undoes this in reverse, callback first, then device. The rate, latency, mono
 * and open flags are atomics because the device's thread and other threads share them.
 */
#include "engine/InputMeterTap.h"

#include "log/ShutdownStepTimer.h"

InputMeterTap::InputMeterTap (SourceBus& bus, std::unique_ptr<juce::AudioDeviceManager> manager)
    : sourceBus (bus),
      deviceManager (manager != nullptr ? std::move (manager) : std::make_unique<juce::AudioDeviceManager>())
{
}

InputMeterTap::~InputMeterTap()
{
    {
        // The inner scope ends the timer once close() has returned, so destroying the manager
        // below is not part of the measured step.
        const ShutdownStepTimer timer ("inputMeterTap");
        close();
    }

    deviceManager.reset();
}

bool InputMeterTap::open (const juce::String& name)
{
    if (isOpen())
    {
        // A device that has vanished since it was opened fails this test, so asking for the same
        // name again closes and reopens it.
        if (openedName == name && deviceManager->getCurrentAudioDevice() != nullptr)
            return true;

        close();
    }

    auto error = name.isNotEmpty() ? openNamedDevice (name)
                                   : deviceManager->initialiseWithDefaultDevices (2, 0);

    if (error.isEmpty())
    {
        if (auto* device = deviceManager->getCurrentAudioDevice())
        {
            lastError = {};
            sampleRate.store (device->getCurrentSampleRate(), std::memory_order_relaxed);
            inputLatency.store (device->getInputLatencyInSamples(), std::memory_order_relaxed);
            attached = deviceManager.get();
            openedName = name;
            // The slot is reset before the callback is registered, since from addAudioCallback on
            // the device's thread may write to it.
            sourceBus.resetSlot (slot);
            deviceManager->addAudioCallback (this);
            opened.store (true, std::memory_order_release);
            return true;
        }

        // An empty error string alone does not prove success, as the manager can end up without a
        // current device.
        error = noDeviceError;
    }

    lastError = error;
    deviceManager->closeAudioDevice();
    return false;
}

juce::String InputMeterTap::openNamedDevice (const juce::String& name)
{
    // The first device type that lists the name as an input becomes the manager's type. The
    // setup goes in as a saved state, which selects the type without first opening that type's
    // default devices (as switching types would) and asks for two inputs and no output.
    juce::String typeName;

    for (auto* type : deviceManager->getAvailableDeviceTypes())
    {
        if (type->getDeviceNames (true).contains (name))
        {
            typeName = type->getTypeName();
            break;
        }
    }

    juce::XmlElement state ("DEVICESETUP");

    if (typeName.isNotEmpty())
        state.setAttribute ("deviceType", typeName);
    else
        state.setAttribute ("deviceType", deviceManager->getCurrentAudioDeviceType());

    state.setAttribute ("audioInputDeviceName", name);
    state.setAttribute ("audioOutputDeviceName", juce::String());

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = name;
    setup.outputDeviceName = {};
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = false;

    // The false argument turns off the fallback to a default device, so a named device that fails
    // yields an error instead of capture from another input.
    return deviceManager->initialise (2, 0, &state, false, name, &setup);
}

void InputMeterTap::close()
{
    // Set only by a successful open, so a repeated close leaves the manager alone.
    if (attached != nullptr)
    {
        attached->removeAudioCallback (this);
        attached->closeAudioDevice();
    }

    attached = nullptr;
    openedName = {};
    opened.store (false, std::memory_order_release);
}

bool InputMeterTap::isDeviceAvailable (const juce::String& name)
{
    if (name.isEmpty())
        return true;

    for (auto* type : deviceManager->getAvailableDeviceTypes())
        if (type->getDeviceNames (true).contains (name))
            return true;

    return false;
}

void InputMeterTap::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData != nullptr && outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    // Mono passes a count of 1 with the same pointer array, so of a stereo input only channel 0 is
    // handed on.
    if (numInputChannels > 0 && inputChannelData != nullptr)
        sourceBus.write (slot, inputChannelData, mono.load (std::memory_order_relaxed) ? 1 : numInputChannels,
                         numSamples, sampleRate.load (std::memory_order_relaxed));
}

void InputMeterTap::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    sampleRate.store (device->getCurrentSampleRate(), std::memory_order_relaxed);
    inputLatency.store (device->getInputLatencyInSamples(), std::memory_order_relaxed);
}

void InputMeterTap::audioDeviceStopped()
{
}
