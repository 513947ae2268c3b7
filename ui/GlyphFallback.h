#pragma once

#include <JuceHeader.h>

/** Whether the font's own typeface draws the character: a character the typeface lacks gets the
    same outline as a code point that no font maps (U+FFFF), its missing-glyph box. */
bool fontHasGlyph (const juce::Font& font, juce::juce_wchar character);

/** One line of text, cut at the area without ellipsis; characters the font lacks (the embedded
    interface fonts have no pencil, arrows, dots or triangles) come from the system's sans-serif
    at the same height. */
void drawTextWithGlyphFallback (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                                juce::Colour colour, juce::Rectangle<int> area, juce::Justification justification);

/** The width drawTextWithGlyphFallback gives the text on one line. */
float textWidthWithGlyphFallback (const juce::String& text, const juce::Font& font);
