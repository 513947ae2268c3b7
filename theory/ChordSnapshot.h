#pragma once

#include "theory/ChordReading.h"

#include <vector>

/** What every widget receives on a chord change. */
struct ChordSnapshot
{
    std::vector<int> soundingNotes; // pressed or sustained, ascending as delivered
    std::vector<int> pressedNotes;  // keys down, ascending
    std::vector<int> pitchClasses;  // distinct, in order of first appearance in soundingNotes
    ChordReading reading;
    int root = -1;            // the reading's root when it names a chord
    int playerJumpCount = 0;  // the MIDI file player's jump counter when it was built
    bool showingHeld = false; // set by the caller from its latch
    bool heldDiffers = false; // set by the caller from its latch
    bool bassKept = false;    // set by the caller from its bass keeper

    bool operator== (const ChordSnapshot&) const = default;
};

/** Names the chord of the sounding notes, lets a switched-on user definition of the same shape
    relabel it, and packs everything with the three caller flags left false. */
ChordSnapshot buildChordSnapshot (const std::vector<int>& soundingNotes, const std::vector<int>& pressedNotes,
                                  int playerJumpCount);
