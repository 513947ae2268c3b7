#include "canvas/VizWidget.h"

#include "theory/HoldSettings.h"

void VizWidget::pollOwnMidi()
{
    // Without a device of its own the widget takes its chords from the canvas broadcast.
    if (midiDeviceId.isEmpty())
        return;

    // The counter first: every velocity written before it moved is visible afterwards.
    const auto counter = midiInput->getChangeCounter();
    const auto now = clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
    const auto previous = lastMidiCounter;
    const auto notesMoved = counter != previous;

    if (notesMoved)
    {
        lastMidiCounter = counter;
        ownHeldNotes.clear();

        for (int note = 0; note < 128; ++note)
            if (midiInput->getVelocity (note) != 0)
                ownHeldNotes.push_back (note);
    }

    // The keeper may insert its kept bass note. It works on this frame's copy, so the next poll
    // hands it the device's notes alone again; given ownHeldNotes itself, it would meet its own
    // note next frame, end the keep and leave that note behind as one nobody plays.
    frameNotes = ownHeldNotes;
    const auto kept = ownBassKeeper.update (frameNotes, ownHeldNotes, now);
    const auto wasKept = ownBassKept;

    if (wasKept && ! kept)
        ownLatch.commitPending = true;

    static const std::vector<int> noNotes;

    if (wantsHeldChord() && (alwaysHoldsChord() || ! isHoldLabelOnly()))
    {
        ownBassKept = kept;
        const auto changed = ownLatch.update (frameNotes, noNotes, now);

        // Releasing the keys leaves the latched chord unchanged, but it is now held (and a partial
        // release makes it differ from what sounds): a change of the device's notes is news too,
        // or the widget would never learn that its chord is held.
        if (! changed && ! notesMoved && kept == wasKept)
            return;

        auto snapshot = buildChordSnapshot (ownLatch.latchedNotes, noNotes, 0);
        snapshot.showingHeld = ownLatch.holding;
        snapshot.heldDiffers = ownLatch.heldDiffers;
        snapshot.bassKept = kept;
        chordChanged (snapshot);
        return;
    }

    if (! notesMoved && kept == wasKept)
        return;

    ownBassKept = kept;
    auto snapshot = buildChordSnapshot (frameNotes, noNotes, 0);
    snapshot.bassKept = kept;
    chordChanged (snapshot);
}
