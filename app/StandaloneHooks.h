#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/StandaloneHooks.h"

/** The bodies the standalone application installs into the hooks the processor calls. */
namespace standaloneHooks
{
/** Depth-first search of root's descendants, in child order, for a text button whose text is
    exactly "Options". Null when there is none. */
juce::TextButton* findOptionsButton (juce::Component* root);

/** The body of hideOptionsButtonHook: hides the button findOptionsButton finds under root. */
bool hideOptionsButton (juce::Component* root);

/** The body of saveStandaloneStateHook once the holder's pieces are known: stores the processor's
    state under "filterState", the device manager's state under "audioSetup" and the mute-input flag
    under "shouldMuteInput", then writes the settings to disk when they are a settings file with
    unsaved changes. Any of the pointers may be null; what is missing is skipped. */
void saveStandaloneState (juce::PropertySet* settings,
                          juce::AudioProcessor* processor,
                          juce::AudioDeviceManager* deviceManager,
                          bool shouldMuteInput);

/** Stores the window's place on screen under "windowX" and "windowY", where the wrapper window
    opens at the next start, unless the window is full screen: its place then is the screen's
    corner, not the one the user gave it. Nothing without settings. */
void saveWindowPosition (juce::PropertySet* settings, const juce::Component& window);
} // namespace standaloneHooks
