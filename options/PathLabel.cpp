/*
 * Draws a label's text cut from the front: paint() asks getShownText(), which hands the space
 * inside the border to keepingTheEnd(), so the stored text stays untouched.
 */
#include "options/PathLabel.h"

juce::String PathLabel::keepingTheEnd (const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return text;

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    // The longest end that fits, found by halving the number of characters kept.
    auto low = 0, high = text.length();

    while (low < high)
    {
        // Rounding up makes kept greater than low, so low = kept always moves on; rounding down
        // would loop forever at high = low + 1. If not even one character fits, low ends at 0 and
        // the ellipsis stands alone.
        const auto kept = (low + high + 1) / 2;

        if (font.getStringWidthFloat (ellipsis + text.getLastCharacters (kept)) <= width)
            low = kept;
        else
            high = kept - 1;
    }

    return ellipsis + text.getLastCharacters (low);
}

juce::String PathLabel::getShownText() const
{
    return keepingTheEnd (getText(), getFont(), (float) getBorderSize().subtractedFrom (getLocalBounds()).getWidth());
}

void PathLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    // The open editor shows the text itself, so the label's text and outline are left out.
    if (isBeingEdited())
        return;

    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
    g.setFont (getFont());
    g.drawText (getShownText(), getBorderSize().subtractedFrom (getLocalBounds()), getJustificationType(), false);

    g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (getLocalBounds());
}
