#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the beat bar draws its parts in a widget of a given size: the text line at the bottom,
    the subdivision ticks above it and the beat blocks (or dots) above those. Pixels. */
struct BeatBarLayout
{
    int margin = 0;                            // on every side
    int innerWidth = 0;

    bool hasTextLine = false;
    juce::Rectangle<int> textLine;             // bar.beat on the left, the tempo on the right
    float textFontHeight = 0.0f;

    bool hasTicks = false;
    int tickY = 0;
    int tickHeight = 0;
    float tickCell = 0.0f;                     // distance between ticks; a tick is half that wide (at least 1)

    int blockY = 0;
    int blockHeight = 0;                       // what remains of the content height
    float blockGap = 0.0f;
    float blockWidth = 0.0f;
    float dotDiameter = 0.0f;

    int numBeats = 1;                          // blocks: the numerator, 1..16
    int subdivisions = 1;                      // ticks per beat, at least 1

    /** Block i: the full block rectangle (style blocks). */
    juce::Rectangle<float> blockBounds (int index) const;

    /** The dot of block i, centred in the block (style dots). */
    juce::Rectangle<float> dotBounds (int index) const;

    /** Subdivision tick i of numBeats x subdivisions. */
    juce::Rectangle<float> tickBounds (int index) const;
};

/** The layout for a widget of width x height showing numerator beats of subdivision ticks each
    (the numerator is clamped into 1..16, a subdivision below 2 shows no ticks), with the text line
    when either text is shown. */
BeatBarLayout computeBeatBarLayout (int width, int height, int numerator, int subdivision, bool showText);
