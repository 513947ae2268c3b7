#pragma once

#include <JuceHeader.h>

#include <functional>

/** Runs a window's frames on the message thread: the frame, then at once the paint of what it
    changed. Painting with the frame keeps each frame's work in one piece: the framework's own
    repaint timer would otherwise paint at a rate of its own, now and then just when a frame is
    due, and the frame that waits for it sets the timer's next period late by as much. The window
    still paints whatever else asks for it at its own rate. Message thread only. */
class EditorFrameTimer final : private juce::Timer
{
public:
    /** frame runs on every tick; the window paints is that of owner, when it has one. */
    EditorFrameTimer (juce::Component& owner, std::function<void()> frame);
    ~EditorFrameTimer() override;

    void start (int intervalMs)                   { startTimer (intervalMs); }
    void stop()                                   { stopTimer(); }
    int getInterval() const noexcept              { return getTimerInterval(); }

private:
    void timerCallback() override;

    juce::Component& owner;
    std::function<void()> frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorFrameTimer)
};
