#pragma once

#include <JuceHeader.h>

#include <functional>

/** "Bring back" on the placeholder a popped-out widget leaves in its frame. Message thread. */
class PopBackButton final : public juce::Component
{
public:
    PopBackButton();

    /** A press and release without a drag in between. */
    std::function<void()> onClick;

    bool isHovered() const noexcept   { return hovered; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopBackButton)
};
