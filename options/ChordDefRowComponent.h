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

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    ChordDefinition definition;
    MiniKeyboard keyboard;

    juce::Rectangle<int> switchBounds, textBounds, scopeBounds, editBounds, deleteBounds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordDefRowComponent)
};
