#pragma once

#include "options/AudioSourceRow.h"

#include <functional>
#include <memory>
#include <vector>

/** The meter-source list of the Devices page: the rows the editor gives, shown as
    SourceRowComponents, and what the user changes in them reported by source id. Message thread
    only. */
class AudioSourceListModel final : public juce::ListBoxModel
{
public:
    AudioSourceListModel() = default;
    ~AudioSourceListModel() override;

    std::vector<AudioSourceRow> rows;

    std::function<void (int sourceId, bool enabled)> onEnabledChanged;
    std::function<void (int sourceId, float gain)> onGainChanged;
    std::function<void (int sourceId, int trackMask)> onTracksChanged;
    std::function<void (int sourceId, bool mono)> onMonoChanged;

    /** The list that shows the rows, not owned; null until the owner sets it. */
    juce::ListBox* listBox = nullptr;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;

private:
    void bindRow (class SourceRowComponent& component, int row);
    void updateList();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSourceListModel)
};

/** An empty model with no callbacks and no list. */
std::unique_ptr<AudioSourceListModel> createAudioSourceListModel();
