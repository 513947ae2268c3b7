/*
 * Builds a snapshot by copying the notes, collecting their distinct pitch classes and then naming
 * the chord.
 */
#include "theory/ChordSnapshot.h"

#include "theory/ActiveChordDefinitions.h"
#include "theory/ChordNamer.h"

ChordSnapshot buildChordSnapshot (const std::vector<int>& soundingNotes, const std::vector<int>& pressedNotes,
                                  int playerJumpCount)
{
    ChordSnapshot snapshot;
    snapshot.soundingNotes = soundingNotes;
    snapshot.pressedNotes = pressedNotes;

    unsigned seen = 0;

    for (auto note : soundingNotes)
    {
        const auto pitchClass = pitchClassOf (note);

        // One bit per pitch class marks those already listed, so notes 60, 64, 72 give 0, 4.
        if (((seen >> pitchClass) & 1u) == 0)
        {
            seen |= 1u << pitchClass;
            snapshot.pitchClasses.push_back (pitchClass);
        }
    }

    snapshot.reading = ChordNamer::recognise (soundingNotes);
    applyChordDefinition (snapshot.reading, soundingNotes);

    // Taken after applyChordDefinition, which may still relabel the reading.
    snapshot.root = snapshot.reading.namesChord() ? snapshot.reading.root : -1;
    snapshot.playerJumpCount = playerJumpCount;
    return snapshot;
}
