/*
 * Plays timed lists of held notes into a BassNoteKeeper and checks when a released low note is put
 * back under the notes that follow. Each case is a table of frames that run() passes to update(),
 * comparing the return value, the state and the edited note list. The keeper carries its state
 * from frame to frame, so the rows depend on their order and on rising times. The two settings it
 * obeys live outside it, and the fixture switches them on before each case and off afterwards.
 */
#include "theory/BassNoteKeeper.h"
#include "theory/HoldSettings.h"

#include <gtest/gtest.h>

namespace
{
using Notes = std::vector<int>;

constexpr int C2 = 36, E4 = 64, G4 = 67, C5 = 72, B1 = 35;

// Times are absolute milliseconds, not steps. In these tables state 0 means no bass is waiting, 1
// that a released bass waits for a chord, and 2 that it is kept under one.
struct Frame
{
    Notes played;
    double time;
    bool expectedKept;
    int expectedState;
};

class BassNoteKeeperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setHoldLastChord (true);
        setKeepBassNote (true);
    }

    // The settings outlive the keeper, so leaving them on would change what later tests in the
    // same process see.
    void TearDown() override
    {
        setHoldLastChord (false);
        setKeepBassNote (false);
    }

    /** Feeds fresh note lists frame by frame (played notes double as pressed ones) and checks
        that the kept note is inserted exactly while the keeper reports it. */
    static void run (BassNoteKeeper& keeper, std::initializer_list<Frame> frames)
    {
        int index = 0;

        for (const auto& frame : frames)
        {
            SCOPED_TRACE ("frame " + std::to_string (index++) + " at " + std::to_string (frame.time) + " ms");
            // update() edits its first argument, so it gets a copy; the played notes stay intact
            // as the pressed list and as the base of the expected result.
            auto sounding = frame.played;
            EXPECT_EQ (keeper.update (sounding, frame.played, frame.time), frame.expectedKept);
            EXPECT_EQ (keeper.state, frame.expectedState);

            auto expected = frame.played;

            // A kept note that is also being played is expected once, not twice. Otherwise it is
            // expected in ascending place: 64, 67, 72 with 36 kept becomes 36, 64, 67, 72.
            if (frame.expectedKept && std::find (expected.begin(), expected.end(), keeper.keptNote) == expected.end())
            {
                expected.push_back (keeper.keptNote);
                std::sort (expected.begin(), expected.end());
            }

            EXPECT_EQ (sounding, expected);
        }
    }
};

TEST_F (BassNoteKeeperTest, ReleasedBassIsKeptUnderTheChordThatFollows)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{}, 100, false, 1},
                     {{E4, G4, C5}, 600, true, 2},
                     {{E4, G4, C5}, 900, true, 2},
                     {{E4, G4}, 1000, true, 2}, // releasing an upper note keeps it
                     {{}, 1100, false, 0},      // all notes stop
                 });
    // The kept note still reads C2 after the keep has ended, so this field alone does not tell
    // whether a keep is active.
    EXPECT_EQ (keeper.keptNote, C2);
}

// A lone E4 already sounds over the kept bass while the state is still 1; only the second note at
// 216 ms moves it to 2.
TEST_F (BassNoteKeeperTest, ChordBuiltUpNoteByNoteIsKeptFromTheFirstNote)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{}, 100, false, 1},
                     {{E4}, 200, true, 1},
                     {{E4, G4}, 216, true, 2},
                 });
}

// Here the kept C2 itself is played again, which ends the keep.
TEST_F (BassNoteKeeperTest, ALowerNoteEndsTheKeep)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{}, 100, false, 1},
                     {{E4, G4}, 200, true, 2},
                     {{C2, E4, G4}, 300, false, 0},
                 });
}

// The window runs from the start of the keep at 200 ms: 340 is 140 ms in, 360 is 160. The note
// added at 340 does not restart it, or 360 would still pass.
TEST_F (BassNoteKeeperTest, ANewNoteEndsTheKeepOnlyAfter150Ms)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{}, 100, false, 1},
                     {{E4, G4}, 200, true, 2},
                     {{E4, G4, C5}, 340, true, 2},      // within 150 ms of the keep
                     {{E4, G4, C5, 76}, 360, false, 0}, // too late
                 });
}

// The limit is inclusive: 1600 is exactly 1500 ms after the release at 100 and still waits, 1601
// gives up.
TEST_F (BassNoteKeeperTest, PendingBassExpiresAfter1500MsOfSilence)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{}, 100, false, 1},
                     {{}, 1600, false, 1},
                     {{}, 1601, false, 0},
                     {{E4, G4, C5}, 1700, false, 0},
                 });
}

// The 150 ms count from the single note at 200 ms, not from the bass release at 100, and 350 is
// still inside.
TEST_F (BassNoteKeeperTest, ASingleUpperNoteEndsThePendingBassAfter150Ms)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{}, 100, false, 1},
                     {{E4}, 200, true, 1},
                     {{E4}, 350, true, 1},
                     {{E4}, 351, false, 0},
                 });
}

TEST_F (BassNoteKeeperTest, NoteHeldAcrossTheBassReleaseIsNotAChord)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{C2, G4}, 100, false, 0},
                     {{G4}, 200, false, 0},
                 });
    // G4 was already down when C2 went up, so nothing is left waiting; -1 stands for no note.
    EXPECT_EQ (keeper.candidateNote, -1);
}

// With no silent frame between, one update goes from state 0 straight to 2.
TEST_F (BassNoteKeeperTest, BassReleasedStraightIntoAChordIsKept)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{E4, G4, C5}, 100, true, 2},
                 });
}

TEST_F (BassNoteKeeperTest, BassReleasedIntoALowerNoteIsNotKept)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2}, 0, false, 0},
                     {{B1, G4}, 100, false, 0},
                 });
    EXPECT_EQ (keeper.candidateNote, -1);
}

TEST_F (BassNoteKeeperTest, AChordReleasedIsNoBassNote)
{
    BassNoteKeeper keeper;
    run (keeper, {
                     {{C2, E4}, 0, false, 0},
                     {{}, 100, false, 0},
                     {{E4, G4, C5}, 200, false, 0},
                 });
}

TEST_F (BassNoteKeeperTest, InactiveWithoutBothSettings)
{
    for (auto [hold, keep] : {std::pair{true, false}, std::pair{false, true}})
    {
        SCOPED_TRACE (std::to_string (hold) + " " + std::to_string (keep));
        setHoldLastChord (hold);
        setKeepBassNote (keep);

        BassNoteKeeper keeper;
        run (keeper, {
                         {{C2}, 0, false, 0},
                         {{}, 100, false, 0},
                         {{E4, G4, C5}, 200, false, 0},
                     });
        // The keeper goes on recording the last notes even while the settings keep it inactive.
        EXPECT_EQ (keeper.previousNotes, (Notes{E4, G4, C5}));
    }
}

TEST_F (BassNoteKeeperTest, ResetReturnsToTheConstructedState)
{
    BassNoteKeeper keeper;
    Notes notes{C2};
    keeper.update (notes, notes, 0);
    notes = {};
    keeper.update (notes, notes, 100);
    // Resetting a keeper that had nothing pending would prove little, so the case stops here
    // unless a bass is waiting.
    ASSERT_EQ (keeper.state, 1);

    keeper.reset();
    EXPECT_EQ (keeper.state, 0);
    EXPECT_EQ (keeper.keptNote, -1);
    EXPECT_EQ (keeper.candidateNote, -1);
    EXPECT_EQ (keeper.mostNotes, 0u);
    EXPECT_TRUE (keeper.previousNotes.empty());
    EXPECT_TRUE (keeper.previousPressed.empty());
    EXPECT_FALSE (keeper.singleNoteSeen);
}
} // namespace
