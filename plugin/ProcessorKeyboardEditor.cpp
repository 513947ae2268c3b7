/*
 * Lays out a title above an on-screen piano that shares the owner's keyboard state, so it needs
 * that state from the moment it is built. The constructor prepares both children, and each size
 * change places them again.
 */
#include "plugin/ProcessorKeyboardEditor.h"

#include "processor/AudioPluginAudioProcessor.h"

ProcessorKeyboardEditor::ProcessorKeyboardEditor (AudioPluginAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      keyboard (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    title.setText ("Tonefold", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (24.0f, juce::Font::bold));
    addAndMakeVisible (title);

    // MIDI 21 to 108 is the 88-key piano range; resized divides by its 52 white keys, so the two
    // must change together.
    keyboard.setAvailableRange (21, 108);
    keyboard.setScrollButtonsVisible (false);
    addAndMakeVisible (keyboard);

    setResizable (true, true);
    setResizeLimits (400, 200, 2400, 800);
    // Comes last because it triggers resized, which places the children.
    setSize (800, 260);
}

ProcessorKeyboardEditor::~ProcessorKeyboardEditor() = default;

void ProcessorKeyboardEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ProcessorKeyboardEditor::resized()
{
    auto area = getLocalBounds().reduced (12);
    title.setBounds (area.removeFromTop (48));
    keyboard.setBounds (area);

    // The whole piano range fits the width: 52 white keys from MIDI 21 to 108.
    keyboard.setKeyWidth ((float) area.getWidth() / 52.0f);
}
