#pragma once

#include <vector>

/** Keeps showing the last chord after the keys are released (the hold-last-chord setting) and
    ignores partial releases unless the remaining notes stay for a moment. Message thread; the
    caller passes the time, so the rules are testable. */
struct ChordLatch
{
    /** Whether this latch holds: as the hold-last-chord setting says, or always (a latch that
        waits for a released chord, such as the chord capture's, must hold whatever the setting). */
    enum class HoldMode
    {
        followSetting,
        alwaysHold
    };

    HoldMode holdMode = HoldMode::followSetting; // kept by reset()
    std::vector<int> latchedNotes, latchedPressed; // the notes whose chord is shown, ascending
    bool holding = false;                          // all keys up and a chord still shown
    bool heldDiffers = false;                      // latchedNotes differ from the last notes given
    bool lastHoldSetting = false;                  // whether it held at the last update
    bool commitPending = false;                    // set by the owner: latch the next notes at once
    int seenHoldGeneration = 0;
    std::vector<int> candidateNotes, candidatePressed; // a partial release being timed
    double candidateTime = 0.0;                        // ms, when the candidate was first seen
    bool candidateActive = false;
    bool refreshPending = false; // set by reset(): latch afresh at the next update

    /** Both lists ascending; now in milliseconds of a monotonic clock. Returns true when the
        shown chord must be refreshed. */
    bool update (const std::vector<int>& soundingNotes, const std::vector<int>& pressedNotes, double nowMs);

    /** Latches the notes; true when they differ from the latched ones. */
    bool commit (const std::vector<int>& soundingNotes, const std::vector<int>& pressedNotes);

    /** Empties the latch and makes its next update latch the notes it gets and report a change. */
    void reset();

    /** A partial release keeps the full chord unless the same notes remain this long. */
    static constexpr double partialReleaseMs = 150.0;
};
