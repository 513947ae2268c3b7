#pragma once

#include <juce_core/juce_core.h>

/** Puts frames stamped with times onto a constant frame-rate grid, so that a file written at a
    fixed rate keeps the pictures where their times say. One frame is held back: it is written once
    the next slot is reached, as often as the slots it covers (a still window repeats its last
    picture); a later frame for the same slot replaces it, and a frame for a slot already passed is
    dropped. Times are in 100-nanosecond units from the start of the clip. */
class VideoFrameGrid final
{
public:
    enum class Action
    {
        hold,    // the new frame becomes the held one
        replace, // the new frame replaces the held one (same slot)
        drop     // the new frame comes too late
    };

    struct Step
    {
        int writeHeld = 0; // copies of the held frame to write before acting on the new one
        Action action = Action::hold;
    };

    explicit VideoFrameGrid (int framesPerSecond);

    /** The slot a time falls into (the nearest grid point). */
    juce::int64 slotOf (juce::int64 time) const;

    /** A frame with this time and duration arrives. */
    Step place (juce::int64 time, juce::int64 duration);

    /** The held frame lasts at least until this time (a clip whose last frames could not be taken
        still lasts as long as its take). Nothing changes before the first frame. */
    void extendTo (juce::int64 endTime);

    /** At the end: copies of the held frame still to write, so that the clip lasts until the end
        of the last frame. 0 when no frame came. */
    int finish();

    /** Slots written so far (after the caller carried out every step). */
    juce::int64 getWrittenSlots() const noexcept { return written; }

private:
    const int fps;
    juce::int64 heldSlot = -1;
    juce::int64 heldEnd = 0;
    juce::int64 written = 0;
};
