#pragma once

#include <JuceHeader.h>

#include <functional>

/** The settings button a selected frame shows in edit mode. Message thread. */
class WidgetGearButton final : public juce::Component
{
public:
    WidgetGearButton();

    /** A press and release without a drag in between. */
    std::function<void()> onClick;

    bool isHovered() const noexcept   { return hovered; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetGearButton)
};
