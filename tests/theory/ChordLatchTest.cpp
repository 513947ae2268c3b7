/*
 * Feeds a ChordLatch timed lists of sounding and pressed notes and checks which chord it keeps as
 * keys go up. Most cases pass rows through run(), which calls update() and then compares its
 * result, the latched notes and the holding flag. The latch remembers the notes, times and
 * settings of earlier updates, so the order of rows matters. The hold settings are shared by all
 * latches, and a change to them reaches a latch only at its next update().
 */
#include "theory/ChordLatch.h"
#include "theory/HoldSettings.h"

#include "support/ScopedHoldSettings.h"

#include <gtest/gtest.h>

namespace
{
using Notes = std::vector<int>;

// Each shorter list is a subset of the longer one, which is what makes a step from CEG to CE a
// partial release.
const Notes CEG{60, 64, 67};
const Notes CE{60, 64};
const Notes C{60};
const Notes none{};

struct Step
{
    Notes sounding;
    double time;
    // This is what update() returns. It can be true with the same notes, after a setting change
    // for example, and false while the holding flag flips.
    bool expectedChanged;
    Notes expectedLatched;
    bool expectedHolding;
};

class ChordLatchTest : public ::testing::Test
{
protected:
    // Built anew for each test. Cases such as the first one never switch hold off themselves, so
    // they rely on it being off when they start.
    tonefold::test::ScopedHoldSettings holdSettings;

    /** Feeds the steps in order (the sounding notes double as the pressed ones). */
    static void run (ChordLatch& latch, std::initializer_list<Step> steps)
    {
        int index = 0;

        for (const auto& step : steps)
        {
            SCOPED_TRACE ("step " + std::to_string (index++) + " at " + std::to_string (step.time) + " ms");
            EXPECT_EQ (latch.update (step.sounding, step.sounding, step.time), step.expectedChanged);
            EXPECT_EQ (latch.latchedNotes, step.expectedLatched);
            EXPECT_EQ (latch.holding, step.expectedHolding);
        }
    }
};

TEST_F (ChordLatchTest, WithHoldOffItFollowsTheNotes)
{
    ChordLatch latch;
    run (latch, {
                    {CEG, 0, true, CEG, false},
                    {CEG, 16, false, CEG, false},
                    {CE, 32, true, CE, false},
                    {none, 48, true, none, false},
                });
}

// The full release returns false because the latched chord stays, though holding turns true. The
// lone 62 is not part of that chord, so it replaces it at once.
TEST_F (ChordLatchTest, FullReleaseKeepsTheChordAndTheNextChordReplacesIt)
{
    setHoldLastChord (true);
    ChordLatch latch;
    run (latch, {
                    {CEG, 0, true, CEG, false}, // a new latch sees the setting change
                    {none, 16, false, CEG, true},
                    {none, 32, false, CEG, true},
                    {{62}, 48, true, {62}, false},
                });
    EXPECT_FALSE (latch.heldDiffers);
}

// The wait starts at 100 ms, where C E is first seen: 200 is only 100 ms in, 250 is exactly 150
// and already commits. Until then the full chord stays latched.
TEST_F (ChordLatchTest, PartialReleaseLatchesOnlyAfterTheNotesStay150Ms)
{
    setHoldLastChord (true);
    ChordLatch latch;
    run (latch, {
                    {CEG, 0, true, CEG, false},
                    {CE, 100, false, CEG, false},
                    {CE, 200, false, CEG, false},
                    {CE, 250, true, CE, false}, // 150 ms after the first update that saw C E
                });
}

// At 300 ms the release of G is 200 ms old, but C alone has stood for only 100, so the commit
// waits until 350.
TEST_F (ChordLatchTest, AnotherPartialReleaseRestartsTheTiming)
{
    setHoldLastChord (true);
    ChordLatch latch;
    run (latch, {
                    {CEG, 0, true, CEG, false},
                    {CE, 100, false, CEG, false},
                    {C, 200, false, CEG, false},
                    {C, 300, false, CEG, false},
                    {C, 350, true, C, false},
                });
    EXPECT_FALSE (latch.heldDiffers);
}

// During the wait the flag tells that the keys held, C E, are no longer the latched C E G.
TEST_F (ChordLatchTest, PartialReleaseShowsThatTheHeldChordDiffers)
{
    setHoldLastChord (true);
    ChordLatch latch;
    latch.update (CEG, CEG, 0);
    latch.update (CE, CE, 10);
    EXPECT_TRUE (latch.heldDiffers);
}

// The added 71 makes the notes no subset of the latched chord, so there is no 150 ms wait.
TEST_F (ChordLatchTest, MoreNotesCommitAtOnce)
{
    setHoldLastChord (true);
    ChordLatch latch;
    run (latch, {
                    {CEG, 0, true, CEG, false},
                    {{60, 64, 67, 71}, 16, true, {60, 64, 67, 71}, false},
                });
}

TEST_F (ChordLatchTest, CommitPendingLatchesASubsetAtOnce)
{
    setHoldLastChord (true);
    ChordLatch latch;
    latch.update (CEG, CEG, 0);
    // The request lets the next update skip the wait, which would otherwise run until 166 ms, and
    // is used up by it.
    latch.commitPending = true;
    EXPECT_TRUE (latch.update (CE, CE, 16));
    EXPECT_EQ (latch.latchedNotes, CE);
    EXPECT_FALSE (latch.commitPending);

    // A request that outlived the silence would apply to a later chord.
    latch.commitPending = true;
    EXPECT_FALSE (latch.update (none, none, 32));
    EXPECT_FALSE (latch.commitPending) << "silence clears the request";
}

TEST_F (ChordLatchTest, TogglingHoldLatchesTheCurrentNotes)
{
    ChordLatch latch;
    latch.update (CEG, CEG, 0);
    setHoldLastChord (true);
    EXPECT_TRUE (latch.update (CEG, CEG, 16)) << "same notes, but the setting changed";
    latch.update (none, none, 32);
    EXPECT_TRUE (latch.holding);
    setHoldLastChord (false);
    // With hold off and no key down, the kept chord is dropped, which counts as a change.
    EXPECT_TRUE (latch.update (none, none, 48));
    EXPECT_TRUE (latch.latchedNotes.empty());
    EXPECT_FALSE (latch.holding);
}

// Each latch remembers the settings generation it last saw, so one refreshing does not use up the
// news for the other, and each reports it once.
TEST_F (ChordLatchTest, HoldSettingsGenerationRefreshesEveryLatchWhileHoldIsOn)
{
    setHoldLastChord (true);
    ChordLatch first, second;
    first.update (CEG, CEG, 0);
    second.update (CEG, CEG, 0);

    const auto generation = holdSettingsGeneration();
    setHoldFadeHeld (true);
    EXPECT_EQ (holdSettingsGeneration(), generation + 1);
    EXPECT_TRUE (first.update (CEG, CEG, 16));
    EXPECT_TRUE (second.update (CEG, CEG, 16));
    EXPECT_FALSE (first.update (CEG, CEG, 32));

    setHoldFadeHeld (true);
    EXPECT_EQ (holdSettingsGeneration(), generation + 1) << "the same value changes nothing";
    EXPECT_FALSE (first.update (CEG, CEG, 48));

    setHoldLabelOnly (true);
    EXPECT_TRUE (first.update (CEG, CEG, 64));
}

// The changed setting matters only to a latch that holds, so the same notes report nothing here.
TEST_F (ChordLatchTest, GenerationChangesAreIgnoredWithHoldOff)
{
    ChordLatch latch;
    latch.update (CEG, CEG, 0);
    setHoldLabelOnly (true);
    EXPECT_FALSE (latch.update (CEG, CEG, 16));
}

TEST_F (ChordLatchTest, ResetEmptiesTheLatchAndRefreshesAtTheNextUpdate)
{
    setHoldLastChord (true);
    ChordLatch latch;
    latch.update (CEG, CEG, 0);
    latch.update (none, none, 16);
    ASSERT_TRUE (latch.holding);

    // The reset itself empties the latch; the next update then reports a change even for silence,
    // so that a display following it can clear.
    latch.reset();
    EXPECT_TRUE (latch.latchedNotes.empty());
    EXPECT_FALSE (latch.holding);
    EXPECT_FALSE (latch.heldDiffers);

    EXPECT_TRUE (latch.update (none, none, 32)) << "a reset always reports a change";
    EXPECT_FALSE (latch.update (none, none, 48));
    EXPECT_FALSE (latch.holding) << "nothing was latched since the reset";
}

// C E lasts only from 32 to 48 ms, too short to commit, so the full release keeps C E G. The
// outcome is the same for either value of the setting.
TEST_F (ChordLatchTest, ALatchThatAlwaysHoldsIgnoresTheSetting)
{
    for (const auto setting : { false, true })
    {
        SCOPED_TRACE (setting ? "hold setting on" : "hold setting off");
        setHoldLastChord (setting);

        ChordLatch latch;
        latch.holdMode = ChordLatch::HoldMode::alwaysHold;
        run (latch, {
                        {C, 0, true, C, false},
                        {CEG, 16, true, CEG, false},
                        {CE, 32, false, CEG, false},
                        {none, 48, false, CEG, true},
                    });

        // Flipping the setting is no news to it, and a reset keeps the mode.
        setHoldLastChord (! setting);
        EXPECT_FALSE (latch.update (none, none, 64));
        EXPECT_TRUE (latch.holding);

        latch.reset();
        EXPECT_EQ (latch.holdMode, ChordLatch::HoldMode::alwaysHold);
        // After the reset no older chord is latched, so C E is taken at once instead of waiting as
        // a partial release.
        EXPECT_TRUE (latch.update (CE, CE, 80));
        EXPECT_FALSE (latch.update (none, none, 96));
        EXPECT_TRUE (latch.holding);
    }
}

// The two lists differ here, and the pressed one is stored beside the sounding one. The sounding
// notes stay the same in the second update.
TEST_F (ChordLatchTest, PressedNotesAreLatchedWithTheSoundingOnes)
{
    ChordLatch latch;
    EXPECT_TRUE (latch.update (CEG, C, 0));
    EXPECT_EQ (latch.latchedPressed, C);
    EXPECT_TRUE (latch.update (CEG, none, 16)) << "a change of the pressed notes alone counts";
    EXPECT_TRUE (latch.latchedPressed.empty());
}
} // namespace
