#include "platform/VideoFrameGrid.h"

namespace
{
constexpr juce::int64 ticksPerSecond = 10'000'000;
}

VideoFrameGrid::VideoFrameGrid (int framesPerSecond) : fps (juce::jmax (1, framesPerSecond))
{
}

juce::int64 VideoFrameGrid::slotOf (juce::int64 time) const
{
    if (time <= 0)
        return 0;

    // Rounded to the nearest slot in whole numbers: (time * fps + half a second) / one second.
    return (time * fps + ticksPerSecond / 2) / ticksPerSecond;
}

VideoFrameGrid::Step VideoFrameGrid::place (juce::int64 time, juce::int64 duration)
{
    const auto slot = slotOf (time);
    Step step;

    if (heldSlot < 0)
    {
        // The first frame also covers any slots before it, so the clip starts with a picture.
        step.action = Action::hold;
    }
    else if (slot == heldSlot)
    {
        step.action = Action::replace;
    }
    else if (slot < heldSlot)
    {
        step.action = Action::drop;
        return step;
    }
    else
    {
        step.writeHeld = (int) (slot - written);
        written = slot;
    }

    heldSlot = slot;
    heldEnd = time + juce::jmax ((juce::int64) 0, duration);
    return step;
}

void VideoFrameGrid::extendTo (juce::int64 endTime)
{
    if (heldSlot >= 0)
        heldEnd = juce::jmax (heldEnd, endTime);
}

int VideoFrameGrid::finish()
{
    if (heldSlot < 0)
        return 0;

    const auto end = juce::jmax (heldSlot + 1, slotOf (heldEnd));
    const auto copies = (int) (end - written);
    written = end;
    heldSlot = -1;
    return copies;
}
