/*
 * Advances a small state machine by one step per call and may add a released bass note to the
 * sounding notes. A note that starts alone after silence becomes the candidate; once it stops, the
 * machine either waits for a chord above it or starts keeping it at once. The switch works with
 * the history of the previous call, which is why that history is updated only after it. The
 * sounding notes must come in ascending order, because the insertion point is found by binary
 * search.
 */
#include "theory/BassNoteKeeper.h"

#include "theory/HoldSettings.h"

#include <algorithm>

namespace
{
bool contains (const std::vector<int>& notes, int note)
{
    return std::find (notes.begin(), notes.end(), note) != notes.end();
}

bool anyAtOrBelow (const std::vector<int>& notes, int note)
{
    return std::any_of (notes.begin(), notes.end(), [note] (int n) { return n <= note; });
}
} // namespace

bool BassNoteKeeper::update (std::vector<int>& sounding, const std::vector<int>& pressed, double nowMs)
{
    if (! isKeepBassNote() || ! isHoldLastChord())
    {
        reset();
        // The history is still recorded while the feature is off. Otherwise a note already
        // sounding when it is switched on would look as if it had just started after silence.
        previousNotes = sounding;
        previousPressed = pressed;
        return false;
    }

    // Copied before anything is inserted, so the history holds the played notes without the kept
    // one.
    const auto current = sounding;

    switch (state)
    {
        case 0:
            if (candidateNote >= 0 && ! contains (current, candidateNote))
            {
                if (current.empty())
                {
                    // The count still covers the time before this silence. If C3 was joined by E4
                    // and both stopped together, it is 2 and the C3 is not kept.
                    if (mostNotes == 1)
                    {
                        state = 1;
                        keptNote = candidateNote;
                        pendingTime = nowMs;
                        singleNoteSeen = false;
                    }
                }
                else if (anyAtOrBelow (current, candidateNote))
                {
                    // The new notes reach down to the candidate or below it, so they bring their
                    // own bass.
                    candidateNote = -1;
                }
                else if (current.size() >= 2)
                {
                    state = 2;
                    keepTime = nowMs;
                    keptNote = candidateNote;
                    candidateNote = -1;
                }
                else
                {
                    // One note above: a note held across the release is a melody, not a new chord.
                    const bool heldAcross =
                        contains (previousNotes, current.front()) && contains (previousPressed, candidateNote);

                    // The single note may be the first of a chord whose other notes arrive a
                    // little later, so its clock starts now.
                    if (! heldAcross)
                    {
                        state = 1;
                        pendingTime = singleNoteTime = nowMs;
                        singleNoteSeen = true;
                        keptNote = candidateNote;
                    }

                    candidateNote = -1;
                }
            }
            break;

        case 1:
            if (current.empty())
            {
                if (nowMs - pendingTime > pendingTimeoutMs)
                    state = 0;
            }
            else
            {
                if (! singleNoteSeen)
                {
                    singleNoteSeen = true;
                    singleNoteTime = nowMs;
                }

                // With 48 kept and 64 arriving at 0 ms, a 67 at 100 ms makes a chord and starts
                // the keep. If 64 is still alone after more than 150 ms, it counts as a melody
                // note and the wait ends.
                if (anyAtOrBelow (current, keptNote))
                    state = 0;
                else if (current.size() >= 2)
                {
                    state = 2;
                    keepTime = nowMs;
                }
                else if (nowMs - singleNoteTime > lateNoteMs)
                    state = 0;
            }
            break;

        case 2:
            if (current.empty() || anyAtOrBelow (current, keptNote))
            {
                state = 0;
            }
            else
            {
                // Releasing upper notes doesn't end the keep. A note that wasn't there on the
                // previous call does, unless it comes within 150 ms of the start, as in a rolled
                // chord.
                const bool newUpperNote = std::any_of (current.begin(), current.end(),
                                                       [this] (int n) { return ! contains (previousNotes, n); });

                if (newUpperNote && nowMs - keepTime > lateNoteMs)
                    state = 0;
            }
            break;

        default:
            state = 0;
            break;
    }

    // The explicit type is needed because size() may return a different unsigned type, and
    // std::max wants both arguments alike.
    mostNotes = current.empty() ? 0 : std::max<std::uint64_t> (mostNotes, current.size());
    previousPressed = pressed;

    // A candidate can only arise on the first call after silence. Two notes starting together give
    // none, and notes joining later leave an existing candidate in place.
    if (current.empty())
        candidateNote = -1;
    else if (previousNotes.empty())
        candidateNote = current.size() == 1 ? current.front() : -1;

    previousNotes = current;

    // While waiting, the bass is added only when something else sounds, so a silence stays silent.
    if (state == 2 || (state == 1 && ! current.empty()))
    {
        const auto position = std::lower_bound (sounding.begin(), sounding.end(), keptNote);

        if (position == sounding.end() || *position != keptNote)
            sounding.insert (position, keptNote);

        return true;
    }

    return false;
}

void BassNoteKeeper::reset()
{
    state = 0;
    keptNote = -1;
    pendingTime = singleNoteTime = keepTime = 0.0;
    singleNoteSeen = false;
    previousNotes.clear();
    previousPressed.clear();
    mostNotes = 0;
    candidateNote = -1;
}
