#include "ui/GlyphFallback.h"

namespace
{
    /** The family the platform draws its sans-serif with, asked of the platform itself: the
        interface look and feel answers the default sans-serif name with the embedded interface
        font, which lacks the very characters this stands in for. Looked up once. */
    const juce::String& systemSansFamily()
    {
        static const auto family = [] {
            const juce::Font placeholder (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
            auto typeface = juce::Font::getDefaultTypefaceForFont (placeholder);
            return typeface != nullptr ? typeface->getName() : placeholder.getTypefaceName();
        }();

        return family;
    }

    bool hasEveryGlyph (const juce::String& text, const juce::Font& font)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (! fontHasGlyph (font, *p))
                return false;

        return true;
    }

    /** The font a character the given font lacks is drawn in. */
    juce::Font fallbackFor (const juce::Font& font)
    {
        return { systemSansFamily(), font.getHeight(), juce::Font::plain };
    }
}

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
    if (hasEveryGlyph (text, font))
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, justification, false);
        return;
    }

    const auto fallback = fallbackFor (font);
    juce::AttributedString line;
    line.setJustification (justification);
    line.setWordWrap (juce::AttributedString::none);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        line.append (juce::String::charToString (*p), fontHasGlyph (font, *p) ? font : fallback, colour);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    line.draw (g, area.toFloat());
}

float textWidthWithGlyphFallback (const juce::String& text, const juce::Font& font)
{
    if (hasEveryGlyph (text, font))
        return font.getStringWidthFloat (text);

    // Each character is a run of its own font there.
    const auto fallback = fallbackFor (font);
    auto width = 0.0f;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        width += (fontHasGlyph (font, *p) ? font : fallback).getStringWidthFloat (juce::String::charToString (*p));

    return width;
}
