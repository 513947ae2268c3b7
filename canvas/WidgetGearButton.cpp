/*
 * Paints the gear from the button's current size and hover state: a filled background, an accent
 * outline that turns opaque under the mouse, then the icon around the centre.
 */
#include "canvas/WidgetGearButton.h"

#include "ui/ThemePalette.h"

void WidgetGearButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;

    g.setColour (ThemePalette::panelBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    g.setColour (ThemePalette::accent.withAlpha (isHovered() ? 1.0f : 0.6f));
    g.drawRoundedRectangle (0.6f, 0.6f, juce::jmax (0.0f, w - 1.2f), juce::jmax (0.0f, h - 1.2f), 5.0f, 1.2f);

    // Eight spokes from the hub's rim outwards, then the hub's ring; sizes in logical pixels.
    constexpr float hubRadius = 3.41f, spokeEnd = 5.5f, lineWidth = 1.4f;

    juce::Path spokes;
    for (int i = 0; i < 8; ++i)
    {
        // Steps of 45 degrees, starting to the right. Since y grows downwards, i = 2 points down,
        // from cy + 3.41 to cy + 5.5. The icon keeps this size whatever the button's, and only its
        // centre moves.
        const auto angle = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
        const auto dx = std::cos (angle), dy = std::sin (angle);
        spokes.addLineSegment ({ cx + dx * hubRadius, cy + dy * hubRadius, cx + dx * spokeEnd, cy + dy * spokeEnd },
                               lineWidth);
    }

    g.setColour (isHovered() ? ThemePalette::textPrimary : ThemePalette::iconColour);
    g.fillPath (spokes);
    g.drawEllipse (cx - hubRadius, cy - hubRadius, hubRadius * 2.0f, hubRadius * 2.0f, lineWidth);
}
