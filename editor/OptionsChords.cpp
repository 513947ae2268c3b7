#include "editor/TonefoldEditor.h"

#include "theory/HoldSettings.h"

//==============================================================================
// The "Chords", "Chord definitions" and "Status bar" pages of the options and their focus-mode
// and stuck-note buttons. The hold rules and the chord definitions are app-wide: the process-wide
// copy the chord road reads, the preferences and their file. The status bar's settings travel with
// the processor state.
void TonefoldEditor::attachChordOptionCallbacks()
{
    optionsPanel.onHoldLastChordChanged = [this] (bool on)
    {
        setHoldLastChord (on);
        processor.prefs.holdLastChord = on;
        processor.savePrefs();
    };

    // These two refresh every latch on its next update when the value changes.
    optionsPanel.onHoldLabelOnlyChanged = [this] (bool on)
    {
        processor.prefs.holdLabelOnly = on;
        setHoldLabelOnly (on);
        processor.savePrefs();
    };

    optionsPanel.onFadeHeldNotesChanged = [this] (bool on)
    {
        processor.prefs.holdFadeHeld = on;
        setHoldFadeHeld (on);
        processor.savePrefs();
    };

    optionsPanel.onKeepBassNoteChanged = [this] (bool on)
    {
        setKeepBassNote (on);
        processor.prefs.keepBassNote = on;
        processor.savePrefs();
    };

    optionsPanel.onChordDefinitionsChanged = [this] (const std::vector<ChordDefinition>& definitions)
    {
        applyChordDefinitions (definitions);
    };

    // The capture card of the options takes the next chord, whoever armed the capture before; the
    // capture starts again from an empty latch, also when it is switched off.
    optionsPanel.onChordCaptureArmed = [this] (bool armed)
    {
        chordRoad.chordCaptureArmed = armed;
        chordRoad.chordCaptureTarget = ChordRoad::optionsCaptureCard;
        chordRoad.captureLatch.reset();
        chordRoad.captureHoldingSeen = false;
    };

    optionsPanel.onStatusBarVisibleChanged = [this] (bool visible)
    {
        processor.statusBarVisible = visible;
        resized();
    };

    optionsPanel.onStatusBarItemChanged = [this] (int item, bool shown)
    {
        if (item < 0 || item >= StatusBar::numItems)
            return;

        processor.statusBarItem[(size_t) item] = shown;

        if (statusBar.isItemVisible (item) != shown)
        {
            statusBar.setItemVisible (item, shown);
            statusBar.repaint();
        }
    };

    // The options window goes first; the panel stays the editor's.
    optionsPanel.onEnterFocusMode = [this]
    {
        closeOptionsWindow();
        setFocusMode (true);
    };

    optionsPanel.onResetStuckNotes = [this] { resetStuckNotes(); };
}
