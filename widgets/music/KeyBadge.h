#pragma once

#include <JuceHeader.h>

/** A tinted badge with the caption "KEY" and a note name, all in the theme accent. Clicks pass
    through to the parent. */
class KeyBadge final : public juce::Component
{
public:
    KeyBadge();
    ~KeyBadge() override;

    void setText (const juce::String& newText);
    void setFontName (const juce::String& name);

    const juce::String& getText() const noexcept       { return text; }
    const juce::String& getFontName() const noexcept   { return fontName; }

    /** The width left for caption and name once the side margins are taken; 0 when none. */
    static int availableWidth (int badgeWidth) noexcept  { return juce::jmax (0, badgeWidth - 24); }

    void paint (juce::Graphics&) override;

private:
    juce::String text { "C" };
    juce::String fontName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyBadge)
};
