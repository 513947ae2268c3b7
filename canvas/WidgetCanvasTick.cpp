#include "canvas/WidgetCanvas.h"

#include "theory/HoldSettings.h"

//==============================================================================
void WidgetCanvas::tickWidgets()
{
    for (auto& frame : frames)
    {
        auto* widget = frame->getWidget();

        // Visible with all its parents on a window that is not minimised; a popped-out widget
        // shows (or not) in its own window.
        if (! widget->isShowing())
            continue;

        widget->pollOwnMidi();

        if (widget->getMidiDeviceId().isNotEmpty())
            widget->setWheels (widget->getMidiInput().getPitchBend(), widget->getMidiInput().getModWheel());
        else
            widget->setWheels (appPitchBend, appModWheel);

        widget->tick();
    }
}

bool WidgetCanvas::takesHeldChord (const VizWidget& widget)
{
    return widget.wantsHeldChord() && (widget.alwaysHoldsChord() || ! isHoldLabelOnly());
}

void WidgetCanvas::broadcastChord (const ChordSnapshot& live, const ChordSnapshot& held)
{
    for (auto& frame : frames)
    {
        auto* widget = frame->getWidget();

        // A widget with a device of its own takes its chords from that device alone.
        if (widget->getMidiDeviceId().isNotEmpty())
            continue;

        widget->chordChanged (takesHeldChord (*widget) ? held : live);
    }
}

//==============================================================================
void WidgetCanvas::setColourMapAll (int index)
{
    colourMap = index;

    if (index >= 0)
        for (auto& frame : frames)
            frame->getWidget()->setColourMap (index);

    // The colour map is a layout attribute.
    saveWorkingLayout();
}

void WidgetCanvas::setKeyIndexAll (int index)
{
    keyIndex = index;

    for (auto& frame : frames)
        frame->getWidget()->setKeyIndex (index);
}

int WidgetCanvas::findKeyIndexHint() const
{
    for (auto& frame : frames)
    {
        const auto hint = frame->getWidget()->getKeyIndexHint();

        if (hint >= 0)
            return hint;
    }

    return -1;
}

void WidgetCanvas::fontChangedAll()
{
    for (auto& frame : frames)
    {
        auto* widget = frame->getWidget();
        widget->fontChanged();
        widget->resized();
        widget->repaint();
    }

    repaint();
}

void WidgetCanvas::namingChangedAll()
{
    for (auto& frame : frames)
    {
        auto* widget = frame->getWidget();
        widget->namingChanged();
        widget->repaint();
    }

    repaint();
}

void WidgetCanvas::accentChangedAll()
{
    for (auto& frame : frames)
        frame->getWidget()->accentChanged();

    repaint();
}

void WidgetCanvas::repaintAll()
{
    for (auto& frame : frames)
        frame->getWidget()->repaint();

    repaint();
}

//==============================================================================
VizWidget* WidgetCanvas::singleSelectedWidget() const
{
    return selection.size() == 1 ? selection.front()->getWidget() : nullptr;
}

void WidgetCanvas::editSelectedWidget (const std::function<void (VizWidget&)>& change)
{
    if (auto* widget = singleSelectedWidget())
    {
        markEdit();
        change (*widget);
        saveWorkingLayout();
        notifyLayoutChanged();
    }
}

void WidgetCanvas::setSelectedFont (const juce::String& name)
{
    editSelectedWidget ([&] (VizWidget& widget) { widget.setFontName (name); });
}

void WidgetCanvas::setSelectedGlow (int mode, float amount)
{
    editSelectedWidget ([&] (VizWidget& widget) { widget.setGlow (mode, amount); });
}

void WidgetCanvas::setSelectedNoteNames (int style)
{
    editSelectedWidget ([&] (VizWidget& widget) { widget.setNoteNames (style); });
}

void WidgetCanvas::setSelectedAccentPaint (const juce::String& text)
{
    editSelectedWidget ([&] (VizWidget& widget) { widget.setAccentPaint (text); });
}

void WidgetCanvas::setSelectedMidiInput (const juce::String& identifier, const juce::String& name)
{
    editSelectedWidget ([&] (VizWidget& widget) { widget.setMidiInput (identifier, name); });
}

void WidgetCanvas::saveSelectedAsDefault()
{
    if (selection.size() != 1)
        return;

    auto* frame = selection.front();
    auto* widget = frame->getWidget();

    juce::XmlElement element (frame->typeId);
    widget->saveSettings (element);
    widget->stripInstanceSettings (element);
    widget->writeStyleAttributes (element);

    if (onSaveWidgetDefaults != nullptr)
        onSaveWidgetDefaults (frame->typeId, element);
}
