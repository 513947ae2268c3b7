#pragma once

#include <JuceHeader.h>

#include <functional>

/** A small button of a frame's chrome: a pointing-hand cursor, a hover state its painting reads,
    and a click that is a press and release without a drag in between. Subclasses paint it.
    Message thread. */
class FrameChromeButton : public juce::Component
{
public:
    FrameChromeButton();

    /** A press and release without a drag in between. */
    std::function<void()> onClick;

    bool isHovered() const noexcept   { return hovered; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameChromeButton)
};
