#pragma once

/** The process-wide hold settings behind ChordLatch and BassNoteKeeper. Written by the options
    and read every frame by the editor and by widgets; atomics, so any thread may read them. */

bool isHoldLastChord();
bool isHoldLabelOnly();
bool isHoldFadeHeld();
bool isKeepBassNote();

/** Incremented whenever holdLabelOnly or holdFadeHeld changes value; every latch refreshes
    when it sees it move. */
int holdSettingsGeneration();

void setHoldLastChord (bool shouldHold);
void setKeepBassNote (bool shouldKeep);

/** These two bump the generation when the value actually changes. */
void setHoldLabelOnly (bool labelOnly);
void setHoldFadeHeld (bool fadeHeld);
