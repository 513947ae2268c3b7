/*
 * Connects the panel to an audio device manager, which may be null, and answers questions about
 * MIDI inputs and clip files through optional callbacks.
 */
#include "options/OptionsPanel.h"

void OptionsPanel::setDeviceManager (juce::AudioDeviceManager* manager)
{
    if (manager != deviceManager)
    {
        if (deviceManager != nullptr)
            deviceManager->removeChangeListener (this);

        deviceManager = manager;

        if (deviceManager != nullptr)
            deviceManager->addChangeListener (this);
    }

    // Runs even for an unchanged manager. The lists come before refresh() because the Devices page
    // takes its list height from midiInputNames.
    rebuildDeviceLists();
    rebuildMidiInputList();
    refresh();
}

bool OptionsPanel::queryMidiInputListening (const juce::String& identifier, const juce::String& name) const
{
    if (isMidiInputListening != nullptr)
        return isMidiInputListening (identifier, name);

    // Without a callback the manager decides; with neither, the input counts as not listening.
    return deviceManager != nullptr && deviceManager->isMidiInputDeviceEnabled (identifier);
}

bool OptionsPanel::queryMidiInputSilenced (const juce::String& identifier, const juce::String& name) const
{
    return isMidiInputSilenced != nullptr && isMidiInputSilenced (identifier, name);
}

juce::Array<juce::File> OptionsPanel::queryClipFilesForDrag() const
{
    if (getClipFilesForDrag != nullptr)
        return getClipFilesForDrag();

    return {};
}
