#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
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

namespace standaloneHooks
{
/** Depth-first search of root's descendants, in child order, for a text button whose text is
    exactly "Options". Null when there is none. */
juce::TextButton* findOptionsButton (juce::Component* root);

/** The body of hideOptionsButtonHook: hides the button findOptionsButton finds under root. */
bool hideOptionsButton (juce::Component* root);

/** The body of saveStandaloneStateHook once the holder's pieces are known: stores the processor's
    state under "filterState", the device manager's state under "audioSetup" and the mute-input flag
    under "shouldMuteInput", then writes the settings to disk when they are a properties file with
    unsaved changes. Any of the pointers may be null; what is missing is skipped. */
void saveStandaloneState (juce::PropertySet* settings,
                          juce::AudioProcessor* processor,
                          juce::AudioDeviceManager* deviceManager,
                          bool shouldMuteInput);
} // namespace standaloneHooks
