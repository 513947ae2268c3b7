#include "engine/TapTempo.h"

#include "engine/Metronome.h"

TapTempo::TapTempo (Metronome& m, Clock c)
    : metronome (m),
      clock (c ? std::move (c) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
}

double TapTempo::tap()
{
    // A tempo from the host or the file wins; taps would be overwritten at the next block.
    if (metronome.following.load (std::memory_order_relaxed))
        return 0.0;

    const auto now = clock();

    if (! hasLastTap || now - lastTapMs > restartAfterMs)
    {
        hasLastTap = true;
        lastTapMs = now;
        intervalSumMs = 0.0;
        intervalCount = 0;
        return 0.0;
    }

    ++intervalCount;
    intervalSumMs += now - lastTapMs;
    lastTapMs = now;

    if (intervalCount > averagedIntervals)
    {
        // From the fifth interval on each new one enters with a weight of one fifth.
        intervalSumMs -= intervalSumMs / intervalCount;
        intervalCount = averagedIntervals;
    }

    const auto averageMs = intervalSumMs / intervalCount;

    if (averageMs < 1.0)
        return 0.0;

    const auto tempo = juce::jlimit (Metronome::minimumBpm, Metronome::maximumBpm, 60000.0 / averageMs);
    metronome.bpm.store (tempo, std::memory_order_relaxed);
    return tempo;
}
