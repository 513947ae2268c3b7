#pragma once

#include "widgets/music/NotePill.h"

#include <JuceHeader.h>

#include <vector>

/** The row of note pills: owns them, sizes them all alike from a sizing text and places them
    left, centred or right. */
class NotePillRow final : public juce::Component
{
public:
    NotePillRow();
    ~NotePillRow() override;

    /** Gives the pills new texts (adding or removing pills as their number changes) only when the
        texts differ from the current ones. */
    void setPills (const std::vector<juce::String>& newTexts);

    /** 0 left, 1 centre, 2 right (clamped); lays out again after a change. */
    void setAlignment (int value);
    void setFontName (const juce::String& name);
    void setSizingText (const juce::String& text);

    int getAlignment() const noexcept                       { return alignment; }
    const juce::String& getFontName() const noexcept        { return fontName; }
    const juce::String& getSizingText() const noexcept      { return sizingText; }
    const std::vector<juce::String>& getTexts() const noexcept { return texts; }
    int getNumPills() const noexcept                        { return pills.size(); }
    NotePill* getPill (int index) const noexcept            { return pills[index]; }

    void resized() override;

private:
    juce::OwnedArray<NotePill> pills;
    std::vector<juce::String> texts;
    int alignment = 1;
    juce::String fontName;
    juce::String sizingText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotePillRow)
};
