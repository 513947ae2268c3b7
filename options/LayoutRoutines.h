#pragma once

#include <JuceHeader.h>

#include <vector>

/** Cells of a grid of cards: up to three columns, each at least 118 px wide, 10 px apart. */
std::vector<juce::Rectangle<int>> makeCardGrid (int count, juce::Rectangle<int> area, int rowHeight);

/** Height of makeCardGrid's cells for a count in a width (0 for no cells). */
int cardGridHeight (int count, int width, int rowHeight);

/** Cells of a grid of 26 × 26 swatches on a 34 px pitch. */
std::vector<juce::Rectangle<int>> makeSwatchGrid (int count, juce::Rectangle<int> area);

/** Height of makeSwatchGrid's cells for a count in a width (one row at least). */
int swatchGridHeight (int count, int width);

/** Draws text wrapped into an area, top-left, exactly as measureWrappedTextHeight measures it. */
void drawWrappedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<int> area);

/** The look of a setting's row label: secondary text, centred left. */
void styleRowLabel (juce::Label& label);

/** The height of a help line's row: its usual height, or more when the label's text wraps to
    more lines than that holds at the row width. */
int helpRowHeight (const juce::Label& label, int usualHeight, int rowWidth);
