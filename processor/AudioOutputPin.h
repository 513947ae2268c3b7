#pragma once

#include "processor/AudioDeviceReopener.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

class TonefoldProcessor;

/** The standalone application's audio output: follows the system default, or a device the user
    pinned (by name, with its driver type, sample rate and buffer size, kept in the preferences).
    Checked about once a second against the standalone device manager, it moves the output back
    where the user put it after the system or the framework moved it, or after the pinned device
    returns; while the pinned device is absent it plays through the driver's default device and
    keeps the pin. It also hands the standalone state to the wrapper's settings file when the
    processor state or the device setup changed.

    The editor owns one and assigns the callbacks. Message thread only. Without a standalone device
    manager (the plug-in) every operation returns at once. */
class AudioOutputPin final
{
public:
    /** The application's audio device manager (null in the plug-in) and the wrapper's state save
        (empty in the plug-in). */
    struct Standalone
    {
        std::function<juce::AudioDeviceManager*()> deviceManager;
        std::function<void()> saveState;

        /** Through standaloneDeviceManagerHook and saveStandaloneStateHook. */
        static Standalone fromHooks();
    };

    /** Attempts to open one target while no device is open. */
    static constexpr int maxOpenAttempts = 5;

    /** Driver switches made for the pin before its driver is left alone until it matches. */
    static constexpr int maxDriverSwitches = 3;

    explicit AudioOutputPin (TonefoldProcessor& processor, Standalone standalone = Standalone::fromHooks());

    /** Null in the plug-in, and while the audio device is being reopened. */
    juce::AudioDeviceManager* getDeviceManager() const;

    /** Closes the open audio device and opens it again, on this (the message) thread; false when
        there is no device manager or a reopen is under way. onAudioDeviceReopened is called before
        it returns. */
    bool reopenAudioDevice();

    bool isReopeningAudioDevice() const noexcept    { return deviceReopener.isBusy(); }

    /** The reopen has finished (message thread, from within reopenAudioDevice). */
    std::function<void()> onAudioDeviceReopened;

    /** Brings the open output device in line with the pin; true when it tried to open a device
        (the caller then refreshes its source status). */
    bool applyAudioOutputPin();

    /** The driver step of applyAudioOutputPin on its own; true when it switched the driver. */
    bool applyPinnedDriver();

    /** The user's choice of device; empty follows the system default. */
    void setAudioOutputPin (const juce::String& name);

    /** The user's choice of driver type; a pin that driver does not list is cleared. */
    void setAudioOutputDriver (const juce::String& typeName);

    /** Logs one line: the open device with its rate and buffer, and the pin. */
    void logAudioOutputStatus();

    /** Hands the processor state and the device setup to the wrapper's settings file when either
        changed since the last call. */
    void saveStandaloneAudioState();

    /** After a long gap (sleep, stall): the next check starts with a fresh budget of attempts. */
    void resetOpenAttempts();

    int getOutputOpenAttempts() const noexcept      { return outputOpenAttempts; }
    juce::String getLastOutputTarget() const        { return lastOutputTarget; }
    int getOutputDriverSwitches() const noexcept    { return outputDriverSwitches; }

    /** Refreshes the editor's source status after an open was tried. */
    std::function<void()> onSourceStatusChanged;

    /** Shows the pinned device's name (empty: the system default) in the options. */
    std::function<void (const juce::String&)> onAudioOutputDeviceNameChanged;

private:
    juce::String pickOutputTarget (const juce::StringArray& names);
    bool needsOutputApply (const juce::String& target, const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                           bool rateAndBufferChange, bool deviceOpen) const;
    void sourceStatusChanged();
    void audioOutputDeviceNameChanged (const juce::String& name);

    TonefoldProcessor& processor;
    Standalone standalone;

    int outputOpenAttempts = 0;
    juce::String lastOutputTarget;
    int outputDriverSwitches = 0;
    juce::MemoryBlock savedStateBlock;
    juce::String savedDeviceSetupText;

    int defaultIndexForLog = -1;   // the driver's default output index when the last pick used it

    AudioDeviceReopener deviceReopener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputPin)
};
