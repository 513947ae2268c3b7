/*
 * Paints a tinted, outlined box holding a small caption and a larger name side by side, both
 * scaled from the badge's height. The setters store a string and request a repaint only when it
 * differs, and painting reads both strings afresh, so they can be called in any order.
 */
#include "widgets/music/KeyBadge.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/render/SoftwareBlend.h"

KeyBadge::KeyBadge()
{
    setInterceptsMouseClicks (false, false);
}

KeyBadge::~KeyBadge() = default;

void KeyBadge::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void KeyBadge::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;
    repaint();
}

void KeyBadge::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The badge speaks for the whole application's key, so it keeps the theme accent even where
    // the widget has an accent of its own.
    const auto accent = ThemePalette::accent;

    g.setColour (accent.withAlpha ((juce::uint8) 31));
    SoftwareBlend::fillRoundedRectangle (g, getLocalBounds(), 1);
    g.setColour (accent.withAlpha ((juce::uint8) 84));
    // The half-pixel offset centres the 1 px stroke on whole pixels; the limits stop an empty
    // badge giving negative sizes.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) w - 1.0f, 0.0f), juce::jmax ((float) h - 1.0f, 0.0f), 1.0f, 1.0f);

    const auto available = availableWidth (w);
    const auto o = juce::jlimit (12.0f, 44.0f, 0.42f * (float) h);
    const auto t = juce::jmax (0.42f * o, 8.0f);
    // At height 100, o is 42, t 17.64, cw 49 and gap 9; capping both by the space left keeps the
    // name's width from going negative.
    const auto cw = juce::jmin (available, juce::roundToInt (2.8f * t));
    const auto gap = juce::jmin (available - cw, juce::roundToInt (0.5f * t));

    g.setColour (accent);
    g.setFont (widgetFontFor (fontName, t, 500));
    g.drawText ("KEY", juce::Rectangle<int> (12, 0, cw, h), juce::Justification::centredLeft, true);

    g.setFont (widgetFontFor (fontName, o, 600));
    g.drawFittedText (text, juce::Rectangle<int> (12 + cw + gap, 0, available - cw - gap, h),
                      juce::Justification::centredLeft, 1, 0.8f);
}
