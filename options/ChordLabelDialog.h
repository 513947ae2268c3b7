#pragma once

#include "options/ChordLabelEditor.h"

#include <functional>
#include <optional>

/** The card in which the user names a chord straight from the canvas. It covers its parent's
    whole area, dims it, takes every click and the keyboard focus, and hosts one ChordLabelEditor.
    It saves nothing: Save and Cancel are reported after the dialog has hidden itself (so a
    handler may reopen it), Recapture while it is still shown. Message thread only. */
class ChordLabelDialog final : public juce::Component
{
public:
    ChordLabelDialog();
    ~ChordLabelDialog() override;

    /** The edited definition and the scope choice (true for "This session"). */
    std::function<void (const ChordDefinition&, bool sessionOnly)> onSave;
    std::function<void()> onCancel;

    /** The host hides the dialog and arms chord capture. */
    std::function<void()> onRecapture;

    /** Shows the dialog for MIDI notes, as a new label or for an existing definition. The host
        gives the dialog its own whole area first. */
    void open (const std::vector<int>& notes, const std::optional<ChordDefinition>& existing, int namingStyle,
               int keyIndex);

    /** The centred card in the dialog's coordinates. */
    juce::Rectangle<int> cardBounds() const;

    /** The card's title band height for a card. */
    static int titleBandHeight (juce::Rectangle<int> card);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    ChordLabelEditor editor;
    bool editingExisting = false;

    /** The card's preferred height, recomputed by every layout. */
    int cardHeight = 420;

private:
    void cancel();
    void save();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordLabelDialog)
};
