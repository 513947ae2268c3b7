/*
 * Drives ChordRoad one frame at a time on a clock the tests step themselves. Each frame passes in
 * the sounding and the pressed notes, and the road decides whether to broadcast a live and a held
 * snapshot and whether an armed capture fires. The fixture collects both kinds of callback in
 * lists, and the tests compare these with tables of frames. State builds up from frame to frame in
 * the one road of a test, so the order of the frames is part of every case.
 */
#include "editor/ChordRoad.h"
#include "theory/ActiveChordDefinitions.h"
#include "theory/HoldSettings.h"

#include "support/AllocationCounter.h"
#include "support/ScopedHoldSettings.h"

#include <gtest/gtest.h>

namespace
{
using Notes = std::vector<int>;

const Notes CEG { 60, 64, 67 };
const Notes CE { 60, 64 };
const Notes C { 60 };
// Three notes but one pitch class, as all of them are multiples of 12. This is the case that tells
// counting notes from counting pitch classes.
const Notes octaveC { 48, 60, 72 };
const Notes none {};

constexpr double frameMs = 16.0;

/** One frame of the table: what the processor reports, and what the widgets must receive. */
struct Frame
{
    // Sounding includes notes held by the pedal, pressed only the keys that are down, so the two
    // can differ.
    Notes sounding;
    Notes pressed;
    bool expectBroadcast;
    Notes expectedLive {};     // checked only when a broadcast is expected
    Notes expectedHeld {};
    // True where the held snapshot shows a chord whose keys have been released.
    bool expectedShowingHeld = false;
    // The player's running jump count, not the jumps of this frame. It is the change from the
    // frame before that matters.
    int jumps = 0;
};

struct Broadcast
{
    // Held by value, so a broadcast can be examined after later frames have replaced the road's
    // own notes.
    ChordSnapshot live, held;
};

class ChordRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other tests of this process may have replaced the chord definitions; start level.
        road.lastDefinitionsGeneration = chordDefinitionsGeneration();
        // The callbacks capture the fixture, which owns the road, so they cannot be called after
        // it has gone.
        road.onBroadcast = [this] (const ChordSnapshot& live, const ChordSnapshot& held) { sent.push_back ({ live, held }); };
        road.onCaptureFired = [this] (const Notes& notes, int target) { captures.push_back ({ notes, target }); };
    }

    /** Runs one frame on the stepped clock and returns whether it broadcast. */
    bool frame (const Notes& sounding, const Notes& pressed, int jumps = 0)
    {
        // The clock moves before the road runs, so afterwards now is exactly the time that this
        // frame was given.
        now += frameMs;
        return road.run (sounding, pressed, jumps, now);
    }

    // Plays a table of frames and checks after each one that the return value, the number of
    // callbacks and the snapshots agree.
    void run (std::initializer_list<Frame> frames)
    {
        int index = 0;

        for (const auto& f : frames)
        {
            SCOPED_TRACE ("frame " + std::to_string (index++));
            const auto before = sent.size();
            EXPECT_EQ (frame (f.sounding, f.pressed, f.jumps), f.expectBroadcast);
            // Has to stop here on a mismatch, because sent.back() below would otherwise be an
            // older broadcast or the back of an empty list.
            ASSERT_EQ (sent.size(), before + (f.expectBroadcast ? 1 : 0));

            if (! f.expectBroadcast)
                continue;

            const auto& b = sent.back();
            EXPECT_EQ (b.live.soundingNotes, f.expectedLive);
            EXPECT_EQ (b.held.soundingNotes, f.expectedHeld);
            EXPECT_EQ (b.held.showingHeld, f.expectedShowingHeld);
            EXPECT_FALSE (b.live.showingHeld) << "the live snapshot never shows a held chord";
            EXPECT_FALSE (b.live.heldDiffers);
            EXPECT_EQ (b.live.playerJumpCount, f.jumps);
        }
    }

    // Declared before the road, so it is there first and goes last. Tests that do not switch hold
    // on rely on starting with it off.
    tonefold::test::ScopedHoldSettings holdSettings;
    ChordRoad road;
    double now = 1000.0;
    std::vector<Broadcast> sent;
    std::vector<std::pair<Notes, int>> captures;
};

//==============================================================================
TEST_F (ChordRoadTest, ItBroadcastsOnlyOnFramesWhereTheNotesChanged)
{
    // The first frame is silent because a new road already stands at no notes. Releasing G under
    // the pedal changes the pressed notes alone, which is enough for a broadcast although the
    // snapshots' sounding notes stay the same.
    run ({
        { none, none, false },
        { C, C, true, C, C },
        { C, C, false },
        { CEG, CEG, true, CEG, CEG },
        { CEG, CE, true, CEG, CEG },    // the pedal holds G: the pressed notes alone changed
        { CEG, CE, false },
        { none, none, true, none, none },
        { none, none, false },
    });
}

TEST_F (ChordRoadTest, AFrameWhoseNotesDidNotChangeAllocatesNothing)
{
    if (! tonefold::test::AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    // The first frame broadcasts and may allocate; the second is the first unchanged one. Counting
    // starts after both.
    frame (CEG, CEG);
    frame (CEG, CEG);

    size_t allocations = 0;
    {
        tonefold::test::AllocationCounter counter;

        for (int i = 0; i < 10; ++i)
            frame (CEG, CEG);

        // Read while the counter is still alive, and checked after it has gone, so that the test
        // framework's own allocations are not counted.
        allocations = counter.getAllocationCount();
    }

    EXPECT_EQ (allocations, 0u);
}

TEST_F (ChordRoadTest, ASeekWithTheSameNotesBroadcastsThemAgain)
{
    // The notes are the same throughout. A count staying at 3 is silent, and the step from 3 to 4
    // sends them again, so that the widgets learn of the seek.
    run ({
        { CEG, CEG, true, CEG, CEG, false, 3 },
        { CEG, CEG, false, {}, {}, false, 3 },
        { CEG, CEG, true, CEG, CEG, false, 4 },
    });
}

TEST_F (ChordRoadTest, NewChordDefinitionsBroadcastAgainWithoutANoteChange)
{
    frame (CEG, CEG);
    // Makes sure the road has settled, so the broadcast that follows can only come from the
    // definitions.
    ASSERT_FALSE (frame (CEG, CEG));

    // Sets a copy of the definitions already in use. Their content stays the same for other tests,
    // and the broadcast has to come from the act of setting them, not from a difference.
    const auto saved = *activeChordDefinitions();
    setActiveChordDefinitions (saved);
    EXPECT_TRUE (frame (CEG, CEG));
    EXPECT_EQ (sent.back().live.soundingNotes, CEG);
    EXPECT_FALSE (frame (CEG, CEG)) << "once per change";
}

TEST_F (ChordRoadTest, OnlyTwoOrMorePitchClassesAreRememberedAsTheLastChord)
{
    struct Case
    {
        Notes sounding;
        bool remembered;
    };

    // C and G are two pitch classes and so enough, while the three octaves of C count as one.
    const Case cases[] = { { C, false }, { octaveC, false }, { { 60, 67 }, true }, { CEG, true }, { none, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.sounding));
        // Neither value can come from a frame here, so finding them afterwards proves that the
        // frame left the fields alone.
        road.lastChordNotes = { 1, 2 };
        road.lastChordTimeMs = -1.0;
        frame (c.sounding, c.sounding);

        if (c.remembered)
        {
            EXPECT_EQ (road.lastChordNotes, c.sounding);
            EXPECT_EQ (road.lastChordTimeMs, now);
        }
        else
        {
            EXPECT_EQ (road.lastChordNotes, (Notes { 1, 2 }));
            EXPECT_EQ (road.lastChordTimeMs, -1.0);
        }
    }
}

TEST_F (ChordRoadTest, WithHoldOnAReleasedChordStaysInTheHeldSnapshot)
{
    setHoldLastChord (true);

    // The partial release changes the live notes while the held ones stay at C E G, and the full
    // release turns on the showing flag. The last frame shares no note with the held chord and
    // takes its place at once.
    run ({
        { CEG, CEG, true, CEG, CEG },
        { CE, CE, true, CE, CEG },                   // a partial release keeps the full chord...
        { none, none, true, none, CEG, true },       // ...and the release holds it
        { none, none, false },
        { { 62, 65 }, { 62, 65 }, true, { 62, 65 }, { 62, 65 } },
    });

    // The held snapshot of the partial release shows that the notes differ.
    EXPECT_TRUE (sent[1].held.heldDiffers);
    // Keys are still down in this frame, so the held chord differs from the live one but is not
    // yet shown in place of silence.
    EXPECT_FALSE (sent[1].held.showingHeld);
}

TEST_F (ChordRoadTest, WithHoldOffTheHeldSnapshotIsTheLiveOne)
{
    run ({
        { CEG, CEG, true, CEG, CEG },
        { CE, CE, true, CE, CE },
        { none, none, true, none, none },
    });

    // Compares the whole snapshots, so every field they compare has to match, not just the notes.
    EXPECT_EQ (sent[0].live, sent[0].held);
}

TEST_F (ChordRoadTest, WhenTheKeeperLetsItsBassGoTheRemainingNotesLatchAtOnce)
{
    setHoldLastChord (true);
    setKeepBassNote (true);
    const Notes C2 { 36 }, E4 { 64 }, keptUnderE4 { 36, 64 };

    // A bass note alone, released, then a single note above it: kept under it for a while.
    frame (C2, C2);
    frame (none, none);
    // One key is down, but two notes sound: the kept bass 36 joins the pressed 64 in the live and
    // the held snapshot.
    ASSERT_TRUE (frame (E4, E4));
    EXPECT_TRUE (road.bassKeptSeen);
    EXPECT_EQ (sent.back().live.soundingNotes, keptUnderE4);
    EXPECT_TRUE (sent.back().live.bassKept);
    EXPECT_TRUE (sent.back().held.bassKept);

    // Past the late-note time the keeper lets go. E4 alone is a part of the latched chord, which
    // would wait out the partial-release time; the keeper's release latches it at once.
    now += BassNoteKeeper::lateNoteMs;
    // The input is the same as in the frame before. The broadcast comes from the bass note
    // dropping out once the time has passed.
    ASSERT_TRUE (frame (E4, E4));
    EXPECT_FALSE (road.bassKeptSeen);
    EXPECT_EQ (sent.back().live.soundingNotes, E4);
    EXPECT_EQ (sent.back().held.soundingNotes, E4);
    EXPECT_FALSE (sent.back().held.bassKept);
    // Nothing is left waiting, so the latch took E4 in this very frame and did not start its
    // partial-release timer.
    EXPECT_FALSE (road.chordLatch.commitPending);
}

//==============================================================================
TEST_F (ChordRoadTest, ACaptureFiresOnceOnTheFirstReleasedChordWithHoldOffAndOn)
{
    // Both passes use the same road, so the second also starts after a capture that has fired and
    // must be able to arm again.
    for (const auto hold : { false, true })
    {
        SCOPED_TRACE (hold ? "hold on" : "hold off");
        setHoldLastChord (hold);
        captures.clear();
        road.armCapture (ChordRoad::chordLabelDialog);

        const Notes D { 62 };
        const Notes Dm { 62, 65, 69 };

        frame (C, C);          // a single note, released: no chord to capture
        frame (none, none);
        frame (octaveC, octaveC); // octaves are one pitch class
        frame (none, none);
        EXPECT_TRUE (captures.empty());
        EXPECT_TRUE (road.chordCaptureArmed);

        frame (CE, CE);
        frame (CEG, CEG);
        frame (CE, CE);        // a partial release on the way up
        EXPECT_TRUE (captures.empty()) << "nothing fires while keys are down";
        frame (none, none);

        ASSERT_EQ (captures.size(), 1u);
        // The fullest chord of the gesture is captured, not the two notes that were down last
        // before the release.
        EXPECT_EQ (captures[0].first, CEG);
        EXPECT_EQ (captures[0].second, ChordRoad::chordLabelDialog);
        EXPECT_FALSE (road.chordCaptureArmed);

        frame (Dm, Dm);
        frame (none, none);
        frame (D, D);
        frame (none, none);
        EXPECT_EQ (captures.size(), 1u) << "disarmed after firing";
        // The chord and the single note played after firing must leave no trace, or the next
        // arming would start with an old chord.
        EXPECT_FALSE (road.captureHoldingSeen);
    }
}

TEST_F (ChordRoadTest, AChordHeldWhileArmingIsCapturedOnItsRelease)
{
    frame (CEG, CEG);
    road.armCapture (ChordRoad::optionsCaptureCard);
    // The notes do not change after arming, so the capture must not need a note change to notice a
    // chord that is already down.
    frame (CEG, CEG);
    EXPECT_TRUE (captures.empty());
    frame (none, none);

    ASSERT_EQ (captures.size(), 1u);
    EXPECT_EQ (captures[0].first, CEG);
    // The road hands back the target it was armed with, which is how the receiver knows who asked
    // for the chord.
    EXPECT_EQ (captures[0].second, ChordRoad::optionsCaptureCard);
}

TEST_F (ChordRoadTest, ACaptureDisarmedBeforeTheReleaseFiresNothing)
{
    road.armCapture (ChordRoad::optionsCaptureCard);
    frame (CEG, CEG);
    // Disarmed while the keys are still down, so the release that follows finds nothing to fire.
    road.disarmCapture();
    frame (none, none);
    EXPECT_TRUE (captures.empty());
    EXPECT_FALSE (road.captureHoldingSeen);

    // Armed again, the earlier chord is forgotten: only a new release fires.
    road.armCapture (ChordRoad::chordLabelDialog);
    // An empty frame straight after arming would fire here if the chord from before the disarming
    // were still remembered.
    frame (none, none);
    EXPECT_TRUE (captures.empty());
    frame (CE, CE);
    frame (none, none);
    ASSERT_EQ (captures.size(), 1u);
    EXPECT_EQ (captures[0].first, CE);
}

TEST_F (ChordRoadTest, TheCaptureDoesNotDisturbTheDisplayedChord)
{
    road.armCapture (ChordRoad::optionsCaptureCard);

    // The same tables as without a capture must hold while one is armed; the check below shows
    // that it did fire along the way.
    run ({
        { CEG, CEG, true, CEG, CEG },
        { none, none, true, none, none },   // hold off: the display follows the keys
    });

    EXPECT_EQ (captures.size(), 1u);
}

TEST_F (ChordRoadTest, ResettingTheLatchesStartsAfresh)
{
    setHoldLastChord (true);
    frame (CEG, CEG);
    frame (none, none);
    // Without a chord being held, the reset below would have nothing to undo and the test would
    // prove nothing.
    ASSERT_TRUE (road.chordLatch.holding);

    road.resetLatches();
    // No key moves between the two frames, so this broadcast is what clears the held chord from
    // the widgets.
    EXPECT_TRUE (frame (none, none)) << "the reset latch reports a change";
    EXPECT_TRUE (sent.back().held.soundingNotes.empty());
    EXPECT_FALSE (sent.back().held.showingHeld);
}
} // namespace
