#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class Metronome;

/** Sets the metronome's tempo from the user's taps: the average of the recent intervals, with a
    running average once five intervals are in. Message thread only. */
class TapTempo final
{
public:
    /** Milliseconds from a high-resolution clock. */
    using Clock = std::function<double()>;

    /** Without a clock, juce::Time::getMillisecondCounterHiRes is used. */
    explicit TapTempo (Metronome& metronome, Clock clock = {});

    /** Registers a tap now. Returns the tempo it set (20..400 bpm), or 0 when this tap sets none:
        the first tap, the first after a pause of more than two seconds, taps less than a
        millisecond apart, or while the metronome follows a tempo from outside. */
    double tap();

private:
    static constexpr double restartAfterMs = 2000.0;
    static constexpr int averagedIntervals = 4;

    Metronome& metronome;
    Clock clock;
    bool hasLastTap = false;
    double lastTapMs = 0.0;
    double intervalSumMs = 0.0;
    int intervalCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapTempo)
};
