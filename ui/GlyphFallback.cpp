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

    const juce::Font fallback (systemSansFamily(), font.getHeight(), juce::Font::plain);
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
    bool complete = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && complete; ++p)
        complete = fontHasGlyph (font, *p);

    if (complete)
        return font.getStringWidthFloat (text);

    // Each character is a run of its own font there.
    const juce::Font fallback (systemSansFamily(), font.getHeight(), juce::Font::plain);
    auto width = 0.0f;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        width += (fontHasGlyph (font, *p) ? font : fallback).getStringWidthFloat (juce::String::charToString (*p));

    return width;
}
