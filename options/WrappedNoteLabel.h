#pragma once

#include <JuceHeader.h>

/** A label for a note of several lines that paints its text wrapped at word breaks, exactly as
    measureWrappedTextHeight measures it, so a row sized by that measure shows every word. The text
    sits inside the label's border, placed vertically by the justification. */
class WrappedNoteLabel final : public juce::Label
{
public:
    WrappedNoteLabel() = default;

    /** The text as it is painted, relative to the label's top-left. */
    juce::GlyphArrangement getShownText() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrappedNoteLabel)
};
