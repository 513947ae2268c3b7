#pragma once

#include "canvas/PopBackButton.h"
#include "canvas/VizWidget.h"
#include "canvas/WidgetGearButton.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

class WidgetPopOut;

/** The frame around one widget on the canvas. It owns the widget, holds where it lies on the grid
    (in cells) and, in edit mode, is the handle the user moves and resizes it by: it draws the
    outline and the selection halo, shows sizing cursors near its edges, shows the gear of a
    selected frame and reports every gesture through its callbacks, its whole interface to the
    canvas. Outside edit mode it is invisible and leaves the mouse to the widget, except for the
    right button, which always asks for the frame's menu.

    While it paints, it publishes the widget's glow and accent (WidgetPaintStyle), so every painter
    used inside the widget follows the widget's overrides. When the widget is popped out, the frame
    stays as a placeholder with a "Bring back" button. Message thread only. */
class WidgetFrame final : public juce::Component
{
public:
    /** Edge zones of a press or of the mouse, as a bit set; 0 means a move. */
    enum Edge
    {
        leftEdge = 1,
        rightEdge = 2,
        topEdge = 4,
        bottomEdge = 8
    };

    /** Takes the widget, shows it as a child and listens to its mouse events and those of all its
        nested children. minGw and minGh are the catalogue's minimum size in cells. */
    WidgetFrame (std::unique_ptr<VizWidget> widget, const juce::String& typeId, const juce::String& displayName,
                 int minGw, int minGh);
    ~WidgetFrame() override;

    //==============================================================================
    const juce::String typeId;
    const juce::String displayName;   // the catalogue's name of the type, else the type id

    // The rectangle on the canvas grid, in cells (fractions allowed), written by the canvas.
    float gx = 0.0f, gy = 0.0f, gw = 2.0f, gh = 1.0f;
    const int minGw, minGh;

    /** Ctrl was held during the last drag step: no snapping and no guides for that gesture. */
    bool noSnap = false;

    // Where the frame was when the current gesture began; written by the canvas at the press.
    juce::Rectangle<int> dragStartBounds;
    float dragStartGx = 0.0f, dragStartGy = 0.0f;

    //==============================================================================
    /** "Bring back" was clicked, or the placeholder double-clicked. */
    std::function<void (WidgetFrame*)> onPopBack;

    /** The mouse was released after the frame was dragged or resized. */
    std::function<void (WidgetFrame*)> onDragFinished;

    /** The left button went down on the frame in edit mode. */
    std::function<void (WidgetFrame*, const juce::ModifierKeys&)> onClicked;

    /** After every drag step, once the frame has moved or resized itself. */
    std::function<void (WidgetFrame*)> onDragging;

    /** The mouse was released without a drag. */
    std::function<void (WidgetFrame*)> onReleased;

    /** The gear was clicked, or the frame double-clicked in edit mode. */
    std::function<void (WidgetFrame*)> onSettingsRequested;

    /** The right button went down on the frame or its widget, in any mode; the point is in the
        canvas's coordinates. */
    std::function<void (WidgetFrame*, juce::Point<int>)> onContextMenu;

    //==============================================================================
    VizWidget* getWidget() const noexcept            { return widget.get(); }
    bool isSelected() const noexcept                 { return selected; }
    bool isHovered() const noexcept                  { return hovered; }
    bool isInEditMode() const noexcept               { return editMode; }
    bool isPoppedOut() const noexcept                { return poppedOut; }
    WidgetPopOut* getPopOutWindow() const noexcept   { return popOutWindow; }
    int getDragZone() const noexcept                 { return dragZone; }
    juce::Rectangle<int> getResizeStartBounds() const noexcept { return resizeStartBounds; }

    PopBackButton& getPopBackButton() noexcept       { return popBackButton; }
    WidgetGearButton& getGearButton() noexcept       { return gearButton; }

    /** While editing, the widget takes no clicks (nor do its children) and sits 1 px inside the
        outline; a popped-out widget keeps its own mouse handling. */
    void setEditMode (bool on);

    /** Set by the canvas when the selection changes; shows or hides the gear and repaints. */
    void setSelected (bool shouldBeSelected);

    /** The gear shows only on a selected frame in edit mode that is not popped out and is at
        least 66 x 44 px. */
    void updateGearVisibility();

    /** The canvas marks the widget popped out into window (shows the placeholder and its button),
        or back (window null): the widget returns as the frame's visible child. Neither creates
        nor deletes the window. */
    void setPoppedOut (WidgetPopOut* window);
    void setPoppedBack();

    //==============================================================================
    /** The edge zones at a point of a w x h frame: within 8 px of an edge. A frame narrow enough
        has both left and right. */
    static int edgeZonesAt (juce::Point<float> position, int w, int h);

    /** The sizing cursor for a set of edge zones; the dragging hand for none. */
    static juce::MouseCursor cursorForZones (int zones);

    /** Where the "Bring back" button lies on a placeholder of w x h px. */
    static juce::Rectangle<int> popBackButtonBounds (int w, int h);

    // The smallest frame a resize leaves, in px.
    static constexpr int minimumResizeWidth = 20, minimumResizeHeight = 16;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    /** The event's position in the canvas's coordinates: the frame's own position plus the point
        within the frame, or within the widget while it sits in a window of its own. */
    juce::Point<int> canvasPointOf (const juce::MouseEvent& e) const;

    bool isOwnEvent (const juce::MouseEvent& e) const noexcept   { return e.eventComponent == this; }

    bool poppedOut = false;
    WidgetPopOut* popOutWindow = nullptr;   // owned by the canvas
    PopBackButton popBackButton;
    WidgetGearButton gearButton;
    bool selected = false;
    bool hovered = false;
    std::unique_ptr<VizWidget> widget;
    bool editMode = false;
    int dragZone = 0;
    juce::Rectangle<int> resizeStartBounds;
    juce::ComponentDragger dragger;

    // A left press in edit mode began a gesture; drags and the release act only on such a one,
    // never on one that began with the right button or inside a popped-out widget.
    bool gestureActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetFrame)
};
