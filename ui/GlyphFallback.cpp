#include "ui/GlyphFallback.h"

bool fontHasGlyph (const juce::Font& font, juce::juce_wchar character)
{
    auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return true;

    juce::Path outline, missing;
    typeface->getOutlineForGlyph ((int) character, outline);
    typeface->getOutlineForGlyph (0xFFFF, missing);
    return outline.isEmpty() || outline.getBounds() != missing.getBounds();
}

void drawTextWithGlyphFallback (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                                juce::Colour colour, juce::Rectangle<int> area, juce::Justification justification)
{
    bool complete = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && complete; ++p)
        complete = fontHasGlyph (font, *p);

    if (complete)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, justification, false);
        return;
    }

    const juce::Font fallback (juce::Font::getDefaultSansSerifFontName(), font.getHeight(), juce::Font::plain);
    juce::AttributedString line;
    line.setJustification (justification);
    line.setWordWrap (juce::AttributedString::none);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        line.append (juce::String::charToString (*p), fontHasGlyph (font, *p) ? font : fallback, colour);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    line.draw (g, area.toFloat());
}
