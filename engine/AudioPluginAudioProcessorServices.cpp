// The small operations the editor, the widgets and the options panel call on the message thread.

#include "engine/AudioPluginAudioProcessor.h"

namespace
{
// Lists the set bits in ascending note order: bit 8 of the second word is note 72. Each word is
// loaded once, so its 64 notes belong to one moment, but the two words may come from different
// moments.
std::vector<int> notesOf (const std::array<std::atomic<juce::uint64>, 2>& mask)
{
    std::vector<int> notes;

    for (size_t w = 0; w < mask.size(); ++w)
    {
        const auto word = mask[w].load (std::memory_order_relaxed);

        for (int bit = 0; bit < 64; ++bit)
            if ((word >> bit) & 1u)
                notes.push_back ((int) w * 64 + bit);
    }

    return notes;
}
} // namespace

std::vector<int> AudioPluginAudioProcessor::getPressedNotes() const
{
    return notesOf (pressedMask);
}

std::vector<int> AudioPluginAudioProcessor::getSoundingNotes() const
{
    return notesOf (soundingMask);
}

int AudioPluginAudioProcessor::getNoteVelocity (int note) const
{
    // Checked before the cast below, which would turn a negative note into a huge index.
    if (note < 0 || note > 127)
        return 100;

    return noteVelocity[(size_t) note].load (std::memory_order_relaxed);
}

void AudioPluginAudioProcessor::setInternalInstrument (const juce::String& id)
{
    internalInstrument = id;
}

void AudioPluginAudioProcessor::setWidgetDefaults (const juce::String& typeId, const juce::XmlElement& settings)
{
    if (widgetDefaults == nullptr)
        widgetDefaults = std::make_unique<juce::XmlElement> ("WidgetDefaults");

    // Removing the old entry first keeps one child per type; true also deletes it.
    if (auto* existing = widgetDefaults->getChildByName (typeId))
        widgetDefaults->removeChildElement (existing, true);

    // Renaming the tag needs a copy, as the caller's element is const; release then passes
    // ownership to the parent.
    auto copy = std::make_unique<juce::XmlElement> (settings);
    copy->setTagName (typeId);
    widgetDefaults->addChildElement (copy.release());
}
