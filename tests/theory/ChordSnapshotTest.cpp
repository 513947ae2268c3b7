/*
 * Checks how sounding and pressed notes become a snapshot with a chord reading, and how user chord
 * definitions override the built-in naming. The active definitions are one list shared by the
 * whole process, replaced as a unit and counted by a generation number. A definition matches by
 * the shape of the notes above the lowest one, so it applies in any transposition. The last tests
 * cover readers that keep or fetch a list while it is being replaced.
 */
#include "theory/ChordSnapshot.h"
#include "theory/ActiveChordDefinitions.h"
#include "theory/HoldSettings.h"
#include "theory/NoteNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Q = ChordQuality;

// The active list outlives a test, so it is emptied both before and after each one; a leftover
// definition would rename chords elsewhere.
class ChordSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override { setActiveChordDefinitions ({}); }
    void TearDown() override { setActiveChordDefinitions ({}); }

    // Mask bits and root count semitones from the lowest note, while the intervals count from the
    // root. With root 9, the intervals 0, 3, 7 and 10 land on 9, 0, 4 and 7, which are exactly the
    // bits set.
    static ChordDefinition aMinorOverC()
    {
        ChordDefinition d;
        d.id = "am7";
        d.mask = (1 << 0) | (1 << 4) | (1 << 7) | (1 << 9);
        d.root = 9;
        d.quality = Q::Minor7;
        d.intervals = {0, 3, 7, 10};
        d.slash = true;
        return d;
    }
};

TEST_F (ChordSnapshotTest, SingleNotesAndOctavesNameNoChord)
{
    // Octaves fold to one pitch class, so three Cs are treated like a single one: no root, but the
    // pitch class is still listed.
    for (const auto& notes : {std::vector<int>{60}, std::vector<int>{48, 60, 72}})
    {
        SCOPED_TRACE (::testing::PrintToString (notes));
        const auto snapshot = buildChordSnapshot (notes, notes, 3);
        EXPECT_FALSE (snapshot.reading.namesChord());
        EXPECT_EQ (snapshot.root, -1);
        EXPECT_EQ (snapshot.pitchClasses, (std::vector<int>{0}));
        EXPECT_EQ (snapshot.playerJumpCount, 3);
    }

    const auto empty = buildChordSnapshot ({}, {}, 0);
    EXPECT_EQ (empty.root, -1);
    EXPECT_TRUE (empty.pitchClasses.empty());
}

TEST_F (ChordSnapshotTest, CopiesTheListsAndLeavesTheCallerFlagsFalse)
{
    const auto snapshot = buildChordSnapshot ({57, 60, 64, 69}, {60}, 7);
    EXPECT_EQ (snapshot.soundingNotes, (std::vector<int>{57, 60, 64, 69}));
    EXPECT_EQ (snapshot.pressedNotes, (std::vector<int>{60}));
    // Pitch classes keep the order in which the notes bring them, not numeric order: 57 gives 9,
    // 60 gives 0, 64 gives 4, and 69 repeats 9 and is dropped.
    EXPECT_EQ (snapshot.pitchClasses, (std::vector<int>{9, 0, 4}));
    EXPECT_EQ (snapshot.reading.symbol, "Am");
    EXPECT_EQ (snapshot.root, 9);
    EXPECT_FALSE (snapshot.showingHeld);
    EXPECT_FALSE (snapshot.heldDiffers);
    EXPECT_FALSE (snapshot.bassKept);
}

TEST_F (ChordSnapshotTest, ASwitchedOnDefinitionRelabelsTheShape)
{
    const std::vector<int> notes{60, 64, 67, 69};
    EXPECT_EQ (buildChordSnapshot (notes, notes, 0).reading.symbol, "C6");

    setActiveChordDefinitions ({aMinorOverC()});
    const auto snapshot = buildChordSnapshot (notes, notes, 0);
    EXPECT_EQ (snapshot.reading.root, 9);
    EXPECT_EQ (snapshot.root, 9);
    EXPECT_EQ (snapshot.reading.quality, Q::Minor7);
    // The bass is a full note number while the root is a pitch class, so the bass moves to 72 an
    // octave up and the root stays 9.
    EXPECT_EQ (snapshot.reading.bass, 60);
    EXPECT_EQ (snapshot.reading.suffix, "m7");
    EXPECT_EQ (snapshot.reading.symbol, "Am7/C");

    const std::vector<int> octaveUp{72, 76, 79, 81};
    const auto higher = buildChordSnapshot (octaveUp, octaveUp, 0);
    EXPECT_EQ (higher.reading.symbol, "Am7/C");
    EXPECT_EQ (higher.reading.bass, 72);

    auto off = aMinorOverC();
    off.on = false;
    setActiveChordDefinitions ({off});
    EXPECT_EQ (buildChordSnapshot (notes, notes, 0).reading.symbol, "C6");
}

TEST_F (ChordSnapshotTest, DefinitionWithoutSlashDropsTheBass)
{
    auto d = aMinorOverC();
    d.slash = false;
    d.spelling = {{3, "b2"}};
    setActiveChordDefinitions ({d});

    // The lowest note 62 plus root 9 is 71, a B. No notes are pressed, so the name comes from the
    // sounding notes alone.
    const auto snapshot = buildChordSnapshot ({62, 66, 69, 71}, {}, 0);
    EXPECT_EQ (snapshot.reading.symbol, "Bm7");
    EXPECT_EQ (snapshot.reading.bass, -1);
    EXPECT_TRUE (snapshot.reading.spelling.empty()) << "the installed list was normalised";
}

TEST_F (ChordSnapshotTest, ActiveListLookUps)
{
    // Compared relatively, because every replacement raises the counter, including the ones the
    // fixture makes.
    const auto generation = chordDefinitionsGeneration();
    // Both definitions share one mask. The search for an active one skips the first, which is off,
    // while the search for all returns both in list order.
    auto first = aMinorOverC();
    first.on = false;
    auto second = aMinorOverC();
    second.id = "c6";
    second.root = 0;
    second.quality = Q::Major;
    second.intervals = {0, 4, 7, 9};
    setActiveChordDefinitions ({first, second});
    EXPECT_EQ (chordDefinitionsGeneration(), generation + 1);

    const std::vector<int> notes{65, 69, 72, 74};
    const auto found = findActiveChordDefinition (notes);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->id, "c6");

    const auto all = findChordDefinitionsForNotes (notes);
    ASSERT_EQ (all.size(), 2u);
    EXPECT_EQ (all[0].id, "am7");

    EXPECT_FALSE (findActiveChordDefinition ({60}).has_value());
    EXPECT_TRUE (findChordDefinitionsForNotes ({60, 72}).empty());

    ChordReading reading;
    EXPECT_TRUE (applyChordDefinition (reading, notes));
    // The slash flag is still set, but the lowest note 65 is the root F itself, so no bass is
    // written.
    EXPECT_EQ (reading.symbol, "F6");
    EXPECT_FALSE (applyChordDefinition (reading, {60, 61}));

    setActiveChordDefinitions ({});
    EXPECT_TRUE (activeChordDefinitions()->empty());
    EXPECT_EQ (chordDefinitionsGeneration(), generation + 2);
}

TEST_F (ChordSnapshotTest, AHeldListSurvivesAReplacement)
{
    setActiveChordDefinitions ({aMinorOverC()});
    // Replacing the list must not change one already fetched, so a reader can finish its work on a
    // consistent list.
    const auto held = activeChordDefinitions();
    setActiveChordDefinitions ({});
    ASSERT_EQ (held->size(), 1u);
    EXPECT_EQ ((*held)[0].id, "am7");
}

TEST_F (ChordSnapshotTest, ThreadsMayReplaceTheListWhileAnotherReads)
{
    std::atomic<bool> done{false};
    std::thread writer (
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                auto d = aMinorOverC();
                d.on = (i % 2) == 0;
                // The second definition is always on, so the shape reads "Am7/C" from the first
                // replacement onwards; "C6" can appear only before it.
                setActiveChordDefinitions ({d, aMinorOverC()});
                setHoldFadeHeld ((i % 2) == 0);
                // The naming style changes too, yet the symbol is expected in letter names
                // throughout.
                setAppNoteNaming (i % 3);
            }

            done = true;
        });

    const std::vector<int> notes{60, 64, 67, 69};
    int readings = 0;

    // Runs until the writer has finished and at least 300 times, so a fast writer cannot cut the
    // readings short. The check inside is an EXPECT: returning before the join would destroy a
    // running thread and end the program.
    while (! done || readings < 300)
    {
        const auto symbol = buildChordSnapshot (notes, notes, 0).reading.symbol;
        EXPECT_TRUE (symbol == "Am7/C" || symbol == "C6") << symbol;
        ++readings;
    }

    // The join comes before the resets, or the writer could overwrite them. The fixture restores
    // only the definitions, not these two settings.
    writer.join();
    setHoldFadeHeld (false);
    setAppNoteNaming (0);
}
} // namespace
