#pragma once

#include "canvas/VizWidget.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

class TonefoldProcessor;

/** The one table that turns a widget type id into a new widget connected to the processor parts
    it shows. The editor wraps makeWidget in the canvas's factory slot; widgets live inside the
    editor's canvas, which goes before the processor, so every processor part handed to a widget
    outlives it. Message thread only. */

/** Builds the widget of one type id, given the processor and the hook that repaints the canvas. */
using WidgetBuilder = std::function<std::unique_ptr<VizWidget> (TonefoldProcessor& processor,
                                                                const std::function<void()>& repaintCanvas)>;

/** A new widget for the type id, compared exactly (case and blanks count) with the factory's ids
    in their order; an empty pointer for any other id, and for an id whose widget has no builder
    yet. Nothing is cached: every call builds a new widget. */
std::unique_ptr<VizWidget> makeWidget (TonefoldProcessor& processor,
                                       const std::function<void()>& repaintCanvas,
                                       const juce::String& typeId);

/** The type ids makeWidget knows, in the order it compares them. */
const juce::StringArray& widgetFactoryTypeIds();

/** Replaces the builder of one of the factory's type ids and returns the previous one (empty
    when none); an id the factory does not know is left alone and gives an empty builder back.
    For tests, which build stand-in widgets through the real table. */
WidgetBuilder replaceWidgetBuilder (const juce::String& typeId, WidgetBuilder builder);

//==============================================================================
// The small callbacks the factory hands to widgets; each keeps only a reference to the processor
// (and the repaint hook).

/** Reads the application's "Sustain" switch. */
std::function<bool()> makeIsSustainOn (TonefoldProcessor& processor);

/** Stores the switch, then repaints the canvas through the hook (when set); nothing else. */
std::function<void (bool)> makeSetSustain (TonefoldProcessor& processor, std::function<void()> repaintCanvas);

/** The velocity of the latest note-on of a note 0..127; 100 for any other number. */
std::function<int (int)> makeVelocityForNote (TonefoldProcessor& processor);
