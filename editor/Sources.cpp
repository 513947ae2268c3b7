/*
 * Connects the toolbar's source controls to the editor's commands and keeps the MIDI and audio
 * button captions in step with the devices. Switch changes store the new mode, refresh the source
 * status and mark the layout as changed where a layout would store the difference.
 * updateDeviceCaptions also sets audioDeviceMissing, and followAudioDeviceState compares that flag
 * before and after the call to decide on a new layout of the controls and a warning.
 */
#include "editor/TonefoldEditor.h"

#include "log/Log.h"

//==============================================================================
// The source switches, the toolbar's source buttons and the device captions.

namespace
{
constexpr int noAudioDeviceToastMs = 6000;
} // namespace

const juce::String TonefoldEditor::noAudioDeviceCaption ("No audio device");

void TonefoldEditor::configureSourceCommands()
{
    sourceSwitch.onChange = [this] (int index)
    {
        // lastSourceMode holds the last mode other than "FILE". Going from 2 to 3 and back to 2
        // leaves it at 2 throughout, so the detour does not mark the layout as changed.
        const auto previous = lastSourceMode;
        sourceMode = index;

        // "FILE" is a passing view of the player: layouts never store it.
        if (index == 3)
        {
            updateSourceStatus();
            return;
        }

        lastSourceMode = index;
        updateSourceStatus();

        if (index != previous)
            markLayoutChanged();
    };

    // The kind belongs to the layout, so every change reported here marks it, with no comparison
    // to the previous kind.
    instrumentKindSwitch.onChange = [this] (int index)
    {
        pluginMode = index;
        updateSourceStatus();
        markLayoutChanged();
    };

    pluginButton.onClick = [this] { showInstrumentMenu(); };
    openPluginButton.onClick = [this] { openHostedPluginWindow(); };
    scanButton.onClick = [this] { processor.externalInstrument.startScan (ScanMode::fast); };
    midiInButton.onClick = [this] { midiInputSelection.showMidiInputsMenu (midiInButton); };
    audioButton.onClick = [this] { midiInputSelection.showAudioDeviceMenu (audioButton); };
    midiFileButton.onClick = [this] { showMidiFileMenu(); };
    ejectButton.onClick = [this] { ejectMidiFile(); };
    moreButton.onClick = [this] { showMainMenu(); };

    for (auto* control : std::initializer_list<juce::Component*> { &sourceSwitch, &instrumentKindSwitch, &pluginButton,
                                                                   &scanButton, &midiInButton, &audioButton,
                                                                   &midiFileButton, &ejectButton, &moreButton,
                                                                   &instrumentButton })
        control->setEnabled (true);

    // There is an editor to open only while a plug-in is hosted.
    openPluginButton.setEnabled (processor.externalInstrument.hasPlugin());
}

void TonefoldEditor::updateDeviceCaptions()
{
    // These captions stay when there is no device manager to ask.
    juce::String midiCaption ("MIDI in");
    juce::String audioCaption ("Audio");

    if (midiInputSelection.hasDeviceManager())
    {
        juce::StringArray listening;

        for (const auto& input : midiInputSelection.getAvailableMidiInputs())
            if (midiInputSelection.isMidiInputListening (input))
                listening.add (input.name);

        midiCaption = sourcemenus::midiInCaption (listening);
    }

    // Cleared first, so without a device manager the device does not count as missing.
    audioDeviceMissing = false;

    if (auto* deviceManager = audioOutputPin.getDeviceManager())
    {
        // This is the name in the setup, which does not prove that a device is open. The open
        // device is therefore checked separately, and a missing one wins over the name.
        const auto outputName = deviceManager->getAudioDeviceSetup().outputDeviceName;

        // Without an open device nothing sounds and nothing of the audio reaches the canvas.
        audioDeviceMissing = isStandaloneEditor() && deviceManager->getCurrentAudioDevice() == nullptr;

        if (audioDeviceMissing)
            audioCaption = noAudioDeviceCaption;
        else if (outputName.isNotEmpty())
            audioCaption = outputName;
    }

    for (auto [button, caption] : { std::pair<IconTextButton*, juce::String> { &midiInButton, midiCaption },
                                    std::pair<IconTextButton*, juce::String> { &audioButton, audioCaption } })
    {
        // An unchanged caption is skipped, so repeated calls cause no needless repaints.
        if (button->getButtonText() != caption)
        {
            button->setButtonText (caption);
            button->repaint();
        }
    }
}

void TonefoldEditor::followAudioDeviceState()
{
    // Must be read before the update, which overwrites the flag.
    const auto wasMissing = audioDeviceMissing;
    updateDeviceCaptions();

    if (audioDeviceMissing != wasMissing)
        resized();   // the audio button's dot follows

    // Said once: the button keeps showing it.
    if (audioDeviceMissing && ! noAudioDeviceToastShown)
    {
        // Nothing here clears this flag, so losing the device again later changes the button but
        // brings no second toast.
        noAudioDeviceToastShown = true;
        logLine ("Audio: no audio device is open.");
        noticeLayer().showWarning ("No audio device is open - nothing plays and the canvas can't hear audio. "
                                   "Choose one from the Audio button.",
                                   noAudioDeviceToastMs);
    }
}
