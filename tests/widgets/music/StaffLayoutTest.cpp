/*
 * Checks the staff layout functions with tables of cases. In the chord test, note numbers and a
 * key go through layoutNotes, and its result feeds both the accidental columns and the head
 * placement, so a wrong spelling can fail those checks too. The other tests pass in hand-made
 * notes, steps, clef numbers or sizes, so they don't depend on the spelling. Steps count letter
 * names, seven to the octave, with middle C at 28, C an octave lower at 21 and C an octave higher
 * at 35.
 */
#include "widgets/music/StaffLayout.h"

#include <gtest/gtest.h>

using namespace StaffLayout;

namespace
{
    std::vector<int> stepsOf (const std::vector<StaffNote>& notes)
    {
        std::vector<int> steps;

        for (const auto& n : notes)
            steps.push_back (n.step);

        return steps;
    }

    std::vector<int> shownOf (const std::vector<StaffNote>& notes)
    {
        std::vector<int> shown;

        for (const auto& n : notes)
            shown.push_back (n.shownAccidental);

        return shown;
    }

    /** Which heads moved one head width to the right. */
    std::vector<bool> shiftsOf (const std::vector<StaffNote>& notes)
    {
        Geometry geometry;
        std::vector<bool> shifts;

        // 100 is the x given for the chord, so a head left in place compares false and only one
        // strictly to the right of it counts as moved.
        for (const auto& p : placeNotes (notes, geometry, 100.0f, 10.0f))
            shifts.push_back (p.x > 100.0f);

        return shifts;
    }

    // Expected value for a note that shows no accidental. It has to differ from -1, 0 and 1, which
    // stand for a shown flat, natural and sharp.
    constexpr int none = -2;
}

TEST (StaffLayoutTest, ChordsSpelledPlacedAndGivenAccidentalsPerKey)
{
    struct Case
    {
        const char* name;
        int keyIndex;
        std::vector<int> notes;
        // These lists run parallel, one entry per laid-out note from the lowest up. A column of -1
        // goes with a note that shows nothing.
        std::vector<int> steps, shown, columns;
        std::vector<bool> shifted;
    };

    // In G major, 60 and 61 both land on step 28, so the C needs a natural to tell it from the C
    // sharp. The upper note takes column 0, the lower one moves out to column 1, and the second
    // head shifts right. In a run of seconds every other head shifts, which gives false, true,
    // false, true for four notes.
    const Case cases[] {
        { "C major triad", 0, { 60, 64, 67 }, { 28, 30, 32 }, { none, none, none }, { -1, -1, -1 }, { false, false, false } },
        { "C and C sharp in G major share a step", 7, { 60, 61 }, { 28, 28 }, { 0, 1 }, { 1, 0 }, { false, true } },
        { "C and D flat in C major form a second", 0, { 60, 61 }, { 28, 29 }, { none, -1 }, { -1, 0 }, { false, true } },
        { "C D E alternate", 0, { 60, 62, 64 }, { 28, 29, 30 }, { none, none, none }, { -1, -1, -1 }, { false, true, false } },
        { "four seconds in a row", 0, { 60, 62, 64, 65 }, { 28, 29, 30, 31 }, { none, none, none, none }, { -1, -1, -1, -1 }, { false, true, false, true } },
        { "D major: F sharp from the signature, F natural shown", 2, { 65, 66 }, { 31, 31 }, { 0, 1 }, { 1, 0 }, { false, true } },
        { "E flat major chord in its own key", 3, { 63, 67, 70 }, { 30, 32, 34 }, { none, none, none }, { -1, -1, -1 }, { false, false, false } },
        { "flats in F major take columns 0, 1, 0", 5, { 63, 68, 73 }, { 30, 33, 36 }, { -1, -1, -1 }, { 0, 1, 0 }, { false, false, false } },
        { "leading note of A minor shows its sharp", 21, { 68, 69 }, { 32, 33 }, { 1, none }, { 0, -1 }, { false, true } },
        { "unsorted steps come out ascending", 0, { 48, 72 }, { 21, 35 }, { none, none }, { -1, -1 }, { false, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto laid = layoutNotes (c.notes, keyList()[(size_t) c.keyIndex]);
        EXPECT_EQ (stepsOf (laid), c.steps);
        EXPECT_EQ (shownOf (laid), c.shown);
        EXPECT_EQ (assignAccidentalColumns (laid), c.columns);
        EXPECT_EQ (shiftsOf (laid), c.shifted);
    }
}

TEST (StaffLayoutTest, AccidentalColumnsNeedSixStepsToShare)
{
    struct Case
    {
        std::vector<int> steps;
        std::vector<int> columns;
    };

    // Columns are handed out from the top note down. In 30, 33, 36 the 36 takes column 0, the 33
    // is only 3 below it and goes to 1, and the 30 is 6 below the 36 and returns to 0. The steps
    // 30 to 33 all lie within six of each other, so they need four columns.
    const Case cases[] {
        { { 30, 36 }, { 0, 0 } },          // 6 apart share column 0
        { { 31, 36 }, { 1, 0 } },          // 5 apart: the upper keeps 0, the lower moves out
        { { 30, 33, 36 }, { 0, 1, 0 } },
        { { 30, 31, 32, 33 }, { 3, 2, 1, 0 } },
        { { 20, 30, 40 }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        std::vector<StaffNote> notes;

        // Each note carries a sharp, so each needs a column and the distance between steps alone
        // decides which.
        for (auto step : c.steps)
            notes.push_back ({ step, 1, 1 });

        EXPECT_EQ (assignAccidentalColumns (notes), c.columns);
    }

    // A note without an accidental neither takes nor blocks a column.
    const std::vector<StaffNote> mixed { { 30, -1, -1 }, { 32, none, 0 }, { 36, 1, 1 } };
    // Step 32 is less than six from both 30 and 36, yet those two still share column 0.
    EXPECT_EQ (assignAccidentalColumns (mixed), (std::vector<int> { 0, -1, 0 }));
}

TEST (StaffLayoutTest, LedgerLinesOnTheNearestStaffWithTheUpperWinningATie)
{
    struct Case
    {
        const char* name;
        // The staff is an index into the clef's staves, so on the grand staff 0 is the treble and
        // 1 the bass.
        int clef, step, staff;
        std::vector<int> ledgers;
    };

    // Ledger steps are listed from the staff outwards and stop at the last line the note reaches.
    // C7 at step 49 sits just above the line at 48, so it gets 40 to 48. Middle C at 28 is two
    // steps from the treble's bottom line at 30 and two from the bass's top line at 26, and the
    // tie goes to the treble.
    const Case cases[] {
        { "grand: middle C on the upper staff", 0, 28, 0, { 28 } },
        { "grand: B3 above the lower staff", 0, 27, 1, {} },
        { "grand: D4 below the upper staff", 0, 29, 0, {} },
        { "grand: A3 (two from each, lower inside) stays low", 0, 26, 1, {} },
        { "grand: high C7", 0, 49, 0, { 40, 42, 44, 46, 48 } },
        { "grand: low C1", 0, 7, 1, { 16, 14, 12, 10, 8 } },
        { "treble: C4", 1, 28, 0, { 28 } },
        { "treble: A3", 1, 26, 0, { 28, 26 } },
        { "treble: G5 above the top line", 1, 39, 0, {} },
        { "treble: A5", 1, 40, 0, { 40 } },
        { "bass: E4", 2, 30, 0, { 28, 30 } },
        { "alto: C4 on the middle line", 3, 28, 0, {} },
        { "alto: A5", 3, 40, 0, { 34, 36, 38, 40 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& layout = clefLayout (c.clef);
        EXPECT_EQ (nearestStaff (c.step, layout), c.staff);
        EXPECT_EQ (ledgerSteps (c.step, layout), c.ledgers);
    }
}

TEST (StaffLayoutTest, ClefTablesAndClampedClefs)
{
    EXPECT_EQ (clefLayout (0).numStaves, 2);
    EXPECT_EQ (clefLayout (0).staves[0], &trebleStaff);
    EXPECT_EQ (clefLayout (0).staves[1], &bassStaff);
    // This span of steps is what the available height is divided by in the geometry test below: 42
    // for the grand staff, 28 for a single one.
    EXPECT_EQ (clefLayout (0).rangeTop - clefLayout (0).rangeBottom, 42);

    for (int clef = 1; clef <= 3; ++clef)
        EXPECT_EQ (clefLayout (clef).rangeTop - clefLayout (clef).rangeBottom, 28);

    // An index past the last clef gives the last one, the alto, and a negative index gives the
    // grand staff.
    EXPECT_EQ (clefLayout (7).staves[0], &altoStaff);
    EXPECT_EQ (clefLayout (-4).numStaves, 2);
}

TEST (StaffLayoutTest, GeometryScalesAndClampsTheStep)
{
    struct Case
    {
        int clef, width, availH, top;
        float s, y0, xRight;
    };

    // The scale is the height divided by the clef's span: 280 / 28 = 10 and 336 / 42 = 8. For 1000
    // / 28 the limit of 13 applies, the range then takes 364, and half of the remaining 636 is
    // added to the top, so y0 is 326.
    const Case cases[] {
        { 1, 600, 280, 8, 10.0f, 8.0f, 592.0f },
        { 0, 600, 336, 8, 8.0f, 8.0f, 592.0f },
        { 1, 600, 1000, 8, 13.0f, 8.0f + (1000.0f - 13.0f * 28.0f) * 0.5f, 592.0f },   // at most 13
        { 1, 16, 0, 8, 2.0f, 8.0f, 8.0f },     // nothing left: the minimum scale, xRight falls back
    };

    for (const auto& c : cases)
    {
        const auto g = computeGeometry (clefLayout (c.clef), c.width, c.availH, c.top);
        EXPECT_FLOAT_EQ (g.s, c.s);
        EXPECT_FLOAT_EQ (g.y0, c.y0);
        EXPECT_FLOAT_EQ (g.xRight, c.xRight);
        // The horizontal positions build on each other. With a scale of 10 the staff starts at 28,
        // the clef at 43 and the key signature at 103.
        EXPECT_FLOAT_EQ (g.staffLeft, 2.0f * c.s + 8.0f);
        EXPECT_FLOAT_EQ (g.clefX, g.staffLeft + 1.5f * c.s);
        EXPECT_FLOAT_EQ (g.keySigX, g.clefX + 6.0f * c.s);
        // The highest step of the clef's range has to land exactly on y0.
        EXPECT_FLOAT_EQ (g.stepY (clefLayout (c.clef).rangeTop), g.y0);
    }
}
