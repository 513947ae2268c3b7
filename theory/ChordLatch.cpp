/*
 * Decides which notes the chord display keeps as keys go down and come up. Each update takes the
 * first matching case of an ordered chain, so moving a case changes the behaviour. A partial
 * release is timed only by the calls themselves, so the owner must keep calling while the notes
 * stay unchanged.
 */
#include "theory/ChordLatch.h"

#include "theory/HoldSettings.h"

#include <algorithm>

namespace
{
bool isProperSubset (const std::vector<int>& notes, const std::vector<int>& of)
{
    return notes.size() < of.size() && std::includes (of.begin(), of.end(), notes.begin(), notes.end());
}
} // namespace

bool ChordLatch::update (const std::vector<int>& sounding, const std::vector<int>& pressed, double nowMs)
{
    // Kept before the overwrite, because a holding latch also reports a refresh when only the
    // generation has moved.
    const auto previousGeneration = seenHoldGeneration;
    seenHoldGeneration = holdSettingsGeneration();
    const bool hold = holdMode == HoldMode::alwaysHold || isHoldLastChord();
    bool changed = false;

    if (hold != lastHoldSetting || refreshPending)
    {
        lastHoldSetting = hold;
        refreshPending = false;
        latchedNotes = sounding;
        latchedPressed = pressed;
        holding = false;
        candidateActive = false;
        changed = true;
    }
    else if (! hold)
    {
        changed = latchedNotes != sounding || latchedPressed != pressed;
        latchedNotes = sounding;
        latchedPressed = pressed;
    }
    else if (sounding.empty())
    {
        // Everything released: the shown chord stays.
        candidateActive = false;
        // Dropping the request loses nothing: the first notes after silence are committed anyway,
        // by the holding case or, with nothing latched, by the last one.
        commitPending = false;
        holding = ! latchedNotes.empty();
    }
    else if (commitPending)
    {
        commitPending = false;
        changed = commit (sounding, pressed);
    }
    else if (holding)
    {
        changed = commit (sounding, pressed);
    }
    else if (isProperSubset (sounding, latchedNotes))
    {
        if (candidateActive && candidateNotes == sounding)
        {
            candidatePressed = pressed;

            // With {48, 52, 55} latched, {48, 52} first seen at 1000 ms is ignored at 1100 and
            // committed at 1150; a different subset in between restarts the clock.
            if (nowMs - candidateTime >= partialReleaseMs)
                changed = commit (sounding, pressed);
        }
        else
        {
            candidateActive = true;
            candidateNotes = sounding;
            candidatePressed = pressed;
            candidateTime = nowMs;
        }
    }
    else
    {
        // Also reached when a released key returns within the delay: the notes match again and
        // commit cancels the timing.
        changed = commit (sounding, pressed);
    }

    heldDiffers = latchedNotes != sounding;
    return changed || (hold && seenHoldGeneration != previousGeneration);
}

bool ChordLatch::commit (const std::vector<int>& sounding, const std::vector<int>& pressed)
{
    const bool changed = latchedNotes != sounding || latchedPressed != pressed;
    latchedNotes = sounding;
    latchedPressed = pressed;
    candidateActive = false;
    holding = false;
    return changed;
}

void ChordLatch::reset()
{
    latchedNotes.clear();
    latchedPressed.clear();
    holding = false;
    heldDiffers = false;
    commitPending = false;
    candidateActive = false;
    candidateNotes.clear();
    candidatePressed.clear();
    refreshPending = true;
}
