#pragma once

#include <JuceHeader.h>

/** The small "REC" / "STOPPED" label of the record overlay, shown for 120 ticks of 16 ms when a
    take starts or stops while focus mode hides the status bar; the last 30 ticks fade it out. It
    never takes clicks. Message thread only. */
class RecBadge final : public juce::Component,
                       private juce::Timer
{
public:
    RecBadge();
    ~RecBadge() override;

    static constexpr int shownTicks = 120;
    static constexpr int fadeTicks = 30;
    static constexpr int tickMs = 16;

    /** Shows "REC" (active) or "STOPPED" for the full number of ticks, restarting any showing. */
    void show (bool isActive);

    bool isActive() const noexcept      { return active; }
    int getTicksLeft() const noexcept   { return ticksLeft; }

    /** 1 while fully shown, falling to 0 over the last ticks. */
    float brightness() const noexcept;

    void paint (juce::Graphics&) override;

    /** Every 16 ms: counts down, repaints while fading, hides itself at 0. */
    void timerCallback() override;

private:
    bool active = false;
    int ticksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecBadge)
};
