#pragma once

#include <JuceHeader.h>

/** A label for a folder's path that, when the path is wider than the label, drops its start
    rather than its end: the end names the folder itself. getText() keeps the whole path. */
class PathLabel final : public juce::Label
{
public:
    PathLabel() = default;

    /** The text as painted: the whole text when it fits the space inside the border, else an
        ellipsis and the longest end of it that fits. */
    juce::String getShownText() const;

    /** The whole text when it fits the width in the font, else an ellipsis and its longest end
        that does. */
    static juce::String keepingTheEnd (const juce::String& text, const juce::Font& font, float width);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathLabel)
};
