#pragma once

#include "instruments/WidgetMidiSource.h"
#include "theory/BassNoteKeeper.h"
#include "theory/ChordDefinition.h"
#include "theory/ChordLatch.h"
#include "theory/ChordSnapshot.h"
#include "ui/AccentPaint.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

class CanvasHost;

/** The base of every widget on the canvas. The canvas drives a widget through the twenty
    virtual operations below without knowing its type; the base carries what every widget has:
    style overrides that follow the application until set (font, glow, note names, accent), the
    application key, a uid, and an own MIDI input device with its own chord latch and bass-note
    keeper, so that a widget can show what one particular keyboard plays.

    Setters clamp instead of rejecting, and do nothing (no call, no repaint) when the value is
    unchanged. Message thread only; the own device's values arrive through WidgetMidiSource. */
class VizWidget : public juce::Component
{
public:
    /** A widget's request about the chord it shows, carried by the canvas to the editor. */
    struct ChordLabelRequest
    {
        enum Action : juce::int32
        {
            AddLabel = 0,       // make a new label for the notes
            EditLabel = 1,      // edit the switched-on label of the notes
            UseReading = 2,     // make the definition the label of the notes
            UseDetected = 3,    // switch the user labels of the notes off
            GoToDefinitions = 4 // open the chord-definitions page of the options
        };

        Action action = AddLabel;
        std::vector<int> notes;     // sounding notes, ascending, captured when the choice began
        ChordDefinition definition; // default-constructed except for UseReading and UseDetected
    };

    VizWidget();
    ~VizWidget() override;

    //==============================================================================
    /** A new chord from the canvas broadcast or from the widget's own device. */
    virtual void chordChanged (const ChordSnapshot& snapshot);

    /** Once per UI frame while the widget is showing. */
    virtual void tick();

    virtual void setColourMap (int index);

    /** A key index (0..23) the widget suggests for the application at start-up, or -1. */
    virtual int getKeyIndexHint() const;

    virtual void saveSettings (juce::XmlElement& widgetElement) const;

    /** A missing attribute keeps the current value. */
    virtual void loadSettings (const juce::XmlElement& widgetElement);

    /** Removes the attributes that only make sense for this one instance (save as default). */
    virtual void stripInstanceSettings (juce::XmlElement& widgetElement) const;

    /** The uid of the widget this one is attached to, or empty. */
    virtual juce::String getAnchorId() const;

    virtual bool acceptsMidiInput() const;
    virtual bool wantsHeldChord() const;
    virtual bool alwaysHoldsChord() const;
    virtual bool supportsGlow() const;

    /** The widget's own MIDI device; an empty identifier follows the application's MIDI. */
    virtual void setMidiInput (const juce::String& identifier, const juce::String& name);

    /** Once per UI frame: pitch bend as the 14-bit value minus 8192, mod wheel 0..127. */
    virtual void setWheels (int pitchBend, int modWheel);

    /** The widget's settings page, which calls onChanged after every change it makes; none by
        default. */
    virtual std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged);

    virtual bool supportsNoteNames() const;

    /** After the widget's or the application's accent changed; repaints. */
    virtual void accentChanged();

    virtual bool supportsAccent() const;

    /** After the note-naming style or the key index changed. */
    virtual void namingChanged();

    /** After the widget font or the application font changed. */
    virtual void fontChanged();

    //==============================================================================
    void setFontName (const juce::String& name);

    /** mode -1 follows the application, 0 off, 1 on (clamped); amount 0..2 (clamped; a value
        that is not finite keeps the current amount). */
    void setGlow (int mode, float amount);

    /** -1 follows the application, else a naming style 0..2 (clamped). */
    void setNoteNames (int style);

    /** The text form of an accent paint; empty follows the application. */
    void setAccentPaint (const juce::String& text);

    /** Clamped into the key list; negative gives 0. */
    void setKeyIndex (int index);

    /** namingChanged, then a repaint: when the widget joins a canvas and when the application's
        naming changes. */
    void refreshNaming();

    /** The widget's own font family, else the application's widget font. */
    juce::Font getFont (float height, int weight) const;

    /** Writes "font", "glowMode", "glowAmount", "noteNames" and "accentPaint", always all five. */
    void writeStyleAttributes (juce::XmlElement& element) const;

    /** Applies the style attributes present in the element; an absent one changes nothing. */
    void applyStyleAttributes (const juce::XmlElement& element);

    /** Once per UI frame while showing: when the widget has its own device, turns that device's
        notes into chord snapshots through the own bass keeper and latch. */
    void pollOwnMidi();

    /** The clock of pollOwnMidi in milliseconds; the high-resolution millisecond counter unless
        replaced (tests drive the hold timings with their own). */
    void setClock (std::function<double()> clockToUse);

    //==============================================================================
    const juce::String& getFontName() const noexcept      { return fontName; }
    int getGlowMode() const noexcept                      { return glowMode; }
    float getGlowAmount() const noexcept                  { return glowAmount; }
    int getNoteNames() const noexcept                     { return noteNames; }
    const juce::String& getAccentPaint() const noexcept   { return accentPaint; }

    /** The parsed accent; meaningful only while getAccentPaint() is not empty. */
    const AccentPaint& getParsedAccent() const noexcept   { return parsedAccent; }
    int getKeyIndex() const noexcept                      { return keyIndex; }

    /** The naming style in force: the widget's own, else the application's. */
    int getEffectiveNoteNames() const;

    /** The accent in force: the widget's own paint while it has one, else the application's. */
    const AccentPaint& getEffectiveAccentPaint() const;

    /** The glow switch and amount in force: the application's while the glow mode is -1. */
    bool isEffectiveGlowOn() const;
    float getEffectiveGlowAmount() const;

    WidgetMidiSource& getMidiInput() noexcept                    { return *midiInput; }
    const WidgetMidiSource& getMidiInput() const noexcept        { return *midiInput; }
    const std::vector<int>& getOwnHeldNotes() const noexcept     { return ownHeldNotes; }
    const ChordLatch& getOwnLatch() const noexcept               { return ownLatch; }
    const BassNoteKeeper& getOwnBassKeeper() const noexcept      { return ownBassKeeper; }
    bool isOwnBassKept() const noexcept                          { return ownBassKept; }
    const juce::String& getMidiDeviceId() const noexcept         { return midiDeviceId; }
    const juce::String& getMidiDeviceName() const noexcept       { return midiDeviceName; }
    int getLastMidiCounter() const noexcept                      { return lastMidiCounter; }

    //==============================================================================
    /** The canvas that holds the widget; null until a canvas adopts it. Not owned. */
    CanvasHost* host = nullptr;

    /** The widget changed one of its own settings by itself (not through its settings page). */
    std::function<void()> onSettingsChanged;

    /** The widget picked an application key index (0..23). */
    std::function<void (int)> onKeyChosen;

    /** The widget asks to relabel the chord it shows. */
    std::function<void (const ChordLabelRequest&)> onChordLabelRequest;

    /** Identity inside a layout; other widgets refer to it. Assigned by the canvas. */
    juce::String uid;

private:
    juce::String fontName;
    int glowMode = -1;
    float glowAmount = 1.0f;
    int noteNames = -1;
    juce::String accentPaint;
    AccentPaint parsedAccent;
    int keyIndex = 0;

protected:
    /** The common body of setMidiInput: stores the device, hands it to the input and makes the
        next poll rebuild the held notes, then repaints; nothing when both are unchanged.
        Overrides call it and add their own steps. */
    void setMidiInputBase (const juce::String& identifier, const juce::String& name);

    /** The common body of createSettingsPanel: no page; onChanged is dropped uncalled. */
    std::unique_ptr<juce::Component> createSettingsPanelBase (std::function<void()> onChanged);

private:
    std::unique_ptr<WidgetMidiSource> midiInput;
    std::vector<int> ownHeldNotes;   // the own device's notes, ascending, as the device reports them
    ChordLatch ownLatch;
    BassNoteKeeper ownBassKeeper;
    bool ownBassKept = false;        // the keeper's result at the previous poll
    juce::String midiDeviceId;
    juce::String midiDeviceName;
    int lastMidiCounter = 0;

    std::vector<int> frameNotes;     // this poll's copy of ownHeldNotes, which the keeper may extend
    std::function<double()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VizWidget)
};
