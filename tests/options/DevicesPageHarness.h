#pragma once

#include "OptionsPanelHarness.h"

#include "options/SourceRowComponent.h"

#include "support/FakeAudioDevices.h"
#include "support/FakeMidiInputDevices.h"

#include <map>

namespace tonefold::test
{
/** A panel whose MIDI inputs are scripted, with a theme, the embedded fonts and the shared look
    and feel, as PanelSetUp makes them. */
struct DevicesPanelSetUp
{
    explicit DevicesPanelSetUp (int width = 820, int height = 640, int mode = 0)
        : theme (mode), panel (std::make_unique<FakeMidiInputDevices> (midiInputs))
    {
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (width, height);
    }

    ~DevicesPanelSetUp()
    {
        panel.setLookAndFeel (nullptr);
    }

    ThemeScope theme;
    std::shared_ptr<FakeMidiInputLog> midiInputs = std::make_shared<FakeMidiInputLog>();
    TonefoldLookAndFeel lookAndFeel;
    OptionsPanel panel;
};

/** A fake output-only device type whose devices offer these rates and buffer sizes. */
inline std::unique_ptr<FakeAudioDeviceType> outputType (const juce::String& name, juce::StringArray outputs,
                                                        juce::Array<double> rates = { 44100.0, 48000.0, 96000.0 },
                                                        juce::Array<int> sizes = { 128, 256, 512 })
{
    auto type = FakeAudioDeviceType::withOutputs (name, std::move (outputs));
    type->sampleRates = std::move (rates);
    type->bufferSizes = std::move (sizes);
    return type;
}

/** A device manager over the given types, with the first type's default output open when
    openDevice is set. */
inline std::unique_ptr<FakeAudioDeviceManager> makeDeviceManager (std::vector<std::unique_ptr<FakeAudioDeviceType>> types,
                                                                  bool openDevice = true)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> offered;

    for (auto& type : types)
        offered.push_back (std::move (type));

    auto manager = std::make_unique<FakeAudioDeviceManager> (std::move (offered));
    manager->getAvailableDeviceTypes();

    if (openDevice)
    {
        const auto error = manager->initialise (0, 2, nullptr, false);
        EXPECT_TRUE (error.isEmpty()) << error;
    }

    return manager;
}

/** The texts of a combo box's items, in order, with their ids: "1:System default". */
inline juce::StringArray comboItems (const juce::ComboBox& box)
{
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));

    return items;
}

/** Answers the panel's MIDI-input queries from two tables of identifiers. */
struct MidiInputAnswers
{
    std::map<juce::String, bool> listening, silenced;

    void install (OptionsPanel& panel)
    {
        panel.isMidiInputListening = [this] (const juce::String& id, const juce::String&) { return listening[id]; };
        panel.isMidiInputSilenced = [this] (const juce::String& id, const juce::String&) { return silenced[id]; };
    }
};

/** The meter-source rows the gallery and the row tests start from. */
inline std::vector<AudioSourceRow> sampleSourceRows()
{
    AudioSourceRow app { "App synth", 0, true, true, 1.0f, 0b0001, false, false, false };
    AudioSourceRow desktop { "Desktop audio", 1, false, false, 1.0f, 0b0001, false, false, false };
    AudioSourceRow input { "Audio input", 2, true, true, 0.6f, 0b0110, false, true, true };
    return { app, desktop, input };
}

/** The row component the list shows for a row (null when it shows none). */
inline SourceRowComponent* sourceRowComponent (OptionsPanel& panel, int row)
{
    return dynamic_cast<SourceRowComponent*> (panel.audioSourceList.getComponentForRowNumber (row));
}

/** The list's own component of a row, which takes its clicks (null when the row is off screen). */
inline juce::Component* listRowComponent (juce::ListBox& list, int row)
{
    if (auto* holder = list.getViewport()->getViewedComponent())
        for (auto* child : holder->getChildren())
            if (child->isVisible() && child->getY() == row * list.getRowHeight())
                return child;

    return nullptr;
}
} // namespace tonefold::test
