#pragma once

#include "canvas/WindowSizeRules.h"

#include <JuceHeader.h>

class WidgetCanvas;

/** What a layout's look reads and writes of the window that shows the canvas (the editor): its
    widget font, interface size, source and plug-in modes, aspect-ratio lock, wanted size, size
    limits, delayed layout save, window resize and refresh calls. The editor implements it; tests
    use a fake. Message thread only. */
class LayoutLookTarget
{
public:
    virtual ~LayoutLookTarget() = default;

    /** The canvas the layout belongs to; null when the window has none. */
    virtual WidgetCanvas* getLayoutCanvas() = 0;

    /** The widget font's family name; empty for the embedded sans. */
    virtual juce::String getNoteFont() const = 0;
    virtual void setNoteFont (const juce::String& family) = 0;

    /** 0 small, 1 normal, 2 large; the setter also gets the interface scale that goes with it. */
    virtual int getUiSize() const = 0;
    virtual void setUiSize (int size, float interfaceScale) = 0;

    /** The sound-source mode (3 = the temporary MIDI-file mode) and the mode it returns to. */
    virtual int getSourceMode() const = 0;
    virtual int getSourceModeToReturnTo() const = 0;

    /** Sets the mode and the mode it returns to after the MIDI-file mode. */
    virtual void setSourceMode (int mode) = 0;

    virtual int getPluginMode() const = 0;
    virtual void setPluginMode (int mode) = 0;

    /** The locked width / height ratio, 0 when free. */
    virtual double getAspectRatio() const = 0;

    /** Locks the ratio (0 unlocks); with resizeNow the window height adapts at once. */
    virtual void applyAspectLock (double ratio, bool resizeNow) = 0;

    /** The window's size limits: at least 460 x 300, at most the display holding it (never less
        than 1920 x 1080). */
    virtual windowsize::Limits getSizeLimits() const = 0;

    /** The size the window opens at while it is being built. */
    virtual void setWantedSize (int width, int height) = 0;

    /** Saves the working layout 500 ms from now. */
    virtual void scheduleLayoutSave() = 0;

    /** Gives the window content this size, centred on its display when centre is true. */
    virtual void resizeHostWindow (int width, int height, bool centre) = 0;

    virtual void updateInstrumentButton() = 0;

    /** The window's look and feel re-reads the palette and fonts. */
    virtual void refreshLookAndFeelColours() = 0;
    virtual void refreshLookAndFeel() = 0;
    virtual void updateSourceStatus() = 0;
    virtual void repaintWindow() = 0;

    /** False while the window is being built. */
    virtual bool isConstructionFinished() const = 0;
};
