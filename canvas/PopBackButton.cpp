/*
 * Draws the button's tinted fill, outline and text, with fill and outline stronger while it is
 * hovered.
 */
#include "canvas/PopBackButton.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

void PopBackButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (ThemePalette::accent.withAlpha (isHovered() ? 0.24f : 0.14f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    g.setColour (ThemePalette::accent.withAlpha (isHovered() ? 1.0f : 0.75f));
    // The 0.6 inset is half the 1.2 stroke, so the outline stays inside the bounds.
    g.drawRoundedRectangle (0.6f, 0.6f, juce::jmax (0.0f, w - 1.2f), juce::jmax (0.0f, h - 1.2f), 6.0f, 1.2f);

    g.setColour (ThemePalette::textPrimary);
    g.setFont (uiFont (12.0f, 600));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xa9  Bring back")), getLocalBounds(),
                juce::Justification::centred, true);
}
