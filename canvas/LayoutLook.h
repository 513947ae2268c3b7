#pragma once

#include "canvas/LayoutLookTarget.h"
#include "processor/TonefoldProcessor.h"

class WidgetCanvas;

/** The part of a layout beyond its widgets: the look attributes of the root (theme, accent,
    canvas colour and picture, colour map, widget font, interface size, gutter, source and plug-in
    modes, internal instrument, aspect ratio) and, in the standalone application only, the "Audio"
    child with the three audio sources, the synth volume and the hosted instrument. Opening a
    layout therefore brings its whole look and sound. Message thread only. */

/** Adds the look attributes and, in the standalone application, the "Audio" child to a layout
    being written. The instrument goes in only with includeInstrumentState (never in undo steps). */
void writeLayoutLook (const TonefoldProcessor& processor, LayoutLookTarget& target,
                      juce::XmlElement& root, bool includeInstrumentState);

/** Applies the look of a layout being read. Absent attributes keep the current value, except the
    gutter and the aspect ratio, which become 0. */
void readLayoutLook (TonefoldProcessor& processor, LayoutLookTarget& target, const juce::XmlElement& root);

/** Takes the saved window size of an opened layout: a size on the minimum-size floor (a clamp, not
    a choice) is replaced by a usable one, logged, and the working layout is saved again shortly.
    The size becomes the wanted size, and the window is resized once construction has finished. */
void checkLayoutSizeFloor (LayoutLookTarget& target, int width, int height);

/** The size a layout saved at (width, height) opens at, given the window's limits and its locked
    ratio (0 = free). Only a size with width <= 460 or height <= 300 is changed. */
juce::Point<int> layoutOpeningSize (int width, int height, const windowsize::Limits& limits, double ratio);

/** 0.9, 1.0 and 1.1 for the small, normal and large interface (the size clamped to 0..2). */
float interfaceScaleForSize (int uiSize);

/** The "aspectRatio" of a layout: 0 (free) when absent, not a finite number, or outside 0.1..10. */
double readLayoutAspectRatio (const juce::XmlElement& root);

/** Assigns the canvas's three layout callbacks to the functions above. */
void attachLayoutLook (WidgetCanvas& canvas, TonefoldProcessor& processor, LayoutLookTarget& target);
