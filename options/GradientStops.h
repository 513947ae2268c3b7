#pragma once

#include "ui/AccentPaint.h"

#include <vector>

/** A gradient being edited holds this many stops at most, and two at least. */
constexpr int maxGradientStops = 12;
constexpr int minGradientStops = 2;

/** The stops a new gradient starts from: the accent's own when it is a gradient, else a darker
    and a lighter shade of its colour. */
std::vector<ColourStop> newGradientStops (const AccentPaint& accent);

/** Blue to red: what a gradient of fewer than two stops becomes. */
std::vector<ColourStop> fallbackGradientStops();

/** Sorts the stops by position (stable) and returns the index the stop at selectedIndex moved
    to: the first stop with its colour and, within float tolerance, its position. An index outside
    the list stays as it is. */
int sortStopsKeepingSelection (std::vector<ColourStop>& stops, int selectedIndex);

/** The first stop with this colour at this position (float tolerance), or -1. */
int findStop (const std::vector<ColourStop>& stops, float position, juce::uint32 colour);

/** Appends a stop at the position in the colour the gradient already has there, sorts, and
    returns its index; -1 (nothing added) at maxGradientStops. */
int addStopAt (std::vector<ColourStop>& stops, float position);

/** Erases the stop and returns the new selection; -1 (nothing removed) when the gradient would
    drop below minGradientStops or the index is outside the list. */
int removeStopAt (std::vector<ColourStop>& stops, int index);

/** The colour of a stop list at a position 0..1. */
juce::uint32 stopsColourAt (const std::vector<ColourStop>& stops, float position);

/** Fills the area with the stops from its left edge (0) to its right edge (1), one column at a
    time, as the gradient editor and the gradient tiles show them. */
void fillStopsStrip (juce::Graphics& g, const std::vector<ColourStop>& stops, juce::Rectangle<int> area);

/** (x - stripX) / stripWidth clamped to 0..1; 0 for a strip without width. */
float stripPosition (int x, int stripX, int stripWidth);
