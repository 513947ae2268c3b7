/*
 * Turns MIDI notes and a key into positions on a staff, without drawing anything. layoutNotes
 * spells the notes and sorts them by step; assignAccidentalColumns and placeNotes rely on that
 * ascending order and return one entry per note at the same index. On the other side, clefLayout
 * picks a constant table that nearestStaff, ledgerSteps and computeGeometry read, and the
 * resulting Geometry gives placeNotes its vertical scale. Nothing is kept between calls apart from
 * those tables.
 */
#include "widgets/music/StaffLayout.h"

#include "theory/SpelledNote.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace StaffLayout
{
    const ClefLayout& clefLayout (int clef)
    {
        // Each range is fixed so that the staves never jump as notes come and go.
        static const std::array<ClefLayout, 4> layouts {
            ClefLayout { { &trebleStaff, &bassStaff }, 2, 49, 7 },   // grand staff, C7 .. C1
            ClefLayout { { &trebleStaff, nullptr }, 1, 49, 21 },     // treble, C7 .. C3
            ClefLayout { { &bassStaff, nullptr }, 1, 35, 7 },        // bass, C5 .. C1
            ClefLayout { { &altoStaff, nullptr }, 1, 42, 14 },       // alto, C6 .. C2
        };

        // The clamp keeps the index inside the four-entry table, so -1 gives the grand staff and 9
        // gives alto.
        return layouts[(size_t) juce::jlimit (0, 3, clef)];
    }

    std::vector<StaffNote> layoutNotes (const std::vector<int>& notes, const KeyInfo& key)
    {
        std::vector<StaffNote> result;
        result.reserve (notes.size());

        for (auto note : notes)
        {
            const auto spelled = spellInKey (note, key);
            result.push_back ({ spelled.diatonicIndex(), spelled.shownAccidental, spelled.accidental });
        }

        // Equal steps must end up adjacent, because the pass below compares direct neighbours
        // only.
        std::stable_sort (result.begin(), result.end(),
                          [] (const StaffNote& a, const StaffNote& b) { return a.step < b.step; });

        // Two notes on one step must both say what they are, so the key signature's silent
        // accidental is written out (a natural included).
        const auto count = result.size();
        std::vector<bool> shared (count, false);

        for (size_t i = 0; i < count; ++i)
            shared[i] = (i > 0 && result[i - 1].step == result[i].step)
                     || (i + 1 < count && result[i + 1].step == result[i].step);

        // With F sharp in the key signature, F natural and F sharp share a step: the sharp arrives
        // as -2 with alteration 1 and leaves showing 1.
        for (size_t i = 0; i < count; ++i)
            if (shared[i] && result[i].shownAccidental == -2)
                result[i].shownAccidental = result[i].alteration;

        return result;
    }

    std::vector<int> assignAccidentalColumns (const std::vector<StaffNote>& notes)
    {
        std::vector<int> columns (notes.size(), -1);
        std::vector<int> lastStepInColumn;

        // The signed index lets the countdown stop below 0, and an empty list skips the loop.
        for (auto i = (int) notes.size(); --i >= 0;)
        {
            const auto& note = notes[(size_t) i];

            if (note.shownAccidental == -2)
                continue;

            auto column = -1;

            for (size_t c = 0; c < lastStepInColumn.size(); ++c)
            {
                // Steps 28, 32 and 35, all with accidentals: 35 opens column 0, 32 is only 3 below
                // it and opens column 1, 28 is 7 below 35 and returns to column 0.
                if (lastStepInColumn[c] - note.step >= 6)
                {
                    column = (int) c;
                    break;
                }
            }

            if (column < 0)
            {
                column = (int) lastStepInColumn.size();
                lastStepInColumn.push_back (note.step);
            }
            else
            {
                // Notes come in descending order, so the latest step is the column's lowest and
                // the only one later notes need checking against.
                lastStepInColumn[(size_t) column] = note.step;
            }

            columns[(size_t) i] = column;
        }

        return columns;
    }

    int nearestStaff (int step, const ClefLayout& layout)
    {
        auto best = 0;
        auto bestDistance = std::numeric_limits<int>::max();

        for (int i = 0; i < layout.numStaves; ++i)
        {
            const auto& staff = *layout.staves[(size_t) i];
            // Step 28 on the grand staff lies 2 below the treble's bottom line (30) and 2 above
            // the bass's top line (26).
            const auto distance = step > staff.topLine      ? step - staff.topLine
                                : step < staff.bottomLine   ? staff.bottomLine - step
                                                            : 0;

            // Strictly smaller, so the upper staff keeps a tie.
            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }

        return best;
    }

    std::vector<int> ledgerSteps (int step, const ClefLayout& layout)
    {
        const auto& staff = *layout.staves[(size_t) nearestStaff (step, layout)];
        std::vector<int> steps;

        // Starts two steps out, as the space touching the staff needs no ledger line: on the
        // treble staff step 29 gives none, step 28 gives 28. At most one of the two loops adds
        // anything.
        for (auto line = staff.bottomLine - 2; line >= step; line -= 2)
            steps.push_back (line);

        for (auto line = staff.topLine + 2; line <= step; line += 2)
            steps.push_back (line);

        return steps;
    }

    Geometry computeGeometry (const ClefLayout& layout, int width, int availableHeight, int top)
    {
        Geometry g;
        const auto range = (float) (layout.rangeTop - layout.rangeBottom);
        const auto availH = (float) juce::jmax (0, availableHeight);

        // The grand staff spans 42 steps, so 420 pixels give 10 per step. Below 84 pixels the
        // scale stays at 2 and the range overflows the area.
        g.s = juce::jlimit (2.0f, 13.0f, availH / range);
        // Spare height is split evenly above and below; on overflow the offset is 0, so the range
        // starts at top.
        g.y0 = (float) top + juce::jmax (0.0f, (availH - g.s * range) * 0.5f);
        g.rangeTop = layout.rangeTop;
        g.xRight = width > 16 ? (float) width - 8.0f : 8.0f;
        g.staffLeft = 2.0f * g.s + 8.0f;
        g.clefX = g.staffLeft + 1.5f * g.s;
        g.keySigX = g.clefX + 6.0f * g.s;
        return g;
    }

    std::vector<PlacedNote> placeNotes (const std::vector<StaffNote>& notes, const Geometry& geometry,
                                        float noteX, float headWidth)
    {
        std::vector<PlacedNote> placed;
        placed.reserve (notes.size());

        // Far below real steps, so the first note is not taken for the upper half of a second.
        auto previousStep = -1000;
        auto previousShifted = false;

        for (const auto& note : notes)
        {
            // A note on the previous note's step counts as a second too.
            const auto shifted = note.step - previousStep <= 1 && ! previousShifted;
            placed.push_back ({ noteX + (shifted ? headWidth : 0.0f), geometry.stepY (note.step), note.step });
            previousStep = note.step;
            // Remembering the shift makes a cluster alternate: of steps 28, 29 and 30 only 29
            // moves right.
            previousShifted = shifted;
        }

        return placed;
    }
}
