#pragma once

#include <JuceHeader.h>

/** One labelled box of the note pills, tinted with the accent at its place along the row. */
class NotePill final : public juce::Component
{
public:
    NotePill (const juce::String& text, const juce::String& fontName, float position);

    void setText (const juce::String& newText);
    void setFontName (const juce::String& newFontName);

    /** Where along the accent paint the pill takes its colour, 0..1. */
    void setPosition (float placeAlongRow);

    const juce::String& getText() const noexcept       { return text; }
    const juce::String& getFontName() const noexcept   { return fontName; }
    float getPosition() const noexcept                 { return position; }

    /** The pill font: the family when set, else the widget font, weight 500. */
    static juce::Font pillFont (const juce::String& fontName, float height);

    void paint (juce::Graphics&) override;

private:
    juce::String text;
    float position = 0.5f; // where along the accent paint the pill takes its colour, 0..1
    juce::String fontName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotePill)
};
