#include "editor/TonefoldEditor.h"

//==============================================================================
void TonefoldEditor::attachPanelCallbacks()
{
    // Inspector: style changes apply to the one selected widget (the canvas does nothing unless
    // exactly one frame is selected); one undo step covers a burst of them.
    inspector.onFontChanged = [this] (const juce::String& name)
    {
        if (canvas != nullptr)
            canvas->setSelectedFont (name);
    };

    inspector.onGlowChanged = [this] (int mode, float amount)
    {
        if (canvas != nullptr)
            canvas->setSelectedGlow (juce::jlimit (-1, 1, mode), juce::jlimit (0.0f, 2.0f, amount));
    };

    inspector.onMidiInputChanged = [this] (const juce::String& identifier, const juce::String& name)
    {
        if (canvas != nullptr)
            canvas->setSelectedMidiInput (identifier, name);
    };

    inspector.onNoteNamesChanged = [this] (int style)
    {
        if (canvas != nullptr)
            canvas->setSelectedNoteNames (juce::jlimit (-1, 2, style));
    };

    inspector.onAccentChanged = [this] (const juce::String& text)
    {
        if (canvas != nullptr)
            canvas->setSelectedAccentPaint (text);
    };

    inspector.onClose = [this]
    {
        inspector.clearTarget();
        resized();
    };

    inspector.onLayoutChanged = [this] { resized(); };

    inspector.onSaveAsDefault = [this]
    {
        if (canvas != nullptr)
            canvas->saveSelectedAsDefault();
    };

    inspector.onDuplicate = [this]
    {
        if (canvas != nullptr)
            canvas->duplicateSelected();
    };

    // The emptied selection then closes the inspector.
    inspector.onRemove = [this]
    {
        if (canvas != nullptr)
            canvas->deleteSelected();
    };

    //==============================================================================
    editBar.onAlign = [this] (int how)
    {
        if (canvas != nullptr && ! canvas->getSelection().empty())
            canvas->alignSelected (how);
    };

    editBar.onDistribute = [this] (int axis)
    {
        if (canvas != nullptr && canvas->getNumFrames() >= 2)
            canvas->distributeFrames (axis);
    };

    editBar.onTidyUp = [this]
    {
        if (canvas != nullptr && canvas->getNumFrames() >= 1)
            canvas->tidyUp();
    };

    // Snapping and the grid are the user's preferences, not part of a layout.
    editBar.onSnapChanged = [this] (bool on)
    {
        if (canvas != nullptr)
            canvas->snap = on;

        processor.prefs.editSnap = on;
        processor.savePrefs();
    };

    editBar.onGridChanged = [this] (int px)
    {
        if (canvas != nullptr)
        {
            canvas->setGridPx (px);
            canvas->repaint();
        }

        processor.prefs.editGridPx = px;
        processor.savePrefs();
    };

    editBar.onAddWidget = [this] { setEditMode (! paletteShown); };

    editBar.onSizeEntered = [this] (int width, int height) { resizeHostWindowWithinLimits (width, height); };

    editBar.onRatioChosen = [this] (double ratio)
    {
        applyAspectLock (ratio, true);
        markLayoutDirty (true);

        // The layout stores its ratio.
        if (canvas != nullptr)
            canvas->saveWorkingLayout();
    };

    //==============================================================================
    // The palette stays open, so several widgets can be added in a row.
    palette.onWidgetChosen = [this] (const juce::String& typeId)
    {
        if (canvas == nullptr)
            return;

        canvas->addWidgetOfType (typeId);
        markLayoutDirty (true);

        // Saved at once, as after every other canvas edit: the widget survives a quit, and the
        // next small change records the layout that holds it as its undo step.
        canvas->saveWorkingLayout();
    };

    palette.onClose = [this] { setEditMode (false); };

    //==============================================================================
    editButton.setEnabled (true);
    editButton.onClick = [this]
    {
        // The canvas answers through onEditModeChanged, which sets the caption and the bars.
        if (canvas != nullptr)
            canvas->setEditMode (! canvas->isInEditMode());
    };
}
