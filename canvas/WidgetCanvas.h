#pragma once

#include "canvas/CanvasHost.h"
#include "canvas/DotGridImage.h"
#include "canvas/LayoutGeometry.h"
#include "canvas/VizWidget.h"
#include "canvas/WidgetFrame.h"
#include "canvas/WidgetPopOut.h"
#include "theory/ChordSnapshot.h"
#include "ui/MenuModel.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

/** The text form of a layout document: the element's toString with the default format (XML
    declaration, lines wrapped at 60, CR LF). Undo steps are compared and stored in this form and
    layout files are written from it. */
juce::String layoutText (const juce::XmlElement& element);

/** The grid canvas that holds every widget of the layout, each in its WidgetFrame. It makes
    widgets through the factory its owner gives it, keeps the frames in z-order (the list order is
    also the child order, first = back), keeps the selection, switches edit mode (also by pressing
    and holding on an empty spot), offers each frame's menu, pops widgets out into windows of their
    own and back, deletes and duplicates them, drives them once per UI frame and hands them the
    chord, and tells its owner about all of it through the callbacks below.

    Geometry is held in grid cells (gx, gy, gw, gh of each frame) and turned into pixels only by
    layoutFrames. Message thread only: every operation, the timer and every menu and window
    callback. */
class WidgetCanvas final : public juce::Component,
                           public CanvasHost,
                           private juce::Timer
{
public:
    /** Makes a widget for a type id, or nothing for a type it does not know. */
    using WidgetFactory = std::function<std::unique_ptr<VizWidget> (const juce::String& typeId)>;

    explicit WidgetCanvas (WidgetFactory factory);
    ~WidgetCanvas() override;

    //==============================================================================
    // The owner's callbacks; the canvas calls each only when it is set.

    /** Edit mode was switched, at the end of every setEditMode. */
    std::function<void (bool)> onEditModeChanged;

    /** Frames were added, removed, re-stacked or restyled (not after a plain click, popping out
        or back, or adding from the palette). */
    std::function<void()> onLayoutChanged;

    /** Exactly one frame is selected: its widget, type id and the widget's font name. */
    std::function<void (VizWidget*, const juce::String& typeId, const juce::String& fontName)> onSelectionChanged;

    /** No frame, or more than one, is selected. */
    std::function<void()> onSelectionCleared;

    /** The user asked for a widget's settings (gear, or a double click in edit mode). */
    std::function<void (VizWidget*, const juce::String& typeId, const juce::String& fontName)> onWidgetSettingsRequested;

    /** The owner adds its look (and, when asked, the instrument state) to a written layout. */
    std::function<void (juce::XmlElement& root, bool includeInstrumentState)> onWriteLayoutExtras;

    /** The owner applies the look of a layout being read. */
    std::function<void (const juce::XmlElement& root)> onReadLayoutExtras;

    /** A layout being read carries a window size. */
    std::function<void (int width, int height)> onLayoutSizeLoaded;

    /** The window size a written layout records; when unset or empty, the parent's size. The
        editor gives its windowed size while the window fills the screen. */
    std::function<juce::Point<int>()> getRecordedWindowSize;

    /** A widget picked the application key (0..23). */
    std::function<void (int)> onKeyChosen;

    /** A widget asks to relabel the chord it shows; the very record it raised. */
    std::function<void (const VizWidget::ChordLabelRequest&)> onChordLabelRequest;

    /** Store these settings as the defaults of new widgets of the type. */
    std::function<void (const juce::String& typeId, const juce::XmlElement& settings)> onSaveWidgetDefaults;

    /** The stored defaults of a type, or null; the owner keeps ownership. */
    std::function<const juce::XmlElement* (const juce::String& typeId)> getWidgetDefaults;

    /** A widget's own window has just opened (it lives until the widget pops back in). */
    std::function<void (juce::Component& window)> onPopOutOpened;

    //==============================================================================
    /** The application's pitch bend (the 14-bit value minus 8192) and mod wheel (0..127), written
        by the owner every frame before tickWidgets. */
    int appPitchBend = 0;
    int appModWheel = 0;

    /** The application colour map given to every widget the canvas adds; -1 until one is set
        (then nothing is given). The owner sets it before the first layout is read. */
    int colourMap = -1;

    /** True in the plug-in: pop-out windows then stay above the host's windows. The owner sets
        it from the processor's wrapper type. */
    void setRunningAsPlugin (bool isPlugin) noexcept   { runningAsPlugin = isPlugin; }
    bool isRunningAsPlugin() const noexcept            { return runningAsPlugin; }

    //==============================================================================
    // Geometry.

    int getCols() const noexcept     { return cols; }
    int getRows() const noexcept     { return rows; }
    int getGridPx() const noexcept   { return gridPx; }
    int getGutter() const noexcept   { return gutter; }

    /** Snapping on: a released frame snaps to the pixel grid of gridPx. Off: frames are pulled
        live onto alignment guides. The owner sets it from its preferences. */
    bool snap = true;

    /** Values up to 7 become 8, above 48 become 48; repaints the dot grid. Saves nothing: the
        owner keeps the value in its preferences. */
    void setGridPx (int px);

    /** Clamped to 0..24; lays the frames out again and saves the working layout (no undo step). */
    void setGutter (int px);

    /** A grid rectangle in pixels of the canvas's current size. */
    juce::Rectangle<int> gridToPixels (float gx, float gy, float gw, float gh) const;

    /** Every frame whose widget is attached to another (getAnchorId) spans the columns of the
        first other frame whose widget has that uid. */
    void applyAnchors();

    /** applyAnchors, then every frame's pixel bounds from its cells, inset by half the gutter. */
    void layoutFrames();

    //==============================================================================
    // CanvasHost
    std::vector<FrameRecord> listFramesOfType (const juce::String& typeId) override;
    VizWidget* findWidgetByUid (const juce::String& uid) override;
    void layoutChanged() override;

    //==============================================================================
    // Frames.

    /** A new widget of the type in a new front-most frame at (gx, gy, gw, gh) cells, with the
        canvas's edit mode, colour map, key and naming; null (and nothing changes) when the
        factory makes nothing. A non-empty fontName becomes the widget's font. */
    VizWidget* addWidget (const juce::String& typeId, float gx, float gy, float gw, float gh,
                          const juce::String& fontName);

    /** The palette's entry: a catalogue type at its default size, centred on the grid, with the
        stored defaults of the type, selected alone. Nothing for a type outside the catalogue. */
    void addWidgetOfType (const juce::String& typeId);

    /** Deletes the selected frames (a popped-out one is brought back first). */
    void deleteSelected();

    /** A copy of every selected frame one cell right and down (clamped to the grid), with the
        source's settings, style and MIDI device and a uid of its own; the selection stays. */
    void duplicateSelected();

    /** Brings every widget back, empties the selection and deletes every frame. */
    void clearAll();

    int getNumFrames() const noexcept                 { return (int) frames.size(); }
    WidgetFrame* getFrame (int index) const noexcept;
    int indexOfFrame (const WidgetFrame* frame) const noexcept;

    //==============================================================================
    // Selection; each ends with syncSelection.

    /** A press on a frame in edit mode: Shift or Ctrl toggles it in the selection; a plain press
        selects it alone unless it is already selected (so a group drags by any member). Then
        every selected frame records where the gesture began. */
    void handleFrameClick (WidgetFrame* frame, const juce::ModifierKeys& modifiers);
    void selectOnly (WidgetFrame* frame);
    void selectAll();
    void clearSelection();

    /** Every frame's selected flag from the selection, then onSelectionChanged when exactly one
        frame is selected, else onSelectionCleared; on every call, changed or not. */
    void syncSelection();

    /** The selected frames in the order they were selected. */
    const std::vector<WidgetFrame*>& getSelection() const noexcept   { return selection; }

    //==============================================================================
    // Edit mode.

    /** Every frame follows; leaving edit mode empties the selection. */
    void setEditMode (bool on);
    bool isInEditMode() const noexcept      { return editMode; }

    /** A press on an empty spot is being held towards edit mode. */
    bool isPressArmed() const noexcept      { return pressArmed; }

    // How long a press on an empty spot must be held to enter edit mode.
    static constexpr int pressAndHoldMs = 550;

    //==============================================================================
    // Dragging and arranging in edit mode.

    using Guide = layoutgeometry::Guide;
    using SpacingMark = layoutgeometry::SpacingMark;
    using GuideCandidate = layoutgeometry::GuideCandidate;

    /** After every drag step of a frame (bound to its onDragging): attached frames follow it and,
        with snapping off, it is pulled onto guides, equal spacing and matching sizes. */
    void dragFrame (WidgetFrame* frame);

    /** The mouse was released after a drag (bound to onDragFinished): the frame's pixels become
        cells (snapped when snapping), a group follows the grabbed frame, the layout is saved and
        the gesture recorded for undo. */
    void finishDrag (WidgetFrame* frame);

    /** A press released without a drag (bound to onReleased). */
    void finishClick();

    /** Moves every selected frame's gx: 0 to the left edge, 1 centred, any other to the right. */
    void alignSelected (int how);

    /** Spreads all frames evenly: axis 0 across the columns, 1 down the rows. */
    void distributeFrames (int axis);

    /** Tiles all frames in reading order into a balanced grid. */
    void tidyUp();

    /** The last drag step's guides and spacing marks; empty once the gesture ends. */
    const std::vector<Guide>& getGuides() const noexcept        { return guides; }
    const std::vector<SpacingMark>& getMarks() const noexcept   { return marks; }
    bool areGuidesShown() const noexcept                        { return guidesShown; }

    /** The edit-mode dot grid, drawn once per size, spacing, theme and pixel scale. */
    const DotGridImage& getDotGrid() const noexcept             { return dotGrid; }

    //==============================================================================
    // Z-order: 0 to the front, 1 one step forward, 2 one step backward, 3 to the back.
    enum ZOrderMove
    {
        toFront = 0,
        forward = 1,
        backward = 2,
        toBack = 3
    };

    /** Moves one frame; any other value of how, or no move, does nothing. */
    void moveInZOrder (WidgetFrame* frame, int how);

    /** Moves every selected frame, keeping their order among themselves. */
    void changeSelectionZOrder (int how);

    //==============================================================================
    // Pop-out windows.

    /** Moves the frame's widget into a window of its own; the frame stays as a placeholder and
        leaves the selection. */
    void popOut (WidgetFrame* frame);

    /** Returns the widget to its frame and deletes its window. */
    void popBack (WidgetFrame* frame);
    void bringAllBack();
    bool hasPopOuts() const noexcept           { return ! popOuts.empty(); }

    /** The pop-out windows take a new look at once (they are not children of the canvas). */
    void sendLookAndFeelChangeToPopOuts();

    //==============================================================================
    // The frame menu.

    // Result ids of the frame menu; the "Select behind" items are firstBehindItem, +1, ...
    enum FrameMenuItem
    {
        popOutOrBackItem = 1,
        bringToFrontItem = 2,
        bringForwardItem = 3,
        sendBackwardItem = 4,
        sendToBackItem = 5,
        firstBehindItem = 100
    };

    /** The frame's menu at a point of the canvas: pop out or bring back, then (with more than one
        frame) the four z-order moves and "Select behind" with the other frames under the point,
        front first. Empty for a null frame. */
    MenuModel buildFrameMenu (WidgetFrame* frame, juce::Point<int> point) const;

    /** What the shown menu calls with its result. It does nothing once the canvas is gone, for
        result 0, or when the frame is no longer on the canvas. */
    std::function<void (int)> makeFrameMenuHandler (WidgetFrame* frame, juce::Point<int> point);

    /** Shows the frame's menu at the mouse position, asynchronously. */
    void showFrameMenu (WidgetFrame* frame, juce::Point<int> point);

    //==============================================================================
    // Once per UI frame, from the owner's frame timer.

    /** Every showing widget, back to front: its own device is polled, it gets the wheels (of its
        own device, else the application's), then its tick. Widgets not showing get none. */
    void tickWidgets();

    /** Every widget that follows the application's MIDI, showing or not, gets the held snapshot
        when it wants the held chord (and always holds it, or not only the label is held), else
        the live one. Widgets with a device of their own are skipped. */
    void broadcastChord (const ChordSnapshot& live, const ChordSnapshot& held);

    /** Whether a widget gets the held snapshot rather than the live one. */
    static bool takesHeldChord (const VizWidget& widget);

    //==============================================================================
    // Application-wide settings pushed into every widget.

    /** Stores the index and, when it is 0 or more, gives it to every widget. */
    void setColourMapAll (int index);

    /** Stores the index as given; every widget clamps it into the key list. */
    void setKeyIndexAll (int index);
    int getKeyIndex() const noexcept   { return keyIndex; }

    /** The first key hint of 0 or more over the widgets in z-order, else -1. */
    int findKeyIndexHint() const;

    void fontChangedAll();
    void namingChangedAll();
    void accentChangedAll();
    void repaintAll();

    //==============================================================================
    // Overrides of the one selected widget; each does nothing unless exactly one frame is
    // selected, and then tells the owner the layout changed.

    void setSelectedFont (const juce::String& name);
    void setSelectedGlow (int mode, float amount);
    void setSelectedNoteNames (int style);
    void setSelectedAccentPaint (const juce::String& text);
    void setSelectedMidiInput (const juce::String& identifier, const juce::String& name);

    /** The selected widget's settings without its instance-only attributes, plus its five style
        attributes, in an element named after its type, handed to onSaveWidgetDefaults. Nothing
        unless exactly one frame is selected. */
    void saveSelectedAsDefault();

    //==============================================================================
    // The layout document: the grid, every widget in z-order with its place, style and settings,
    // and what the owner adds through onWriteLayoutExtras.

    /** A new element holding the current layout; includeInstrumentState only reaches
        onWriteLayoutExtras. */
    std::unique_ptr<juce::XmlElement> writeLayout (bool includeInstrumentState) const;

    /** Replaces the whole canvas by the layout in element (any tag name) and hands the element
        to onReadLayoutExtras. restoreSize is true when a layout is opened. Neither saves nor
        reports a change; while it runs, saveWorkingLayout writes nothing. */
    void readLayout (const juce::XmlElement& element, bool restoreSize);

    /** current's tag and attributes, then "cols" and "rows" from snapshot where it has them, then
        snapshot's "Widget" children, then current's other children. Neither argument changes. */
    static std::unique_ptr<juce::XmlElement> mergeCanvasPart (const juce::XmlElement& snapshot,
                                                              const juce::XmlElement& current);

    int getLastLoadedWidth() const noexcept    { return lastLoadedWidth; }
    int getLastLoadedHeight() const noexcept   { return lastLoadedHeight; }

    //==============================================================================
    // Undo and redo of layout edits, as whole layout texts. Message thread only.

    /** Records the current layout; called at the start of every discrete edit. */
    void pushUndoSnapshot();

    /** Records the last saved layout unless the previous call was at most 1500 ms ago; called
        just before a continuous change (a slider, an inspector override) is applied. */
    void markEdit();

    /** A drag or resize begins: remembers the current layout. */
    void beginGesture();

    /** A drag or resize ended (after the layout was saved): records its start when it changed. */
    void endGesture();

    void undo();
    void redo();

    /** Forgets both stacks and a pending gesture; called whenever another layout replaces this one. */
    void clearUndoHistory();

    int getNumUndoSteps() const noexcept          { return (int) undoStack.size(); }
    int getNumRedoSteps() const noexcept          { return (int) redoStack.size(); }
    const juce::String& getSavedSnapshot() const noexcept   { return savedSnapshot; }

    /** The millisecond counter markEdit reads; juce::Time::getMillisecondCounter unless replaced. */
    void setMillisecondCounter (std::function<juce::uint32()> counter);

    // The most undo steps kept, and how long a burst of continuous changes may pause and still
    // count as one step.
    static constexpr size_t maxUndoSteps = 50;
    static constexpr juce::uint32 editBurstMs = 1500;

    //==============================================================================
    // The working layout and presets, in the per-user folder "Tonefold". Every path is computed
    // afresh and creates its folder; a folder that cannot be created gives File() (logged once),
    // and every operation on it then fails. Writes replace the whole file; each returns false,
    // leaving the target as it was, when it could not be done.

    /** The folder that holds the layout files; the per-user application data folder + "Tonefold"
        unless replaced (tests use a temporary folder). File() restores the default. */
    static void setLayoutFolder (const juce::File& folder);
    static juce::File getLayoutFolder();

    /** The largest layout or preset file read; anything that is not a regular file of at most
        this size is nothing stored (logged). */
    static constexpr juce::int64 maxLayoutFileBytes = 8 * 1024 * 1024;

    static juce::File layoutFilePath();
    static juce::File presetsFolder();
    static juce::File activePresetFilePath();
    static juce::File defaultPresetFilePath();
    static juce::File factorySeededFilePath();
    static juce::File activePresetDirtyFilePath();

    /** presets/<legal name>.xml for the trimmed name; File() when the name is empty after cleaning
        or the file would not lie directly in the presets folder. */
    static juce::File presetFile (const juce::String& name);

    /** Writes "layout.xml" (nothing while a layout is being read), then renews the saved snapshot. */
    bool saveWorkingLayout();

    /** Reads "layout.xml"; true when it was read and the canvas then holds a widget. A file that
        is there but does not parse is kept aside as "layout.xml.bad". */
    bool loadWorkingLayout();

    static bool presetExists (const juce::String& name);
    static juce::StringArray listPresets();

    /** Opens a preset: empties the selection and the history, reads it and saves the working
        layout. False (nothing changes) when it is missing or does not parse. */
    bool loadPreset (const juce::String& name);

    bool writePreset (const juce::String& name);
    /** Moves the preset's file to the desktop's trash and clears the default and active names
        that named it; false when the file is there and could not be moved. */
    static bool deletePreset (const juce::String& name);

    /** Gives the canvas the look of a preset (through onReadLayoutExtras) without touching its
        widgets, its modes, its instrument or its audio settings. */
    void applyPresetLook (const juce::String& name);

    static juce::String readActivePresetName();
    static bool writeActivePresetName (const juce::String& name);
    static juce::String readDefaultPresetName();
    static bool writeDefaultPresetName (const juce::String& name);
    static bool isActivePresetDirty();
    static bool setActivePresetDirty (bool dirty);

    /** Copies the factory layouts into the presets folder once per user, never over a preset of
        the same name; the marker is written only when all of them are there. */
    static bool seedFactoryPresets();

    /** Replaces the canvas content by the default widget set (history cleared, nothing saved). */
    void addDefaultWidgets();

    /** What the owner's start-up does: seed, then the working layout, else the default preset,
        else the default widget set. */
    void openStartupLayout();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;

    void bindWidgetCallbacks (VizWidget& widget);
    void bindFrameCallbacks (WidgetFrame& frame);
    void removeFrame (WidgetFrame* frame);
    void handleFrameMenuResult (WidgetFrame* frame, juce::Point<int> point, int result);

    /** The other frames whose bounds contain the point, front first. */
    std::vector<WidgetFrame*> framesBehind (const WidgetFrame* frame, juce::Point<int> point) const;

    /** The selected widget when exactly one frame is selected, else null. */
    VizWidget* singleSelectedWidget() const;

    /** An inspector override of the one selected widget: one undo step per burst, the change,
        the working layout saved and the owner told. Nothing unless exactly one frame is selected. */
    void editSelectedWidget (const std::function<void (VizWidget&)>& change);

    void notifyLayoutChanged();

    /** The end of every arrange command: new pixel bounds, the working layout saved, the owner told. */
    void finishArrange();

    /** Forgets the drag step's guides and spacing marks. */
    void clearGuides();

    /** Pixel rectangles of the frames other than frame, in z-order; without the selection when
        skipSelection is true. */
    std::vector<juce::Rectangle<float>> otherFrameRects (const WidgetFrame* frame, bool skipSelection) const;
    bool isSelected (const WidgetFrame* frame) const;

    /** Appends a text to the undo stack, drops the oldest beyond the cap, empties redo. */
    void recordUndoStep (const juce::String& text);
    void restoreStep (std::vector<juce::String>& from, std::vector<juce::String>& to);

    /** The grid and the widgets of element, nothing of the owner's look or sound: what an undo
        step brings back. As readLayout otherwise. */
    void readGridAndWidgets (const juce::XmlElement& element);

    //==============================================================================
    WidgetFactory widgetFactory;
    std::vector<std::unique_ptr<WidgetFrame>> frames;   // z-order, first = back
    std::vector<std::unique_ptr<WidgetPopOut>> popOuts;
    std::vector<WidgetFrame*> selection;                 // not owned

    int cols = 12, rows = 8;
    int gridPx = 24;    // dot spacing in px, 8..48
    int gutter = 0;     // gap between frames in px, 0..24
    int keyIndex = 0;
    bool editMode = false;
    bool pressArmed = false;
    bool runningAsPlugin = false;
    bool readingLayout = false;
    int lastLoadedWidth = 0, lastLoadedHeight = 0;

    DotGridImage dotGrid;
    std::vector<Guide> guides;
    std::vector<SpacingMark> marks;
    bool guidesShown = false;

    std::vector<juce::String> undoStack, redoStack;   // oldest first
    juce::String savedSnapshot, gestureStart;
    juce::uint32 lastEditTime = 0;
    bool editBurstOpen = false;   // a discrete edit, an undo or a redo ends the burst of small changes
    bool gesturePending = false;
    std::function<juce::uint32()> millisecondCounter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetCanvas)
};
