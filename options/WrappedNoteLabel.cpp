/*
 * Lays out the label's text in getShownText and has paint draw that same arrangement, so a caller
 * asking for the shown text gets what is on screen.
 */
#include "options/WrappedNoteLabel.h"

#include "options/PageLayoutKit.h"

juce::GlyphArrangement WrappedNoteLabel::getShownText() const
{
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    const auto textFont = getFont();
    auto shown = arrangeWrappedText (getText(), textFont, area.getWidth());

    const auto textHeight = (float) wrappedLineCount (shown) * textFont.getHeight();
    // The block takes the area's full width, so the justification can only move it up or down: 40
    // px of text centred in an area 100 px high starts 30 px below its top.
    const auto block = getJustificationType().appliedToRectangle (juce::Rectangle<float> ((float) area.getWidth(), textHeight),
                                                                  area.toFloat());
    shown.moveRangeOfGlyphs (0, -1, block.getX(), block.getY());
    return shown;
}

void WrappedNoteLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    if (isBeingEdited())
        return;

    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
    getShownText().draw (g);

    g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (getLocalBounds());
}
