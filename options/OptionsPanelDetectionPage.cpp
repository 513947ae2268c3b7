/*
 * Wires, lays out and updates the switches that decide how played notes are read and held. A
 * user's change goes out through the panel's callbacks, while the setters bring stored values in.
 * Two of the switches also decide which rows exist, so a change to them from either side has to
 * lay the page out again.
 */
#include "options/OptionsPanel.h"

namespace
{
constexpr auto sustainPedalTitle = "Sustain pedal";
constexpr auto sustainPedalText = "Hold notes lit while the pedal is down.";
constexpr auto holdLastChordTitle = "Hold last chord";
constexpr auto holdLastChordText = "Keep the last chord on screen after you let go, until you play again.";
constexpr auto holdLabelOnlyTitle = "Only hold the label";
constexpr auto holdLabelOnlyText = "Freeze just the chord name. The keys, notes and staff keep following your hands.";
constexpr auto fadeHeldNotesTitle = "Fade held notes";
constexpr auto fadeHeldNotesText = "Draw the held notes paler, the way sustained notes fade, so you can see nothing is "
                                   "being pressed.";
constexpr auto keepBassNoteTitle = "Keep bass note";
constexpr auto keepBassNoteText = "Play a bass note on its own, then a chord above it, and the bass stays in the chord. "
                                  "Single notes played one after another are left alone.";
constexpr auto closingText = "Disagree with a name it lands on? Click the chord readout on the canvas, or add a "
                             "definition on the next tab.";
} // namespace

void OptionsPanel::buildDetectionPage()
{
    // Added without being made visible; the layout step shows those that the current state calls
    // for.
    for (auto* toggle : { &sustainPedalSwitch, &holdLastChordSwitch, &holdLabelOnlySwitch, &fadeHeldNotesSwitch,
                          &keepBassNoteSwitch })
        addChildComponent (toggle);

    sustainPedalSwitch.onChange = [this] (bool on) { callIfSet (onSustainPedalChanged, on); };

    // These two decide which rows show: the page is laid out again before the editor hears of it.
    holdLastChordSwitch.onChange = [this] (bool on)
    {
        refresh();
        callIfSet (onHoldLastChordChanged, on);
    };

    holdLabelOnlySwitch.onChange = [this] (bool on)
    {
        refresh();
        callIfSet (onHoldLabelOnlyChanged, on);
    };

    fadeHeldNotesSwitch.onChange = [this] (bool on) { callIfSet (onFadeHeldNotesChanged, on); };
    keepBassNoteSwitch.onChange = [this] (bool on) { callIfSet (onKeepBassNoteChanged, on); };
}

// Reads the switches as they stand, so they must be set before the page is laid out. The card has
// two switches with holding off, four with holding and label-only on, and five with holding on and
// label-only off.
void OptionsPanel::layoutDetectionPage (CardBuilder& builder)
{
    // The three refinements of holding show only while holding is on; a hidden switch keeps its
    // state.
    const auto holding = holdLastChordSwitch.isOn();

    builder.beginCard ("Reading what you play");
    takeToggleRow (builder, sustainPedalTitle, sustainPedalText, sustainPedalSwitch);
    takeToggleRow (builder, holdLastChordTitle, holdLastChordText, holdLastChordSwitch);

    if (holding)
    {
        takeToggleRow (builder, holdLabelOnlyTitle, holdLabelOnlyText, holdLabelOnlySwitch);

        // Only the label freezes then: there are no held notes to fade.
        if (! holdLabelOnlySwitch.isOn())
            takeToggleRow (builder, fadeHeldNotesTitle, fadeHeldNotesText, fadeHeldNotesSwitch);

        // Offered whenever holding is on, with or without label-only.
        takeToggleRow (builder, keepBassNoteTitle, keepBassNoteText, keepBassNoteSwitch);
    }

    addRowText (builder, closingText, 0);
    builder.endCard();
}

void OptionsPanel::setSustainPedal (bool on)
{
    // Passes false where a click on the row passes true, as this value comes from outside and not
    // from the user.
    sustainPedalSwitch.setOn (on, false);
}

void OptionsPanel::setHoldOptions (bool holdLastChord, bool holdLabelOnly, bool fadeHeldNotes)
{
    // Remembers the two switches that choose the rows. Going from (off, off) to (on, off) lays the
    // page out again; a change of fadeHeldNotes alone leaves both pairs equal and needs no new
    // layout.
    const auto rowsBefore = std::make_pair (holdLastChordSwitch.isOn(), holdLabelOnlySwitch.isOn());

    holdLastChordSwitch.setOn (holdLastChord, false);
    holdLabelOnlySwitch.setOn (holdLabelOnly, false);
    fadeHeldNotesSwitch.setOn (fadeHeldNotes, false);

    // Another page needs no refresh here, since this layout reads the switches afresh when it is
    // built.
    if (currentPage == OptionsPageId::detection
        && rowsBefore != std::make_pair (holdLastChordSwitch.isOn(), holdLabelOnlySwitch.isOn()))
        refresh();
}

void OptionsPanel::setKeepBassNote (bool on)
{
    keepBassNoteSwitch.setOn (on, false);
}
