#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One named look of the drawn keyboard: key colours, the background between keys, label
    colours, gap and corner sizes, and whether only lit keys are drawn. Colours are ARGB. A plain
    value; copies share the name text. */
struct KeyboardStyle
{
    juce::String name;                  // display name and stored identifier
    juce::uint32 whiteTop = 0;          // white-key gradient, top
    juce::uint32 whiteBottom = 0;       // white-key gradient, bottom; the white label background
    juce::uint32 blackTop = 0;          // black-key gradient, top
    juce::uint32 blackBottom = 0;       // black-key gradient, bottom; the black label background
    juce::uint32 octaveLabelColour = 0;
    juce::uint32 gapColour = 0;         // keyboard background, key edges, glow gap strips
    float keyGap = 0.0f;                // pixels each white key is inset on both sides
    float whiteCorner = 0.0f;           // pixels, white keys' bottom corners
    float blackCorner = 0.0f;           // pixels, black keys' bottom corners
    int litKeysOnly = 0;                // 1: only lit and hovered keys are drawn
    juce::uint32 keyLabelColour = 0;    // 0: black or white, whichever reads on the key
    float hoverAlpha = 0.0f;            // hover fill alpha while litKeysOnly is 1
    float saturation = 1.0f;            // lit-key saturation factor while litKeysOnly is 1
};

/** The six styles in their fixed order; created on first use (safe against a concurrent first
    use) and never changed. */
const std::vector<KeyboardStyle>& keyboardStyles();

/** A copy of the style with exactly that name (case counts), else of the first, "Console Light". */
KeyboardStyle findKeyboardStyle (const juce::String& name);
