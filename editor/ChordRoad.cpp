#include "editor/ChordRoad.h"

#include "theory/ActiveChordDefinitions.h"
#include "theory/PitchClassSet.h"

ChordRoad::ChordRoad()
{
    // With the hold setting off, its default, a latch that follows it never holds and the capture
    // would wait forever.
    captureLatch.holdMode = ChordLatch::HoldMode::alwaysHold;
}

bool ChordRoad::run (const std::vector<int>& soundingNotes, const std::vector<int>& pressed, int jumpCount, double nowMs)
{
    // The keeper may insert the kept bass note into this frame's notes.
    frameNotes = soundingNotes;
    auto& sounding = frameNotes;
    const auto kept = bassKeeper.update (sounding, pressed, nowMs);
    const auto prevKept = bassKeptSeen;

    // When the keeper lets its note go, the notes that still sound are the new chord at once,
    // not a partial release of the chord that held the bass.
    if (prevKept && ! kept)
        chordLatch.commitPending = true;

    bassKeptSeen = kept;

    const auto latchChanged = chordLatch.update (sounding, pressed, nowMs);

    if (pitchClassMaskFromNotes (sounding) != 0)
    {
        lastChordNotes = sounding;
        lastChordTimeMs = nowMs;
    }

    if (chordCaptureArmed)
        runCapture (sounding, pressed, nowMs);
    else
        captureHoldingSeen = false;

    const auto generation = chordDefinitionsGeneration();
    const auto previousGeneration = lastDefinitionsGeneration;
    lastDefinitionsGeneration = generation;

    const auto news = sounding != lastSoundingNotes || pressed != lastPressedNotes || jumpCount != lastJumpCount
                      || latchChanged || kept != prevKept || generation != previousGeneration;

    if (! news)
        return false;

    lastSoundingNotes = sounding;
    lastPressedNotes = pressed;
    lastJumpCount = jumpCount;

    auto live = buildChordSnapshot (sounding, pressed, jumpCount);

    // The chord recogniser runs a second time only when the latch shows other notes.
    auto held = (chordLatch.latchedNotes == sounding && chordLatch.latchedPressed == pressed)
                    ? live
                    : buildChordSnapshot (chordLatch.latchedNotes, chordLatch.latchedPressed, jumpCount);

    held.showingHeld = chordLatch.holding;
    held.heldDiffers = chordLatch.heldDiffers;
    held.bassKept = kept;
    live.bassKept = kept;

    if (onBroadcast != nullptr)
        onBroadcast (live, held);

    return true;
}

void ChordRoad::runCapture (const std::vector<int>& sounding, const std::vector<int>& pressed, double nowMs)
{
    captureLatch.update (sounding, pressed, nowMs);
    const auto holding = captureLatch.holding;

    // A held chord has just appeared; a single pitch class keeps the capture waiting.
    if (holding && ! captureHoldingSeen && pitchClassMaskFromNotes (captureLatch.latchedNotes) != 0)
    {
        const auto notes = captureLatch.latchedNotes;
        chordCaptureArmed = false;

        if (onCaptureFired != nullptr)
            onCaptureFired (notes, chordCaptureTarget);
    }

    captureHoldingSeen = holding;
}

void ChordRoad::armCapture (int target)
{
    captureLatch.reset();
    captureHoldingSeen = false;
    chordCaptureArmed = true;
    chordCaptureTarget = target;
}

void ChordRoad::disarmCapture()
{
    chordCaptureArmed = false;
}

void ChordRoad::resetLatches()
{
    chordLatch.reset();
    captureLatch.reset();
    captureHoldingSeen = false;
    bassKeeper.reset();
}
