/*
 * Feeds a list box with one editable component per audio source and carries the edits back. A
 * refresh copies the row's data into a new or reused component; the component's callbacks change
 * the entry in rows, report it to the owner through the optional on...Changed functions and,
 * except for gain, refresh the list.
 */
#include "options/AudioSourceListModel.h"

#include "options/SourceRowComponent.h"

AudioSourceListModel::~AudioSourceListModel() = default;

int AudioSourceListModel::getNumRows()
{
    return (int) rows.size();
}

juce::Component* AudioSourceListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
    {
        // The list box hands over ownership of the existing component, so one that is not returned
        // must be deleted here.
        delete existing;
        return nullptr;
    }

    auto* component = dynamic_cast<SourceRowComponent*> (existing);

    if (component == nullptr)
    {
        delete existing;
        component = new SourceRowComponent();
    }

    // A reused component may have served another row, so its callbacks are bound again to the
    // current row number.
    bindRow (*component, row);
    component->row.assign (rows[(size_t) row]);
    // Sent without notification, so that showing the stored gain is not taken for a change by the
    // user.
    component->gainSlider.setValue (component->row.gain, juce::dontSendNotification);
    component->gainSlider.setVisible (component->row.available && component->row.enabled);
    component->setInterceptsMouseClicks (true, true);
    component->repaint();
    return component;
}

// The callbacks capture this model, so it must outlive the components it has bound.
void AudioSourceListModel::bindRow (SourceRowComponent& component, int row)
{
    // Each callback looks the row up again: the rows may have been replaced since the component
    // was bound.
    component.onToggle = [this, row]
    {
        if (! juce::isPositiveAndBelow (row, (int) rows.size()) || ! rows[(size_t) row].available)
            return;

        auto& source = rows[(size_t) row];
        source.enabled = ! source.enabled;

        // The entry is updated before the owner hears of it, and source is not used after the
        // call, which may replace the rows.
        if (onEnabledChanged != nullptr)
            onEnabledChanged (source.sourceId, source.enabled);

        updateList();
    };

    component.onGain = [this, row] (float gain)
    {
        if (! juce::isPositiveAndBelow (row, (int) rows.size()))
            return;

        auto& source = rows[(size_t) row];
        source.gain = gain;

        if (onGainChanged != nullptr)
            onGainChanged (source.sourceId, gain);
    };

    component.onTrackToggled = [this, row] (int track)
    {
        if (! juce::isPositiveAndBelow (row, (int) rows.size()))
            return;

        auto& source = rows[(size_t) row];

        // Valid tracks are 0 to 3, which also keeps the shift below in range.
        if (source.tracksLocked || track < 0 || track > 3)
            return;

        // Flips one bit per track: with mask 5 (tracks 0 and 2), toggling track 1 gives 7 and
        // toggling track 0 gives 4.
        source.trackMask ^= 1 << track;

        if (onTracksChanged != nullptr)
            onTracksChanged (source.sourceId, source.trackMask);

        updateList();
    };

    component.onMonoToggled = [this, row] (bool mono)
    {
        if (! juce::isPositiveAndBelow (row, (int) rows.size()))
            return;

        auto& source = rows[(size_t) row];
        source.mono = mono;

        if (onMonoChanged != nullptr)
            onMonoChanged (source.sourceId, mono);

        updateList();
    };
}

void AudioSourceListModel::updateList()
{
    if (listBox != nullptr)
    {
        // Updating the content runs refreshComponentForRow for the visible rows, which brings the
        // changed entries into their components.
        listBox->updateContent();
        listBox->repaint();
    }
}

std::unique_ptr<AudioSourceListModel> createAudioSourceListModel()
{
    return std::make_unique<AudioSourceListModel>();
}
