#pragma once

#include "options/GradientStops.h"
#include "ui/AccentPaint.h"
#include "ui/IconTextButton.h"

#include <functional>

/** Edits one gradient: a strip shows it, a handle under the strip marks each stop. Drag a handle
    to move its stop, click the strip to add one, double-click a handle to recolour it, remove the
    selected stop, name the gradient and save it. The owner opens it and decides when it closes.
    Message thread only. */
class GradientEditor final : public juce::Component,
                             private juce::ChangeListener
{
public:
    GradientEditor();
    ~GradientEditor() override;

    std::function<void (const SavedGradient&)> onChange; // live preview while editing
    std::function<void (const SavedGradient&)> onSave;
    std::function<void()> onCancel;

    /** Edits a copy of the gradient, or, given none, a new "My gradient" made from the
        application's accent. */
    void open (const SavedGradient* gradient);

    /** The editor's height (always 206); with apply set, places everything for the width. */
    int layout (int width, bool apply);

    void applyColours();

    /** Adds a stop at a strip position in the colour already there and selects it; nothing at
        the stop limit. */
    void addStopAt (float position);

    /** Sorts the stops; the selection follows the stop it was on. */
    void sortStops();

    /** Removes the selected stop, keeping at least two. */
    void removeSelectedStop();

    /** The strip position under an x in the editor's coordinates. */
    float positionForX (int x) const;

    /** The first handle under a point (handles widened by 3 px sideways and 4 px up and down),
        or -1. */
    int handleAt (juce::Point<int> point) const;

    const SavedGradient& getGradient() const noexcept    { return gradient; }
    int getSelectedStop() const noexcept                 { return selectedStop; }
    bool isDragging() const noexcept                     { return dragging; }
    juce::Rectangle<int> getStripBounds() const noexcept { return stripBounds; }
    const std::vector<juce::Rectangle<int>>& getHandleBounds() const noexcept { return handleBounds; }

    /** The recolour call-out's selector while one is open. */
    juce::ColourSelector* getOpenSelector() const noexcept { return selector.getComponent(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    static constexpr int editorHeight = 206;

    juce::TextEditor nameField;
    IconTextButton saveButton { "Save" };
    IconTextButton cancelButton { "Cancel" };
    IconTextButton removeStopButton { "Remove stop" };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void notifyChanged();
    void save();
    void openRecolour (int stopIndex);

    std::vector<juce::Rectangle<int>> handleBounds;
    juce::Rectangle<int> stripBounds, handleLane;
    SavedGradient gradient;
    int selectedStop = 0;
    bool dragging = false;
    ColourStop recolourTarget { 0.0f, 0xFFFF5B5Bu };
    bool recolouring = false;
    juce::Component::SafePointer<juce::ColourSelector> selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GradientEditor)
};
