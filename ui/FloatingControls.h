#pragma once

#include "ui/IconTextButton.h"

/** In focus mode the editor hides all its chrome; this small always-on-top window carries the one
    button that leads back. It sits at the editor's top-right corner and shows only while this
    process owns the foreground. Standalone application only. Message thread only. */
class FloatingControls final : public juce::Component,
                               private juce::Timer
{
public:
    FloatingControls();
    ~FloatingControls() override;

    static constexpr int followIntervalMs = 33;
    static constexpr int buttonSize = 28;

    std::function<void()> onLeaveFocusMode;

    /** Follows area (in target's coordinates) of target and shows the window when it may be seen. */
    void showFor (juce::Component* target, juce::Rectangle<int> area);

    /** Places the window at the area's top-right corner on screen (only when that changed). */
    void updatePosition();

    void hideControls();

    bool isFollowing() const noexcept           { return isTimerRunning(); }
    IconTextButton& getButton() noexcept        { return button; }

    void resized() override;

    /** Every 33 ms: hides and stops when the target disappears or is minimised; otherwise follows
        the foreground and the target. */
    void timerCallback() override;

private:
    juce::Component::SafePointer<juce::Component> target;
    juce::Rectangle<int> targetArea;
    IconTextButton button { {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingControls)
};
