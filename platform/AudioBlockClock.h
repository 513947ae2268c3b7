#pragma once

#include <juce_core/juce_core.h>

/** Keeps a stream of audio blocks stamped with times on one sample clock: a block that starts
    after the samples written so far is preceded by silence, one that starts before them loses its
    overlapping start. Times are in 100-nanosecond units from the start of the clip. */
class AudioBlockClock final
{
public:
    struct Step
    {
        int silenceFrames = 0; // frames of silence to write first
        int skipFrames = 0;    // frames at the start of the block to leave out
    };

    explicit AudioBlockClock (int sampleRate);

    /** A block of this many frames arrives at this time; the caller writes what the step says. */
    Step place (juce::int64 time, int frames);

    juce::int64 getWrittenFrames() const noexcept { return written; }

private:
    const int rate;
    juce::int64 written = 0;
};
