/*
 * Drives TapTempo with a hand-set clock and checks both the tempo each tap returns and the tempo
 * left in the Metronome. The clock is a lambda that reads a local variable, so a test moves time
 * by assigning to it before the next tap. A return of 0 means that the tap set no tempo, and the
 * metronome then keeps the value it had.
 */
#include "engine/Metronome.h"
#include "engine/TapTempo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Tap
    {
        double atMs;
        double expectedTempo;   // 0: this tap sets no tempo
    };

    void runTaps (const std::vector<Tap>& taps, double expectedBpmAfter)
    {
        Metronome metronome;
        double now = 0.0;
        TapTempo tapTempo (metronome, [&now] { return now; });

        for (size_t i = 0; i < taps.size(); ++i)
        {
            SCOPED_TRACE ("tap " + juce::String ((int) i));
            now = taps[i].atMs;
            EXPECT_NEAR (tapTempo.tap(), taps[i].expectedTempo, 1.0e-9);
        }

        EXPECT_NEAR (metronome.bpm.load(), expectedBpmAfter, 1.0e-9);
    }
}

TEST (TapTempoTest, TapsHalfASecondApartGive120FromTheSecondTap)
{
    runTaps ({ { 0.0, 0.0 }, { 500.0, 120.0 }, { 1000.0, 120.0 }, { 1500.0, 120.0 } }, 120.0);
}

TEST (TapTempoTest, APauseOfMoreThanTwoSecondsRestartsTheMeasurement)
{
    // The gap from 1500 to 3501 is 2001 ms, so that tap only starts a new measurement; the next
    // comes 750 ms later, and 60000 / 750 = 80.
    runTaps ({ { 1000.0, 0.0 }, { 1500.0, 120.0 }, { 3501.0, 0.0 }, { 4251.0, 80.0 } }, 80.0);
    runTaps ({ { 1000.0, 0.0 }, { 3000.0, 30.0 } }, 30.0);   // exactly two seconds still counts
}

TEST (TapTempoTest, TapsUnderAMillisecondApartChangeNothing)
{
    runTaps ({ { 1000.0, 0.0 }, { 1000.5, 0.0 }, { 1000.9, 0.0 } }, 120.0);
}

TEST (TapTempoTest, TempoIsClampedTo20To400)
{
    // 60000 / 100 would be 600, which is held at 400.
    runTaps ({ { 0.0, 0.0 }, { 100.0, 400.0 } }, 400.0);
    runTaps ({ { 0.0, 0.0 }, { 1990.0, 60000.0 / 1990.0 } }, 60000.0 / 1990.0);
}

// The 1000 ms gap leaves a weighted sum of 2400; the next 500 ms makes (2400 + 500) * 4/5 / 4 =
// 580 ms.
TEST (TapTempoTest, FromTheFifthIntervalOnNewIntervalsWeighOneFifth)
{
    // Four intervals of 500 ms, then one of 1000 ms: (4 * 500 + 1000) * 4/5 / 4 = 600 ms.
    runTaps ({ { 0.0, 0.0 }, { 500.0, 120.0 }, { 1000.0, 120.0 }, { 1500.0, 120.0 }, { 2000.0, 120.0 },
               { 3000.0, 100.0 }, { 3500.0, 60000.0 / 580.0 } },
             60000.0 / 580.0);
}

TEST (TapTempoTest, TapsAreIgnoredWhileFollowingAnOutsideTempo)
{
    Metronome metronome;
    metronome.following = true;
    double now = 0.0;
    TapTempo tapTempo (metronome, [&now] { return now; });

    EXPECT_EQ (tapTempo.tap(), 0.0);
    now = 500.0;
    EXPECT_EQ (tapTempo.tap(), 0.0);
    EXPECT_EQ (metronome.bpm.load(), 120.0);
}

TEST (TapTempoTest, TheMetronomeOwnsATapTempoOnTheRealClock)
{
    Metronome metronome;
    EXPECT_EQ (metronome.tapTempo.tap(), 0.0);
}
