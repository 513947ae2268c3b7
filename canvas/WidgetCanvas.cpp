/*
 * Turns frames held in grid cells into pixels, creates and removes widgets, and runs selection and
 * edit mode on the canvas. A new widget comes from the factory, gets its callbacks, host and uid,
 * and moves into a frame that joins the end of the frame list, which is the front of the z-order.
 * The selection holds plain pointers into that list, so a frame must leave the selection before it
 * is destroyed. Deleting and duplicating record an undo step first, then change the frames, then
 * save the working layout and tell the owner. Selection changes end in syncSelection, which renews
 * the frames' flags and reports to the owner.
 */
#include "canvas/WidgetCanvas.h"

#include "canvas/WidgetCatalogue.h"
#include "ui/ThemePalette.h"

#include <algorithm>

namespace
{
    /** A grid position that keeps a frame of the given size inside the grid: below 0 becomes 0,
        else at most cells - size (negative for a frame larger than the grid). */
    float clampToGrid (float position, float size, int cells)
    {
        // With 12 columns and a frame 3 wide, position 10 becomes 9. A duplicate of a frame
        // already at the right edge therefore keeps its column.
        return position < 0.0f ? 0.0f : juce::jmin (position, (float) cells - size);
    }
}

WidgetCanvas::WidgetCanvas (WidgetFactory factory)
    : widgetFactory (std::move (factory))
{
}

WidgetCanvas::~WidgetCanvas()
{
    stopTimer();

    // The windows go first: their widgets still belong to the frames.
    popOuts.clear();
    // Plain pointers to the frames, dropped before the frames that they point to.
    selection.clear();
    frames.clear();
}

//==============================================================================
juce::Rectangle<int> WidgetCanvas::gridToPixels (float gx, float gy, float gw, float gh) const
{
    // Float division keeps the fraction until the final rounding: 1000 px over 12 columns is 83.33
    // px a cell, so gx 2 lands on 167, not on twice a rounded 83.
    const auto cellW = (float) getWidth() / (float) cols;
    const auto cellH = (float) getHeight() / (float) rows;

    return { juce::roundToInt (cellW * gx), juce::roundToInt (cellH * gy),
             juce::roundToInt (cellW * gw), juce::roundToInt (cellH * gh) };
}

// Only the column and the width are taken over; the row and the height stay the frame's own. A
// frame whose anchor uid matches no other frame keeps its cells.
void WidgetCanvas::applyAnchors()
{
    for (auto& frame : frames)
    {
        const auto anchor = frame->getWidget()->getAnchorId();

        if (anchor.isEmpty())
            continue;

        for (auto& other : frames)
        {
            // A widget that names its own uid must not match itself, or the search would stop
            // there.
            if (other != frame && other->getWidget()->uid == anchor)
            {
                frame->gx = other->gx;
                frame->gw = other->gw;
                break;
            }
        }
    }
}

void WidgetCanvas::layoutFrames()
{
    applyAnchors();

    // Integer half of the gutter, taken off all four sides: a gutter of 5 gives an inset of 2, so
    // neighbours end up about 4 px apart.
    const auto inset = gutter / 2;

    for (auto& frame : frames)
    {
        const auto cells = gridToPixels (frame->gx, frame->gy, frame->gw, frame->gh);
        const auto w = cells.getWidth() - 2 * inset;
        const auto h = cells.getHeight() - 2 * inset;
        // A cell area smaller than the insets would give a negative size; it becomes 0 instead.
        frame->setBounds (cells.getX() + inset, cells.getY() + inset, w < 1 ? 0 : w, h < 1 ? 0 : h);
    }
}

void WidgetCanvas::resized()
{
    layoutFrames();
}

//==============================================================================
std::vector<CanvasHost::FrameRecord> WidgetCanvas::listFramesOfType (const juce::String& typeId)
{
    std::vector<FrameRecord> records;

    for (auto& frame : frames)
        if (frame->typeId == typeId)
            records.push_back ({ frame->getWidget(), frame->getWidget()->uid, frame->gx, frame->gy });

    return records;
}

VizWidget* WidgetCanvas::findWidgetByUid (const juce::String& uid)
{
    // An empty uid means no reference, so it must not match a widget whose uid is still empty.
    if (uid.isEmpty())
        return nullptr;

    for (auto& frame : frames)
        if (frame->getWidget()->uid == uid)
            return frame->getWidget();

    return nullptr;
}

void WidgetCanvas::layoutChanged()
{
    // Before the save, because applyAnchors in here can change the cells of attached frames, and
    // those cells are part of the layout.
    layoutFrames();
    saveWorkingLayout();
    notifyLayoutChanged();
}

void WidgetCanvas::notifyLayoutChanged()
{
    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

//==============================================================================
VizWidget* WidgetCanvas::addWidget (const juce::String& typeId, float gx, float gy, float gw, float gh,
                                    const juce::String& fontName)
{
    jassert (widgetFactory != nullptr);

    // Calling an empty std::function would throw, so without a factory the result is null, the
    // same as for an unknown type.
    auto widget = widgetFactory != nullptr ? widgetFactory (typeId) : nullptr;

    if (widget == nullptr)
        return nullptr;

    if (fontName.isNotEmpty())
        widget->setFontName (fontName);

    bindWidgetCallbacks (*widget);
    widget->host = this;
    widget->uid = juce::Uuid().toDashedString();

    const auto* entry = findWidgetCatalogueEntry (typeId);
    // Taken now because the next statement moves the widget into the frame and leaves the local
    // pointer null.
    auto* viz = widget.get();
    // A type outside the catalogue still gets a frame, titled with its type id and with a minimum
    // size of 1 by 1.
    auto frame = std::make_unique<WidgetFrame> (std::move (widget), typeId,
                                                entry != nullptr ? entry->displayName : typeId,
                                                entry != nullptr ? entry->minWidth : 1,
                                                entry != nullptr ? entry->minHeight : 1);
    frame->gx = gx;
    frame->gy = gy;
    frame->gw = gw;
    frame->gh = gh;
    bindFrameCallbacks (*frame);

    frame->setEditMode (editMode);
    addAndMakeVisible (*frame);
    // Plain cell bounds; the gutter and the anchors come in only when layoutFrames runs.
    frame->setBounds (gridToPixels (gx, gy, gw, gh));
    frames.push_back (std::move (frame));

    if (colourMap >= 0)
        viz->setColourMap (colourMap);

    viz->setKeyIndex (keyIndex);
    // Needed even after setKeyIndex, which does nothing when the key is unchanged, as it is for
    // key 0 on a new widget.
    viz->refreshNaming();
    return viz;
}

void WidgetCanvas::bindWidgetCallbacks (VizWidget& widget)
{
    // The owner's callback is looked up when the widget calls, so the owner may set or replace it
    // after the widget was added.
    widget.onKeyChosen = [this] (int index)
    {
        if (onKeyChosen != nullptr)
            onKeyChosen (index);
    };

    widget.onChordLabelRequest = [this] (const VizWidget::ChordLabelRequest& request)
    {
        if (onChordLabelRequest != nullptr)
            onChordLabelRequest (request);
    };

    // A settings page reports every small change: one undo step per burst, and the working
    // layout follows each change.
    widget.onSettingsChanged = [this]
    {
        // Must come before the save: markEdit records the last saved layout, which the save then
        // replaces with the changed one. Changes at 0, 1000 and 2400 ms make one undo step, since
        // no pause exceeds 1500 ms; another at 4000 ms starts a second.
        markEdit();
        saveWorkingLayout();
    };
}

void WidgetCanvas::bindFrameCallbacks (WidgetFrame& frame)
{
    frame.onPopBack = [this] (WidgetFrame* f) { popBack (f); };
    frame.onClicked = [this] (WidgetFrame* f, const juce::ModifierKeys& mods) { handleFrameClick (f, mods); };

    frame.onSettingsRequested = [this] (WidgetFrame* f)
    {
        if (onWidgetSettingsRequested != nullptr)
            onWidgetSettingsRequested (f->getWidget(), f->typeId, f->getWidget()->getFontName());
    };

    frame.onContextMenu = [this] (WidgetFrame* f, juce::Point<int> point) { showFrameMenu (f, point); };

    frame.onDragging = [this] (WidgetFrame* f) { dragFrame (f); };
    frame.onDragFinished = [this] (WidgetFrame* f) { finishDrag (f); };

    // A press released without a drag: the gesture that the press began records nothing unless
    // the layout changed meanwhile.
    frame.onReleased = [this] (WidgetFrame*) { finishClick(); };
}

void WidgetCanvas::addWidgetOfType (const juce::String& typeId)
{
    const auto* entry = findWidgetCatalogueEntry (typeId);

    if (entry == nullptr)
        return;

    pushUndoSnapshot();

    const auto width = (float) entry->defaultWidth;
    const auto height = (float) entry->defaultHeight;
    // A width of 4 in 12 columns gives gx 4. A width of 14 would give -1, and the upper limit,
    // itself kept at 0 or more, makes it 0. Positions may be fractional: a height of 3 in 8 rows
    // gives gy 2.5.
    const auto gx = juce::jlimit (0.0f, juce::jmax (0.0f, (float) cols - width), ((float) cols - width) / 2.0f);
    const auto gy = juce::jlimit (0.0f, juce::jmax (0.0f, (float) rows - height), ((float) rows - height) / 2.0f);

    auto* widget = addWidget (typeId, gx, gy, width, height, {});

    if (widget == nullptr)
        return;

    if (getWidgetDefaults != nullptr)
    {
        if (const auto* defaults = getWidgetDefaults (typeId))
        {
            // Two passes over the same element: the widget's own settings, then the style
            // attributes. What the defaults lack stays as addWidget left it.
            widget->loadSettings (*defaults);
            widget->applyStyleAttributes (*defaults);
        }
    }

    // addWidget appends, so the last frame is the new one.
    selectOnly (frames.back().get());
}

void WidgetCanvas::removeFrame (WidgetFrame* frame)
{
    // A popped-out widget has to return to its frame before the frame is destroyed. The selection
    // is not touched here, so the caller must already have taken the frame out of it.
    popBack (frame);

    const auto it = std::find_if (frames.begin(), frames.end(), [frame] (auto& f) { return f.get() == frame; });

    if (it != frames.end())
        frames.erase (it);
}

void WidgetCanvas::deleteSelected()
{
    if (selection.empty())
        return;

    pushUndoSnapshot();
    // Empties the selection before any frame dies, and gives the loop a list of its own that
    // nothing called during the removal can change.
    const auto doomed = std::exchange (selection, {});

    for (auto* frame : doomed)
        removeFrame (frame);

    syncSelection();
    saveWorkingLayout();
    notifyLayoutChanged();
}

void WidgetCanvas::duplicateSelected()
{
    if (selection.empty())
        return;

    pushUndoSnapshot();

    // Copied first: adding frames must not disturb the walk.
    const auto sources = selection;

    for (auto* source : sources)
    {
        auto* original = source->getWidget();
        auto* copy = addWidget (source->typeId,
                                clampToGrid (source->gx + 1.0f, source->gw, cols),
                                clampToGrid (source->gy + 1.0f, source->gh, rows),
                                source->gw, source->gh, original->getFontName());

        if (copy == nullptr)
            continue;

        juce::XmlElement settings ("Widget");
        original->saveSettings (settings);
        copy->loadSettings (settings);

        // Style and MIDI device are copied through the setters, so the copy has them whether or
        // not saveSettings wrote them.
        copy->setGlow (original->getGlowMode(), original->getGlowAmount());
        copy->setAccentPaint (original->getAccentPaint());
        copy->setNoteNames (original->getNoteNames());
        copy->setMidiInput (original->getMidiDeviceId(), original->getMidiDeviceName());
    }

    saveWorkingLayout();
    notifyLayoutChanged();
}

void WidgetCanvas::clearAll()
{
    bringAllBack();
    selection.clear();
    // While the frames still exist, so the owner hears that the selection is gone before the
    // widgets are deleted.
    syncSelection();
    frames.clear();
}

WidgetFrame* WidgetCanvas::getFrame (int index) const noexcept
{
    // Any index outside the list gives null, including the -1 that indexOfFrame returns for an
    // unknown frame.
    return juce::isPositiveAndBelow (index, (int) frames.size()) ? frames[(size_t) index].get() : nullptr;
}

int WidgetCanvas::indexOfFrame (const WidgetFrame* frame) const noexcept
{
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].get() == frame)
            return (int) i;

    return -1;
}

//==============================================================================
void WidgetCanvas::handleFrameClick (WidgetFrame* frame, const juce::ModifierKeys& modifiers)
{
    // A null frame counts as a click on nothing: the selection goes and no gesture begins.
    if (frame == nullptr)
    {
        clearSelection();
        return;
    }

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isCommandDown())
    {
        const auto it = std::find (selection.begin(), selection.end(), frame);

        if (it != selection.end())
            selection.erase (it);
        else
            selection.push_back (frame);

        syncSelection();
    }
    else if (! frame->isSelected())
    {
        selectOnly (frame);
    }
    else
    {
        // Already selected: the group stays, so it can be dragged by any of its members.
        syncSelection();
    }

    // Every member records its start, not just the pressed frame, because a group moves along with
    // the one being dragged.
    for (auto* selected : selection)
    {
        selected->dragStartBounds = selected->getBounds();
        selected->dragStartGx = selected->gx;
        selected->dragStartGy = selected->gy;
    }

    beginGesture();
}

void WidgetCanvas::selectOnly (WidgetFrame* frame)
{
    selection.clear();

    if (frame != nullptr)
        selection.push_back (frame);

    syncSelection();
}

void WidgetCanvas::selectAll()
{
    selection.clear();

    for (auto& frame : frames)
        selection.push_back (frame.get());

    syncSelection();
}

void WidgetCanvas::clearSelection()
{
    // With nothing selected the owner is not called again, unlike selectOnly with null, which
    // always reports.
    if (selection.empty())
        return;

    selection.clear();
    syncSelection();
}

void WidgetCanvas::syncSelection()
{
    for (auto& frame : frames)
        frame->setSelected (std::find (selection.begin(), selection.end(), frame.get()) != selection.end());

    // Two or more selected frames are reported just like none, through onSelectionCleared. With
    // one frame selected and no onSelectionChanged set, nothing is called.
    if (selection.size() == 1)
    {
        if (onSelectionChanged != nullptr)
        {
            auto* frame = selection.front();
            onSelectionChanged (frame->getWidget(), frame->typeId, frame->getWidget()->getFontName());
        }
    }
    else if (onSelectionCleared != nullptr)
    {
        onSelectionCleared();
    }
}

//==============================================================================
void WidgetCanvas::setEditMode (bool on)
{
    editMode = on;

    for (auto& frame : frames)
        frame->setEditMode (on);

    // The frames have already left edit mode here; an empty selection is skipped so that the owner
    // gets no needless report.
    if (! on && ! selection.empty())
    {
        selection.clear();
        syncSelection();
    }

    // The grid shows in edit mode only.
    if (! on)
        dotGrid.release();

    if (onEditModeChanged != nullptr)
        onEditModeChanged (on);

    repaint();
}

void WidgetCanvas::mouseDown (const juce::MouseEvent&)
{
    if (! editMode)
    {
        pressArmed = true;
        startTimer (pressAndHoldMs);
        return;
    }

    clearSelection();
}

void WidgetCanvas::mouseDrag (const juce::MouseEvent&)
{
    // Any drag cancels the hold, so only a press that stays still for pressAndHoldMs switches edit
    // mode on.
    pressArmed = false;
    stopTimer();
}

void WidgetCanvas::mouseUp (const juce::MouseEvent&)
{
    pressArmed = false;
    stopTimer();
}

void WidgetCanvas::timerCallback()
{
    // A juce::Timer repeats until stopped; the hold should fire once.
    stopTimer();

    // Edit mode may have been switched on by other means during the hold, so both conditions are
    // checked again.
    if (pressArmed && ! editMode)
    {
        pressArmed = false;
        setEditMode (true);
    }
}

//==============================================================================
void WidgetCanvas::paint (juce::Graphics& g)
{
    // Outside edit mode the canvas is transparent: the window's background shows through.
    if (! editMode)
        return;

    // The spacing never drops below 8 px, whatever gridPx holds: 5 draws as 8, 24 stays 24.
    const auto step = gridPx <= 8 ? 8 : gridPx;
    dotGrid.draw (g, getWidth(), getHeight(), step, withAlpha (ThemePalette::windowBackground, 115),
                  withAlpha (ThemePalette::textPrimary, 107));
}
