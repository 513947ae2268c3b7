#include "editor/TonefoldEditor.h"

//==============================================================================
// The Devices and Metronome pages: MIDI inputs and output, the audio sources, the audio devices
// and the sustain pedal. The source rows belong to the layout, so their changes arm the deferred
// layout save; the MIDI output, the input device and the sustain travel in the processor state;
// the input choices, the output pin and the driver are written to the preferences by the
// selection and the pin themselves.
void TonefoldEditor::attachAudioOptionCallbacks()
{
    optionsPanel.onMidiInputEnabledChanged = [this] (const juce::String& identifier, bool enabled)
    {
        midiInputSelection.setMidiInputEnabled (identifier, enabled);
    };

    optionsPanel.isMidiInputListening = [this] (const juce::String& identifier, const juce::String& name)
    {
        return midiInputSelection.isMidiInputListening (juce::MidiDeviceInfo (name, identifier));
    };

    optionsPanel.isMidiInputSilenced = [this] (const juce::String& identifier, const juce::String& name)
    {
        return processor.isMidiInputSilent (identifier, name);
    };

    optionsPanel.onMidiInputSilencedChanged = [this] (const juce::MidiDeviceInfo& input, bool silenced)
    {
        midiInputSelection.setMidiInputSilenced (input, silenced);
    };

    optionsPanel.onMidiOutChanged = [this] (const juce::String& identifier)
    {
        midiInputSelection.setMidiOutput (identifier);
    };

    optionsPanel.onSourceEnabledChanged = [this] (int source, bool on)
    {
        switch (source)
        {
            case SourceBus::appSlot:      processor.sourceBus.setEnabled (SourceBus::appSlot, on); break;
            case SourceBus::desktopSlot:  processor.setDesktopCaptureEnabled (on); updateAudioSourceLabels(); break;
            case SourceBus::inputSlot:    processor.openAudioInput (on); break;
            default:                      break;
        }

        scheduleLayoutSave();
    };

    optionsPanel.onSourceGainChanged = [this] (int source, float gain)
    {
        if (juce::isPositiveAndBelow (source, SourceBus::numSlots))
            processor.sourceBus.setGain (source, gain);

        scheduleLayoutSave();
    };

    optionsPanel.onSourceTracksChanged = [this] (int source, int mask)
    {
        // Refused while a take runs: a running take keeps its routing. The summary shows the
        // routing in force either way.
        processor.setSourceTracks (source, mask);
        optionsPanel.setRecordTrackSummary (processor.getRecordTracks());
        scheduleLayoutSave();
    };

    optionsPanel.onSourceMonoChanged = [this] (int source, bool mono)
    {
        if (source == SourceBus::inputSlot)
        {
            processor.inputMono = mono;
            processor.inputTap.setMono (mono);
        }

        scheduleLayoutSave();
    };

    optionsPanel.onInputDeviceChanged = [this] (const juce::String& name)
    {
        processor.setAudioInputDevice (name);
    };

    optionsPanel.onOutputDeviceChanged = [this] (const juce::String& name)
    {
        audioOutputPin.setAudioOutputPin (name);
    };

    optionsPanel.onAudioDriverChanged = [this] (const juce::String& typeName)
    {
        audioOutputPin.setAudioOutputDriver (typeName);
    };

    audioOutputPin.onAudioOutputDeviceNameChanged = [this] (const juce::String& name)
    {
        optionsPanel.setAudioOutputDeviceName (name);
    };

    optionsPanel.onSustainPedalChanged = [this] (bool on)
    {
        processor.sustainEnabled.store (on);
        statusBar.setSustain (on);

        // Keyboard widgets draw the sustain state.
        if (canvas != nullptr)
            canvas->repaint();
    };

    optionsPanel.onFollowMidiFileTempoChanged = [this] (bool on)
    {
        processor.playerSyncMetronomeTempo.store (on);
    };
}
