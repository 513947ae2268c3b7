#include "editor/TonefoldEditor.h"

#include "theory/ActiveChordDefinitions.h"
#include "theory/NoteNames.h"
#include "theory/PitchClassSet.h"

namespace
{
// Alt+D still labels the last chord played this long after it was released.
constexpr double recentChordMs = 6000.0;
} // namespace

//==============================================================================
// The chord-label dialog and the chord capture that feeds it.

void TonefoldEditor::attachChordLabelDialog()
{
    // The dialog has hidden itself before Save and Cancel are reported.
    labelDialog.onSave = [this] (const ChordDefinition& definition, bool sessionOnly)
    {
        auto list = processor.prefs.chordDefinitions;
        auto saved = definition;

        // "This session" labels are switched off again at the next launch.
        saved.session = sessionOnly;
        upsertChordDefinition (list, saved);
        applyChordDefinitions (std::move (list));
        chordRoad.disarmCapture();
    };

    labelDialog.onCancel = [this] { chordRoad.disarmCapture(); };

    // The next held chord reopens the dialog; until then the canvas is free to play on.
    labelDialog.onRecapture = [this]
    {
        chordRoad.armCapture (ChordRoad::chordLabelDialog);
        labelDialog.setVisible (false);
    };

    addChildComponent (labelDialog);

    chordRoad.onCaptureFired = [this] (const std::vector<int>& notes, int target)
    {
        deliverCapturedChord (notes, target);
    };
}

void TonefoldEditor::deliverCapturedChord (const std::vector<int>& notes, int target)
{
    if (labelDialog.isVisible() || target == ChordRoad::chordLabelDialog)
        openChordLabelDialog (notes);
    else if (optionsPanel.chordCaptureState == ChordCaptureState::listening)
        optionsPanel.setCapturedChord (notes);
}

void TonefoldEditor::openChordLabelDialog (const std::vector<int>& notes,
                                           const std::optional<ChordDefinition>& existing)
{
    if (pitchClassMaskFromNotes (notes) == 0)
        return;

    // The capture, if one was armed, has its answer.
    chordRoad.disarmCapture();

    labelDialog.setBounds (getLocalBounds());
    labelDialog.open (notes, existing, (int) getAppNoteNaming(), juce::jlimit (0, 23, processor.globalKeyIndex));
    labelDialog.setBounds (getLocalBounds());
    labelDialog.toFront (false);
}

bool TonefoldEditor::labelCurrentChord()
{
    const auto sounding = processor.getSoundingNotes();
    const auto recent = clocks.nowHighResolutionMs() - chordRoad.lastChordTimeMs < recentChordMs;

    std::vector<int> notes;

    if (pitchClassMaskFromNotes (sounding) != 0)
        notes = sounding;
    else if (recent)
        notes = chordRoad.lastChordNotes;

    if (pitchClassMaskFromNotes (notes) == 0)
        return false;

    // A recapture from the dialog goes back to the dialog.
    chordRoad.chordCaptureTarget = ChordRoad::chordLabelDialog;
    openChordLabelDialog (notes, findActiveChordDefinition (notes));
    return true;
}
