/*
 * Turns each block's time into the nearest sample frame and compares that with the frames already
 * written.
 */
#include "platform/AudioBlockClock.h"

namespace
{
constexpr juce::int64 ticksPerSecond = 10'000'000;
}

AudioBlockClock::AudioBlockClock (int sampleRate) : rate (juce::jmax (1, sampleRate))
{
}

AudioBlockClock::Step AudioBlockClock::place (juce::int64 time, int frames)
{
    const auto start = time <= 0 ? (juce::int64) 0 : (time * rate + ticksPerSecond / 2) / ticksPerSecond;
    Step step;

    if (start > written)
        step.silenceFrames = (int) (start - written);
    else
        step.skipFrames = (int) juce::jmin ((juce::int64) juce::jmax (0, frames), written - start);

    // At 48000 Hz a time of 100000 is frame 480: with 400 frames written, a block of 480 gets 80
    // of silence and the count becomes 960.
    written += step.silenceFrames + juce::jmax (0, frames) - step.skipFrames;
    return step;
}
