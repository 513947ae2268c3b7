#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class VizWidget;

/** The canvas as its widgets see it, through VizWidget::host (which a widget checks for null).
    Message thread only. */
class CanvasHost
{
public:
    /** One frame of the canvas: its widget, the widget's uid and the frame's grid position in
        cells. */
    struct FrameRecord
    {
        VizWidget* widget = nullptr;
        juce::String uid;
        float gx = 0.0f;
        float gy = 0.0f;
    };

    virtual ~CanvasHost() = default;

    /** Every frame whose widget has that type id, in z-order. */
    virtual std::vector<FrameRecord> listFramesOfType (const juce::String& typeId) = 0;

    /** The widget of the first frame in z-order with that uid; null for an empty uid or none. */
    virtual VizWidget* findWidgetByUid (const juce::String& uid) = 0;

    /** A widget changed how frames relate (an anchor): lay the frames out again and save. */
    virtual void layoutChanged() = 0;
};
