/*
 * Draws one text box whose fill, outline and text share a single colour, taken from the current
 * accent paint at the pill's position, and repaints only when a setter changes something.
 */
#include "widgets/music/NotePill.h"

#include "ui/ApproxEqual.h"
#include "ui/EmbeddedFonts.h"
#include "ui/WidgetPaintStyle.h"
#include "ui/render/SoftwareBlend.h"

NotePill::NotePill (const juce::String& initialText, const juce::String& initialFontName, float placeAlongRow)
    : text (initialText), position (placeAlongRow), fontName (initialFontName)
{
}

void NotePill::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void NotePill::setPosition (float placeAlongRow)
{
    if (approxEqual (placeAlongRow, position))
        return;

    position = placeAlongRow;
    repaint();
}

void NotePill::setFontName (const juce::String& newFontName)
{
    if (newFontName == fontName)
        return;

    fontName = newFontName;
    repaint();
}

juce::Font NotePill::pillFont (const juce::String& family, float height)
{
    return widgetFontFor (family, height, 500);
}

void NotePill::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The colour is looked up at each paint, so a repaint is enough to pick up a changed accent.
    const juce::Colour a (colourAtPosition (WidgetPaintStyle::effectivePaint(), position));

    g.setColour (a.withAlpha ((juce::uint8) 36));
    SoftwareBlend::fillRoundedRectangle (g, getLocalBounds(), 1);

    g.setColour (a.withAlpha ((juce::uint8) 102));
    // The half-pixel inset keeps the one-pixel outline inside the bounds; the limits stop a
    // negative size on an empty pill.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 1.0f, 1.0f);

    g.setColour (a);
    // Half the height within 9 to 30, so 40 gives 20. NotePillRow::resized sizes its pills by the
    // same formula.
    g.setFont (pillFont (fontName, juce::jlimit (9.0f, 30.0f, 0.5f * h)));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
