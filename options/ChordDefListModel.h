#pragma once

#include "options/ChordDefRowComponent.h"

#include <functional>
#include <vector>

/** The list box model of the definitions list. It reads and edits the panel's own list in place;
    each row action checks that its row still exists, since a row component can outlive a shrinking
    list. Message thread only. */
class ChordDefListModel final : public juce::ListBoxModel
{
public:
    ChordDefListModel() = default;

    /** The list shown and edited; not owned. */
    std::vector<ChordDefinition>* definitions = nullptr;

    int namingStyle = 0;
    int keyIndex = 0;

    /** The list box that shows this model; not owned. */
    juce::ListBox* listBox = nullptr;

    /** A row action changed the list. */
    std::function<void()> onListChanged;

    /** A row's "Edit". */
    std::function<void (int row)> onEditRow;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;

    // The row actions, by index; stale indices do nothing.
    void toggleOn (int row);
    void toggleScope (int row);
    void editRow (int row);
    void deleteRow (int row);

private:
    bool holds (int row) const;
    void listChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordDefListModel)
};
