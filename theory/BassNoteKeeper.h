#pragma once

#include <cstdint>
#include <vector>

/** Keeps a bass note that was played alone and released under the chord that follows it, as a
    player's left hand does before the right hand comes in. Message thread; the caller passes the
    time, so the rules are testable. */
struct BassNoteKeeper
{
    int state = 0;               // 0 idle, 1 pending (waiting for a chord above), 2 keeping
    int keptNote = -1;           // MIDI note, -1 none
    double pendingTime = 0.0;    // ms, when pending began
    double singleNoteTime = 0.0; // ms, when a single upper note was first seen while pending
    double keepTime = 0.0;       // ms, when keeping began
    bool singleNoteSeen = false;
    std::vector<int> previousNotes, previousPressed;
    std::uint64_t mostNotes = 0; // most notes sounding together since the last silence
    int candidateNote = -1;      // a note that began alone after silence

    /** May insert the kept bass note into soundingNotes (keeping it ascending); true while a
        note is kept. Pass the frame's fresh note list: the next update must see the played notes
        alone. Active only while keepBassNote and holdLastChord are both on. */
    bool update (std::vector<int>& soundingNotes, const std::vector<int>& pressedNotes, double nowMs);

    void reset();

    static constexpr double pendingTimeoutMs = 1500.0; // how long a released bass waits for a chord
    static constexpr double lateNoteMs = 150.0;        // a note added after this ends the keep
};
