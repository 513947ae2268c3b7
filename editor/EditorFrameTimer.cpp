#include "editor/EditorFrameTimer.h"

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
}
