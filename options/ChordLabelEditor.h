#pragma once

#include "options/ChordLabelModel.h"
#include "ui/IconTextButton.h"
#include "ui/MiniKeyboard.h"
#include "ui/SegmentedControl.h"

#include <functional>
#include <optional>

/** Lets the user overrule the chord namer for one chord shape: shows what the namer calls the
    captured notes and edits the definition that says what to call them instead (root, quality,
    added and left-out tones, the name each tone prints as, the slash bass and the scope). It
    stores nothing itself: a host reads model.definition and model.sessionOnly after onSave.
    Message thread only. */
class ChordLabelEditor final : public juce::Component
{
public:
    ChordLabelEditor();
    ~ChordLabelEditor() override;

    /** The editor's height may have changed: the host lays itself out again. */
    std::function<void()> onLayoutChanged;
    std::function<void()> onSave;
    std::function<void()> onCancel;

    /** A press on the readout's right end: the host captures the chord again. */
    std::function<void()> onRecapture;

    /** Starts a new editing session on MIDI notes (any order), from an existing definition or
        from what the namer makes of the notes. Hosts set the naming first. */
    void loadCapture (const std::vector<int>& notes, const std::optional<ChordDefinition>& existing);

    /** The naming style and key of every note name shown; refreshes only on a change. */
    void setNaming (int style, int key);

    void setRoundedCorners (bool shouldBeRounded);
    void setShowsReadout (bool shouldShow);
    bool showsReadout() const noexcept { return readoutShown; }
    bool hasRoundedCorners() const noexcept { return roundedCorners; }

    /** The layout at a width; with apply it is also stored and the children placed. */
    int layoutFor (int width, bool apply);
    int preferredHeight (int width) { return layoutFor (width, false); }

    /** Rebuilds the grid, lays out, tells the host and repaints. */
    void refresh();

    /** The model's rebuild plus the Save button's enablement. */
    void rebuildGrid();

    /** Sets the scope choice as a host does, without a notification, and repaints. */
    void setScopeChoice (bool sessionOnly);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    ChordLabelModel model;
    ChordLabelLayout layout;

    int hoverCell = -1;
    int hoverChip = -1; // -2 the add chip

    MiniKeyboard keyboard;
    SegmentedControl scopeControl;
    IconTextButton cancelButton { "Cancel" };
    IconTextButton saveButton { "Save" };

private:
    void paintReadout (juce::Graphics&, float radius);
    void paintChips (juce::Graphics&, float radius);
    void paintGrid (juce::Graphics&, float radius);
    void paintScopeRow (juce::Graphics&);

    bool roundedCorners = false;
    bool readoutShown = true;
    bool scopeShown = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordLabelEditor)
};
