#pragma once

#include <JuceHeader.h>

/** An on/off switch for settings rows. */
class ToggleSwitch final : public juce::Component
{
public:
    ToggleSwitch() = default;

    std::function<void (bool)> onChange;

    /** Stores, repaints and (when notify) reports only a change. */
    void setOn (bool shouldBeOn, bool notify);
    bool isOn() const noexcept   { return on; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
