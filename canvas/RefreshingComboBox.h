#pragma once

#include <JuceHeader.h>

#include <functional>

/** A drop-down that lets its owner rebuild the items each time the list is about to open, for
    lists that change behind the program's back (MIDI devices being plugged in). */
class RefreshingComboBox final : public juce::ComboBox
{
public:
    RefreshingComboBox() = default;

    std::function<void()> onBeforePopup;

    void showPopup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefreshingComboBox)
};
