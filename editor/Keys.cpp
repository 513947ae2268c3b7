/*
 * Turns key presses into editor commands. keyPressed tries its rules from top to bottom, and the
 * first one that handles the key ends the search; false lets JUCE offer the key elsewhere. The
 * space and chord-label shortcuts are held back while a prompt or label card shows, the selection
 * and undo keys need edit mode, and Escape comes last, in handleEscape.
 */
#include "editor/TonefoldEditor.h"

#include "ui/KioskFullScreen.h"

namespace
{
// Only the key's side is upper-cased, so the caller has to pass a capital: 'S' matches both s and
// S, 's' matches neither.
bool isLetter (const juce::KeyPress& key, juce::juce_wchar upperCase)
{
    return juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == upperCase;
}

/** The bracket keys arrive as their shifted characters while shift is held. */
bool isBracket (const juce::KeyPress& key, juce::juce_wchar plain, juce::juce_wchar shifted)
{
    const auto code = key.getKeyCode();
    return code == (int) plain || code == (int) shifted;
}
} // namespace

bool TonefoldEditor::isModalCardShowing() const
{
    return promptDialog.isVisible() || labelDialog.isVisible();
}

bool TonefoldEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // isCommandDown means the command key on macOS and ctrl elsewhere.
    const auto shift = mods.isShiftDown(), ctrl = mods.isCommandDown(), alt = mods.isAltDown();
    const auto noModifier = ! shift && ! ctrl && ! alt;
    const auto modal = isModalCardShowing();
    const auto editing = canvas != nullptr && canvas->isInEditMode();
    const auto code = key.getKeyCode();

    if (ctrl && isLetter (key, 'S'))
    {
        if (saveLayoutButton.onClick != nullptr)
            saveLayoutButton.onClick();

        return true;
    }

    if (ctrl && isLetter (key, 'R'))
        return handleRecordKey();

    if (ctrl && isLetter (key, 'O'))
    {
        chooseMidiFile();
        return true;
    }

    if (code == juce::KeyPress::spaceKey && shift && ! ctrl && ! modal)
    {
        // Starting asks the metronome for a phase reset.
        processor.metronome.setRunning (! processor.metronome.isRunning());
        return true;
    }

    // Without a chord to label the key goes on to the rules below.
    if (alt && ! ctrl && ! modal && isLetter (key, 'D') && labelCurrentChord())
        return true;

    // With no file loaded, a plain space is not consumed here.
    if (code == juce::KeyPress::spaceKey && noModifier && ! modal && processor.player.loaded.load())
    {
        processor.player.setPlaying (! processor.player.playing.load());
        return true;
    }

    if (editing)
    {
        if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && noModifier)
        {
            canvas->deleteSelected();
            return true;
        }

        if (ctrl && isLetter (key, 'A'))
        {
            canvas->selectAll();
            canvas->syncSelection();
            return true;
        }

        if (ctrl && isLetter (key, 'Z'))
        {
            // Shift does not affect isLetter, so it alone tells redo from undo.
            if (shift)
                canvas->redo();
            else
                canvas->undo();

            return true;
        }

        if (ctrl && isBracket (key, ']', '}'))
        {
            canvas->changeSelectionZOrder (shift ? 0 : 1);
            return true;
        }

        if (ctrl && isBracket (key, '[', '{'))
        {
            canvas->changeSelectionZOrder (shift ? 3 : 2);
            return true;
        }
    }

    if (code == juce::KeyPress::escapeKey && noModifier)
        return handleEscape();

    return false;
}

bool TonefoldEditor::handleEscape()
{
    // Full screen is left first, focus mode with a second press.
    if (isKioskFullScreen (getTopLevelComponent()))
    {
        // Returning here makes one press undo one step: with both states on, focus mode stays
        // until the next Escape.
        toggleFullScreen();
        return true;
    }

    if (! focusMode)
        return false;

    focusMode = false;
    // The frame timer also calls this on each tick; calling it here applies the change at once,
    // before the focus is taken back.
    applyFocusMode();
    takeKeyboardFocus();
    return true;
}
