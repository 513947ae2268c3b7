#pragma once

#include "canvas/VizWidget.h"
#include "ui/glow/GlowPainter.h"

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <vector>

class PixelAnchor;

/** A grid of up to 8 x 8 square playable pads, one note per pad counted up from the base note
    at the bottom-left pad. Pressing a pad (mouse or any number of touches) plays its note on
    channel 1 of the processor's shared keyboard state, so it sounds and is recognised like a key
    of the on-screen keyboard; pads light up for every note that sounds, coloured by velocity.
    Message thread only; the keyboard state guards itself. */
class PadGridWidget final : public VizWidget
{
public:
    /** keyboardState must outlive the widget; noteVelocity gives the velocity of the latest
        note-on of a note (may be empty: 100 is assumed). */
    PadGridWidget (juce::MidiKeyboardState& keyboardState, std::function<int (int)> noteVelocity);

    /** Releases every held pad, so no note stays stuck. */
    ~PadGridWidget() override;

    //==============================================================================
    void chordChanged (const ChordSnapshot& snapshot) override;
    void tick() override;
    void setColourMap (int index) override;
    void setMidiInput (const juce::String& identifier, const juce::String& name) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;
    bool acceptsMidiInput() const override      { return true; }
    bool supportsGlow() const override          { return true; }
    bool supportsNoteNames() const override     { return true; }
    bool supportsAccent() const override        { return true; }
    bool wantsHeldChord() const override        { return false; }
    bool alwaysHoldsChord() const override      { return false; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    //==============================================================================
    /** Columns and rows 1..8 each; releases held pads and re-clamps the base when either
        changes. */
    void setGrid (int newCols, int newRows);

    /** Clamped so the top-right pad plays at most 127; a new value releases held pads. */
    void setBaseNote (int note);

    /** 0 none, 1 pad numbers, 2 note names (clamped). */
    void setLabelMode (int mode);

    /** Note-off for every held pad. */
    void releaseAllPads();

    /** A press or drag of one pointer (its source index) at a position: slides from pad to pad,
        releasing the pad it leaves; a gap or the outside releases. */
    void handlePointer (int sourceIndex, juce::Point<float> position);

    /** The pointer was lifted: its note, if any, is released. */
    void releasePointer (int sourceIndex);

    /** The pad under a point, or -1 outside the grid and in the gaps between pads. */
    int padIndexAt (juce::Point<float> point) const;

    /** Brightness 0..1 of the pad of a note: a held pointer, else the own device, else the
        sounding notes (never fully dark while sounding). */
    float padLevel (int note) const;

    /** The text on pad i in the current label mode; empty for none. */
    juce::String padLabel (int index) const;

    /** The line shown while the widget's own device is not open; empty otherwise. */
    juce::String waitingNotice() const;

    /** The naming style in force, 0..2. */
    int namingStyle() const;

    //==============================================================================
    /** Cells, gaps and corners for a widget size, in pixels. */
    struct Geometry
    {
        float cell = 0.0f, x0 = 0.0f, y0 = 0.0f, gap = 2.0f, radius = 3.0f, labelHeight = 8.0f;
        int cols = 1, rows = 1;

        /** The square of pad i (0 bottom-left, counting along rows upwards). */
        juce::Rectangle<float> padBounds (int index) const;
    };

    Geometry computeGeometry() const;

    int getCols() const noexcept                              { return cols; }
    int getRows() const noexcept                              { return rows; }
    int getBaseNote() const noexcept                          { return baseNote; }
    int getLabelMode() const noexcept                         { return labelMode; }
    int getColourMapIndex() const noexcept                    { return colourMap; }
    const std::vector<int>& getNotes() const noexcept         { return notes; }
    const std::map<int, int>& getHeldPads() const noexcept    { return heldPads; }
    const GlowPainter& getGlowPainter() const noexcept        { return glow; }

    /** Every pad drawn unlit at the display's scale, drawn again only when the size, the grid,
        the labels, the theme or the scale changed; lit pads are drawn over its unlit cells. */
    const juce::Image& getUnlitPicture() const noexcept       { return unlitPicture; }

private:
    juce::MidiKeyboardState& keyboardState;
    std::function<int (int)> noteVelocity;
    int cols = 4;
    int rows = 4;
    int baseNote = 36;
    int labelMode = 0;
    int colourMap = 0;
    std::vector<int> notes;
    int lastMidiCounter = 0;
    std::map<int, int> heldPads;   // pointer source index -> the note it holds
    GlowPainter glow { 3 };

    /** What the picture of the unlit pads depends on. */
    struct UnlitPictureKey
    {
        int width = 0, height = 0, cols = 0, rows = 0, baseNote = 0, labelMode = 0, naming = 0, keyIndex = 0;
        juce::uint32 colours[4] {};
        juce::String font;
        juce::uint64 scaleAndPhase = 0;

        bool operator== (const UnlitPictureKey&) const = default;
    };

    UnlitPictureKey unlitKey;
    juce::Image unlitPicture;

    void updateUnlitPicture (const Geometry&, const juce::Font& labelFont, const PixelAnchor&);
    void drawPad (juce::Graphics&, const Geometry&, int index, float level, const juce::Font& labelFont) const;
    bool hasOwnDevice() const;
    int clampBase (int note) const;
    juce::Colour litColour (float level) const;
    void applyColourMap (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGridWidget)
};
