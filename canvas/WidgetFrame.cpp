/*
 * Hosts one widget and turns mouse input into callbacks for the canvas. In edit mode a left press
 * fixes the edge zones and the start bounds, each drag step moves or resizes the frame from them,
 * and the release reports either a finished drag or a plain click. Because the frame also listens
 * to its widget, events from inside the widget arrive in the same handlers and are told apart by
 * their event component. The edit, selected and popped-out flags together decide the layout, the
 * gear and who gets the mouse, so the setters store their flag before they refresh anything.
 */
#include "canvas/WidgetFrame.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

namespace
{
    // Distance from an edge, in px, within which a press resizes instead of moving.
    constexpr float edgeGrab = 8.0f;

    // The gear shows only on frames at least this large, in px.
    constexpr int gearMinWidth = 66, gearMinHeight = 44;
}

WidgetFrame::WidgetFrame (std::unique_ptr<VizWidget> widgetToOwn, const juce::String& type, const juce::String& name,
                          int minimumGw, int minimumGh)
    : typeId (type),
      displayName (name),
      minGw (minimumGw),
      minGh (minimumGh),
      widget (std::move (widgetToOwn))
{
    jassert (widget != nullptr);

    addChildComponent (popBackButton);
    addChildComponent (gearButton);

    // Behind the two buttons, so the gear draws over the widget it belongs to.
    addAndMakeVisible (*widget, 0);
    // With true, events of nested children arrive here too. This is how a right click deep inside
    // the widget still opens the frame's menu, and why the gesture handlers test isOwnEvent.
    widget->addMouseListener (this, true);

    popBackButton.onClick = [this]
    {
        if (onPopBack != nullptr)
            onPopBack (this);
    };

    gearButton.onClick = [this]
    {
        if (onSettingsRequested != nullptr)
            onSettingsRequested (this);
    };
}

WidgetFrame::~WidgetFrame()
{
    // The listener goes first, while the widget still exists. The widget is then deleted here,
    // before the other members, so nothing it does while dying meets a half-destroyed frame.
    widget->removeMouseListener (this);
    widget.reset();
}

//==============================================================================
void WidgetFrame::setEditMode (bool on)
{
    editMode = on;

    if (! poppedOut)
    {
        // Both flags go off while editing, so a press over the widget or its children falls
        // through to the frame and can start a drag. The resized() call then applies or removes
        // the 1 px inset.
        widget->setInterceptsMouseClicks (! on, ! on);
        resized();
    }

    updateGearVisibility();
    repaint();
}

void WidgetFrame::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    updateGearVisibility();
    repaint();
}

void WidgetFrame::updateGearVisibility()
{
    // Depends on the mode, the selection, the pop-out state and the size, so whatever changes one
    // of these has to call this again.
    gearButton.setVisible (editMode && selected && ! poppedOut
                           && getWidth() >= gearMinWidth && getHeight() >= gearMinHeight);
}

void WidgetFrame::setPoppedOut (WidgetPopOut* window)
{
    // In its own window the widget takes the mouse again, whatever the canvas's mode.
    widget->setInterceptsMouseClicks (true, true);
    // Set before the calls below, since updateGearVisibility() and resized() both read it: the
    // gear goes away, and resized() places the button instead of the widget.
    poppedOut = true;
    popOutWindow = window;
    popBackButton.setVisible (true);
    updateGearVisibility();
    resized();
    repaint();
}

void WidgetFrame::setPoppedBack()
{
    // Cleared before updateGearVisibility(), which would otherwise keep the gear hidden. Adding
    // the widget at index 0 puts it behind the buttons again, as in the constructor.
    poppedOut = false;
    popOutWindow = nullptr;
    popBackButton.setVisible (false);
    addAndMakeVisible (*widget, 0);
    updateGearVisibility();
}

//==============================================================================
int WidgetFrame::edgeZonesAt (juce::Point<float> position, int w, int h)
{
    int zones = 0;

    // Both limits are inclusive. With w = 100, x = 8 is still left and x = 92 is already right;
    // with w = 16, x = 8 is both.
    if (position.x <= edgeGrab)              zones |= leftEdge;
    if (position.x >= (float) w - edgeGrab)  zones |= rightEdge;
    if (position.y <= edgeGrab)              zones |= topEdge;
    if (position.y >= (float) h - edgeGrab)  zones |= bottomEdge;

    return zones;
}

juce::MouseCursor WidgetFrame::cursorForZones (int zones)
{
    const auto left = (zones & leftEdge) != 0;
    const auto right = (zones & rightEdge) != 0;
    const auto top = (zones & topEdge) != 0;
    const auto bottom = (zones & bottomEdge) != 0;

    // Corners are tested before single edges, or a corner would get a plain edge cursor. If left
    // and right are both set, left wins.
    if (left && top)      return juce::MouseCursor::TopLeftCornerResizeCursor;
    if (right && top)     return juce::MouseCursor::TopRightCornerResizeCursor;
    if (left && bottom)   return juce::MouseCursor::BottomLeftCornerResizeCursor;
    if (right && bottom)  return juce::MouseCursor::BottomRightCornerResizeCursor;
    if (left || right)    return juce::MouseCursor::LeftRightResizeCursor;
    if (top || bottom)    return juce::MouseCursor::UpDownResizeCursor;

    return juce::MouseCursor::DraggingHandCursor;
}

juce::Rectangle<int> WidgetFrame::popBackButtonBounds (int w, int h)
{
    // For 200 x 100 px the width is 176 cut to 150 and the height 92 cut to 30, giving x = 25 and
    // y = 50 + 8 = 58, just below the text that ends at the middle. Below 96 px the button is
    // wider than the frame and x turns negative.
    const auto width = juce::jlimit (96, 150, w - 24);
    const auto height = juce::jlimit (0, 30, h - 8);
    return { (w - width) / 2, h / 2 + juce::jmin (8, h / 6), width, height };
}

//==============================================================================
void WidgetFrame::paint (juce::Graphics& g)
{
    // Comes before the early return because the children are painted after this method, popped out
    // or not. paintOverChildren() runs after them and clears the style, so it doesn't leak into
    // the next frame's painting.
    WidgetPaintStyle::set (widget->isEffectiveGlowOn(), widget->getEffectiveGlowAmount(),
                           widget->getEffectiveAccentPaint());

    if (! poppedOut)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (ThemePalette::frameBorder);
    g.drawRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (0, w - 4), (float) juce::jmax (0, h - 4), 6.0f, 1.2f);

    g.setColour (ThemePalette::iconMuted);
    g.setFont (uiFont (12.0f, 400));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x97  ")) + displayName
                    + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 popped out")),
                juce::Rectangle<int> (0, 0, w, h - h / 2), juce::Justification::centredBottom, true);
}

void WidgetFrame::paintOverChildren (juce::Graphics& g)
{
    WidgetPaintStyle::clear();

    if (! editMode)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The size is kept from going negative on a frame under 2 px. The outline runs 1 px inside the
    // frame, along the strip that resized() leaves free in edit mode.
    const auto innerW = juce::jmax (0.0f, w - 2.0f);
    const auto innerH = juce::jmax (0.0f, h - 2.0f);

    if (selected)
    {
        g.setColour (withAlpha (ThemePalette::accent, 46));
        g.drawRoundedRectangle (-0.5f, -0.5f, juce::jmax (0.0f, w + 1.0f), juce::jmax (0.0f, h + 1.0f), 5.0f, 3.0f);

        g.setColour (ThemePalette::accent);
        g.drawRoundedRectangle (1.0f, 1.0f, innerW, innerH, 4.0f, 1.5f);
        return;
    }

    g.setColour (hovered ? ThemePalette::disabled : ThemePalette::frameBorder);
    g.drawRoundedRectangle (1.0f, 1.0f, innerW, innerH, 4.0f, 1.0f);
}

void WidgetFrame::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (poppedOut)
    {
        // The widget's bounds are left alone here, since its size now belongs to the window it
        // sits in.
        popBackButton.setBounds (popBackButtonBounds (w, h));
        return;
    }

    const auto inset = editMode ? 1 : 0;
    widget->setBounds (inset, inset, juce::jmax (0, w - 2 * inset), juce::jmax (0, h - 2 * inset));
    // Leaves 8 px at the top and right: with w = 100 the gear spans x = 70 to 92.
    gearButton.setBounds (w - 30, 8, 22, 22);
    updateGearVisibility();
}

//==============================================================================
void WidgetFrame::mouseMove (const juce::MouseEvent& e)
{
    if (! editMode)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    if (isOwnEvent (e))
        setMouseCursor (cursorForZones (edgeZonesAt (e.position, getWidth(), getHeight())));
}

void WidgetFrame::mouseEnter (const juce::MouseEvent&)
{
    if (editMode && ! hovered)
    {
        hovered = true;
        repaint();
    }
}

void WidgetFrame::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void WidgetFrame::mouseDown (const juce::MouseEvent& e)
{
    // Any new press ends the previous gesture, so a right click or a press inside the widget can't
    // be continued as a drag.
    gestureActive = false;

    // Tested before the edit mode and isOwnEvent checks, so the menu opens in every mode and also
    // from within the widget.
    if (e.mods.isRightButtonDown())
    {
        if (onContextMenu != nullptr)
            onContextMenu (this, canvasPointOf (e));

        return;
    }

    if (! editMode || poppedOut || ! isOwnEvent (e))
        return;

    gestureActive = true;

    if (onClicked != nullptr)
        onClicked (this, e.mods);

    // Read after onClicked, so the resize starts from whatever bounds that callback left.
    resizeStartBounds = getBounds();
    dragZone = edgeZonesAt (e.position, getWidth(), getHeight());

    if (dragZone == 0)
        dragger.startDraggingComponent (this, e);
}

void WidgetFrame::mouseDrag (const juce::MouseEvent& e)
{
    if (! editMode || ! gestureActive || ! isOwnEvent (e))
        return;

    // Read again at each step, so pressing or releasing Ctrl during the drag takes effect. The
    // last value is still there when onDragFinished runs.
    noSnap = e.mods.isCtrlDown();

    if (dragZone != 0)
    {
        // Each step works from the bounds at the press plus the whole offset, so a limit reached
        // on the way leaves no error behind. For a frame from x = 100 to 200, dragging the left
        // edge by 90 gives min (180, 190) = 180, which keeps 20 px.
        const auto offset = e.getOffsetFromDragStart();
        const auto start = resizeStartBounds;
        auto left = start.getX(), top = start.getY();
        auto right = start.getRight(), bottom = start.getBottom();

        if ((dragZone & leftEdge) != 0)
            left = juce::jmin (start.getRight() - minimumResizeWidth, start.getX() + offset.x);

        if ((dragZone & rightEdge) != 0)
            right = juce::jmax (left + minimumResizeWidth, start.getRight() + offset.x);

        if ((dragZone & topEdge) != 0)
            top = juce::jmin (start.getBottom() - minimumResizeHeight, start.getY() + offset.y);

        if ((dragZone & bottomEdge) != 0)
            bottom = juce::jmax (top + minimumResizeHeight, start.getBottom() + offset.y);

        setBounds (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
    }
    else
    {
        dragger.dragComponent (this, e, nullptr);
    }

    if (onDragging != nullptr)
        onDragging (this);
}

void WidgetFrame::mouseUp (const juce::MouseEvent& e)
{
    // Cleared before any return, so the gesture ends even if edit mode was switched off during it;
    // in that case neither callback runs.
    const auto wasGesture = std::exchange (gestureActive, false);

    if (! editMode || ! wasGesture || ! isOwnEvent (e))
        return;

    // JUCE also counts a press held for a while as a drag, so onDragFinished can come without any
    // movement.
    if (e.mouseWasDraggedSinceMouseDown())
    {
        if (onDragFinished != nullptr)
            onDragFinished (this);
    }
    else if (onReleased != nullptr)
    {
        onReleased (this);
    }
}

void WidgetFrame::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Also reached by double clicks on the widget (the frame listens to it): on the canvas the
    // widget keeps them outside edit mode, but in its pop-out window one brings it back.
    if (poppedOut)
    {
        if (onPopBack == nullptr)
            return;

        // A click in the pop-out window itself must let that window's event finish before the
        // window goes, as its close button does; one on the placeholder can act at once.
        if (e.eventComponent != nullptr && e.eventComponent->getTopLevelComponent() != getTopLevelComponent())
        {
            // By the time this runs the frame may be gone or already popped back, so the pointer,
            // the state and the callback are all tested again.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<WidgetFrame> (this)]
            {
                if (safe != nullptr && safe->poppedOut && safe->onPopBack != nullptr)
                    safe->onPopBack (safe.getComponent());
            });
        }
        else
        {
            onPopBack (this);
        }

        return;
    }

    if (editMode && onSettingsRequested != nullptr)
        onSettingsRequested (this);
}

juce::Point<int> WidgetFrame::canvasPointOf (const juce::MouseEvent& e) const
{
    // Works for events from any depth inside the frame: with the frame at (40, 30), a child's
    // point that maps to (10, 5) in the frame gives (50, 35).
    if (e.eventComponent == this || isParentOf (e.eventComponent))
        return getPosition() + getLocalPoint (e.eventComponent, e.position).roundToInt();

    // A popped-out widget lies in a window of its own: take the point within the widget.
    if (e.eventComponent == widget.get() || widget->isParentOf (e.eventComponent))
        return getPosition() + widget->getLocalPoint (e.eventComponent, e.position).roundToInt();

    return getPosition() + e.getPosition();
}
