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

void WidgetCanvas::setSelectedFont (const juce::String& name)
{
    if (auto* widget = singleSelectedWidget())
    {
        markEdit();
        widget->setFontName (name);
        saveWorkingLayout();
        notifyLayoutChanged();
    }
}

void WidgetCanvas::setSelectedGlow (int mode, float amount)
{
    if (auto* widget = singleSelectedWidget())
    {
        markEdit();
        widget->setGlow (mode, amount);
        saveWorkingLayout();
        notifyLayoutChanged();
    }
}

void WidgetCanvas::setSelectedNoteNames (int style)
{
    if (auto* widget = singleSelectedWidget())
    {
        markEdit();
        widget->setNoteNames (style);
        saveWorkingLayout();
        notifyLayoutChanged();
    }
}

void WidgetCanvas::setSelectedAccentPaint (const juce::String& text)
{
    if (auto* widget = singleSelectedWidget())
    {
        markEdit();
        widget->setAccentPaint (text);
        saveWorkingLayout();
        notifyLayoutChanged();
    }
}

void WidgetCanvas::setSelectedMidiInput (const juce::String& identifier, const juce::String& name)
{
    if (auto* widget = singleSelectedWidget())
    {
        markEdit();
        widget->setMidiInput (identifier, name);
        saveWorkingLayout();
        notifyLayoutChanged();
    }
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
