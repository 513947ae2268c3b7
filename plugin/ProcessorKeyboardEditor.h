#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class AudioPluginAudioProcessor;

/** A small window of the processor's own: its name and a playable on-screen keyboard bound to the
    processor's keyboard state. */
class ProcessorKeyboardEditor final : public juce::AudioProcessorEditor
{
public:
    explicit ProcessorKeyboardEditor (AudioPluginAudioProcessor& processor);
    ~ProcessorKeyboardEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label title;
    juce::MidiKeyboardComponent keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorKeyboardEditor)
};
