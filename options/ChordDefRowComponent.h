#pragma once

#include "theory/ChordDefinition.h"
#include "ui/MiniKeyboard.h"

#include <JuceHeader.h>

#include <functional>

/** One row of the definitions list: an on/off switch, the shape on a small keyboard, the label and
    its degrees, a scope pill, "Edit" and "Delete". It paints itself from its copy of the
    definition; its owner binds the four actions to the row. Message thread only. */
class ChordDefRowComponent final : public juce::Component
{
public:
    ChordDefRowComponent();

    std::function<void()> onToggleOn;
    std::function<void()> onToggleScope;
    std::function<void()> onEdit;
    std::function<void()> onDelete;

    /** Takes a copy of the definition and shows its shape, dimmed when it is off. */
    void setDefinition (const ChordDefinition& newDefinition);

    /** The width the label and the degrees of a definition take in a row. */
    static int textWidthFor (const ChordDefinition&);

    /** The room the rows keep for their texts (the widest of the list, so that every row's
        keyboard has the same width): the keyboard gives up width for it, down to
        smallestKeyboardWidth. Lays the row out again when it changes. */
    void setTextRoom (int width);

    static constexpr int keyboardWidth = 196;
    static constexpr int smallestKeyboardWidth = 84;   // three octaves at 4 px a white key

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    ChordDefinition definition;
    MiniKeyboard keyboard;

    juce::Rectangle<int> switchBounds, textBounds, scopeBounds, editBounds, deleteBounds;

private:
    int textRoom = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordDefRowComponent)
};
