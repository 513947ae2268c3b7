#include "editor/EditorFrameTimer.h"

#include "platform/X11EventQueue.h"

EditorFrameTimer::EditorFrameTimer (juce::Component& ownerToPaint, std::function<void()> frameToRun)
    : owner (ownerToPaint), frame (std::move (frameToRun))
{
}

EditorFrameTimer::~EditorFrameTimer()
{
    stopTimer();
}

void EditorFrameTimer::timerCallback()
{
    frame();

    if (auto* peer = owner.getPeer())
        peer->performAnyPendingRepaintsNow();

    // What the frame and the painting asked of the display server can have taken in input the
    // framework's loop would not look at until more arrived.
    X11EventQueue::deliverWaitingEvents();
}
