#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The three ways the shared code reaches the framework's standalone wrapper. Only the application
    installs them, during static initialisation, before any other code of the program runs; in the
    plug-in they stay null. Every caller tests for null first and treats null as "not the
    application". Called on the message thread. */

/** The audio device manager of the current standalone holder, or null when there is none. */
extern juce::AudioDeviceManager* (*standaloneDeviceManagerHook)();

/** Hides the wrapper window's "Options" button under root; true when it found one. */
extern bool (*hideOptionsButtonHook) (juce::Component* root);

/** Makes the current standalone holder save the processor state and the audio device state into
    its settings file and flush that file; does nothing when there is no holder. */
extern void (*saveStandaloneStateHook)();

/** The one way the shared code reaches the standalone audio device manager: the hook's answer,
    or null in the plug-in and while the audio device is being closed and reopened (the manager is
    then in the middle of changing its device). Message thread. */
juce::AudioDeviceManager* standaloneDeviceManager();

/** Whether a close and reopen of the standalone audio device is under way. */
bool isStandaloneDeviceReopening() noexcept;

/** Marks a close and reopen of the standalone audio device for as long as it lives. */
class ScopedStandaloneDeviceReopen final
{
public:
    ScopedStandaloneDeviceReopen() noexcept;
    ~ScopedStandaloneDeviceReopen() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ScopedStandaloneDeviceReopen)
};
