#pragma once

#include "theory/BassNoteKeeper.h"
#include "theory/ChordLatch.h"
#include "theory/ChordSnapshot.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** Turns the notes held on the application's MIDI input into the chords the canvas widgets show,
    once per frame: the keep-bass-note rule, the hold-last-chord latch, the naming, and a broadcast
    only on a frame where something the widgets show changed. While a chord capture is armed it
    also feeds a second latch that always holds, and hands over the first chord of two or more
    pitch classes that is released.

    The editor owns one and runs it at the end of every frame tick; other editor code reads and
    resets its state members, which keep the names the rest of the editor uses. Message thread
    only. */
class ChordRoad final
{
public:
    /** Where a captured chord goes. */
    enum CaptureTarget
    {
        optionsCaptureCard = 0,
        chordLabelDialog = 1
    };

    ChordRoad();

    /** One frame. sounding: pressed or sustained notes, pressed: keys down, both ascending;
        jumpCount: the MIDI file player's jump counter; nowMs: a monotonic high-resolution time.
        Returns true when it broadcast. */
    bool run (const std::vector<int>& sounding, const std::vector<int>& pressed, int jumpCount, double nowMs);

    /** Waits for the next released chord and hands it to target. */
    void armCapture (int target);

    /** Stops waiting; the target stays as it is. */
    void disarmCapture();

    /** Forgets the displayed and captured chords (after a stuck-note panic): the next frame
        starts afresh. */
    void resetLatches();

    /** Receives every broadcast: the live snapshot and the held one (equal when nothing is held). */
    std::function<void (const ChordSnapshot& live, const ChordSnapshot& held)> onBroadcast;

    /** A capture fired, at most once per arming: the latched notes (two or more pitch classes)
        and the target the capture was armed for. The capture is already disarmed. */
    std::function<void (const std::vector<int>& notes, int target)> onCaptureFired;

    //==============================================================================
    BassNoteKeeper bassKeeper;
    ChordLatch chordLatch;   // follows the hold-last-chord setting
    ChordLatch captureLatch; // always holds: a capture fires when a chord is released
    bool bassKeptSeen = false;

    std::vector<int> lastSoundingNotes, lastPressedNotes; // notes of the last broadcast
    std::vector<int> frameNotes;    // this frame's sounding notes, kept so that a frame allocates none
    int lastJumpCount = 0;
    int lastDefinitionsGeneration = 0;

    std::vector<int> lastChordNotes; // the last sounding set of two or more pitch classes
    double lastChordTimeMs = 0.0;    // its high-resolution time

    bool chordCaptureArmed = false;
    int chordCaptureTarget = optionsCaptureCard;
    bool captureHoldingSeen = false;

private:
    void runCapture (const std::vector<int>& sounding, const std::vector<int>& pressed, double nowMs);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordRoad)
};
