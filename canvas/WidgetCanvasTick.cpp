/*
 * Drives the widgets from the canvas: a tick feeds wheel values to those that are showing and
 * advances them, chords go to those without a MIDI device of their own, and changes of colour map,
 * key, font, naming or accent are passed to every frame's widget. Edits to the selected widget go
 * through editSelectedWidget, which brackets the change with undo recording and saving, and apply
 * only when exactly one frame is selected.
 */
#include "canvas/WidgetCanvas.h"

#include "theory/HoldSettings.h"

#include <array>

namespace
{
/** Whether windows are minimised, each asked once per tick: the window system answers the
    question with a round trip, which the framework's isShowing makes for every component asked. */
class MinimisedWindows
{
public:
    bool isMinimised (juce::ComponentPeer& peer)
    {
        // A linear search is enough for at most eight windows. The addresses are only compared,
        // never followed, but the object must not be kept beyond a tick, since its answers go
        // stale.
        for (size_t i = 0; i < count; ++i)
            if (peers[i] == &peer)
                return minimised[i];

        const auto answer = peer.isMinimised();

        // Once eight windows are stored, a ninth is still answered correctly but is asked about
        // again for each component on it.
        if (count < peers.size())
        {
            peers[count] = &peer;
            minimised[count++] = answer;
        }

        return answer;
    }

private:
    std::array<const juce::ComponentPeer*, 8> peers {};
    std::array<bool, 8> minimised {};
    size_t count = 0;
};

/** As Component::isShowing: the component and all its parents visible, on a window that is not
    minimised. */
bool isShowingOn (const juce::Component& component, MinimisedWindows& windows)
{
    auto* top = &component;

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;

        top = c;
    }

    // The window belongs to the topmost parent found by the walk. With no peer there, the
    // component isn't on the desktop and counts as not showing.
    auto* peer = top->getPeer();
    return peer != nullptr && ! windows.isMinimised (*peer);
}
} // namespace

//==============================================================================
void WidgetCanvas::tickWidgets()
{
    // Created anew for each tick, so a window that is minimised or restored is noticed on the next
    // one.
    MinimisedWindows windows;

    for (auto& frame : frames)
    {
        auto* widget = frame->getWidget();

        // Visible with all its parents on a window that is not minimised; a popped-out widget
        // shows (or not) in its own window.
        if (! isShowingOn (*widget, windows))
            continue;

        widget->pollOwnMidi();

        // The wheels come from the widget's own device if it has one, otherwise from the values
        // the canvas holds for the app.
        if (widget->getMidiDeviceId().isNotEmpty())
            widget->setWheels (widget->getMidiInput().getPitchBend(), widget->getMidiInput().getModWheel());
        else
            widget->setWheels (appPitchBend, appModWheel);

        widget->tick();
    }
}

bool WidgetCanvas::takesHeldChord (const VizWidget& widget)
{
    // A widget that doesn't want held chords gets the live one. One that does gets the held chord,
    // except when holding is limited to the label and the widget doesn't insist on it.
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

    // A negative index is stored and saved but not passed on, so the widgets keep their present
    // map.
    if (index >= 0)
        for (auto& frame : frames)
            frame->getWidget()->setColourMap (index);

    // The colour map is a layout attribute.
    saveWorkingLayout();
}

void WidgetCanvas::setKeyIndexAll (int index)
{
    // Stores and passes on the index without saving, unlike setColourMapAll; readGridAndWidgets
    // also calls this during a read.
    keyIndex = index;

    for (auto& frame : frames)
        frame->getWidget()->setKeyIndex (index);
}

int WidgetCanvas::findKeyIndexHint() const
{
    // The search runs from the back-most frame and the first hint of 0 or more wins, so index 0 is
    // a valid hint and -1 means none.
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
        // The font change comes before resized, so a widget that lays itself out by text size
        // measures with the new font.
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
    // markEdit has to come before the change, as it records the snapshot saved earlier as the undo
    // step. Edits that follow each other within editBurstMs share one step. The change runs before
    // this returns, which is why callers can capture their arguments by reference.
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

    // The type id serves as the tag name, so it must be a valid XML name.
    juce::XmlElement element (frame->typeId);
    widget->saveSettings (element);
    // Stripping comes between the two writes: it removes instance settings from what saveSettings
    // wrote and can't touch the style attributes added afterwards.
    widget->stripInstanceSettings (element);
    widget->writeStyleAttributes (element);

    if (onSaveWidgetDefaults != nullptr)
        onSaveWidgetDefaults (frame->typeId, element);
}
