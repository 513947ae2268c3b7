#pragma once

#include "engine/Metronome.h"
#include "ui/glow/GlowPainter.h"

#include <JuceHeader.h>

/** The sizes of a metronome bar for one bar height, in pixels (font heights as floats). */
struct MetronomeBarMetrics
{
    int margin = 0;
    int gap = 0;
    int innerMargin = 0;
    int tapWidth = 0;
    int signatureWidth = 0;
    int tempoWidth = 0;
    int beatsWidth = 0;
    float labelFontHeight = 0.0f;
    float valueFontHeight = 0.0f;
    float tempoFontHeight = 0.0f;
};

/** The compact control strip of the processor's metronome: "Tap", the tempo with two decimals,
    the time signature and two beat lights, left to right. Dragging or turning the wheel on a
    value changes it, a double click types it, a click on the lights starts or stops the
    metronome. While the host or the MIDI file steers the tempo (or the metre) those values are
    shown but cannot be edited. Narrow bars drop "Tap" first, then the time signature.

    It acts directly on the metronome, which outlives it, and polls it with its own 33 ms timer
    (also while hidden). Message thread only. */
class MetronomeBar final : public juce::Component,
                           private juce::Timer
{
public:
    enum Zone
    {
        none = 0,
        tap = 1,
        numerator = 2,
        denominator = 3,
        tempo = 4,
        beats = 5
    };

    enum EditKind
    {
        notEditing = 0,
        editingTempo = 1,
        editingNumerator = 2,
        editingDenominator = 3
    };

    explicit MetronomeBar (Metronome& metronome);
    ~MetronomeBar() override;

    /** Above 0 it fixes all three font heights (the status bar uses 14.5); 0 lets them follow
        the bar's height. An owner that writes it lays the bar out again (resized) and repaints. */
    float fixedFontHeight = 0.0f;

    /** A font family for the bar ("" none); from the first call on, the bar falls back to the
        application's widget font rather than its interface font. */
    void setFontName (const juce::String& name);

    /** The layout values for a bar of that height in the bar's current fonts. */
    MetronomeBarMetrics computeMetrics (int height) const;

    /** The width that shows all four segments at that height. */
    int preferredWidth (int height) const;

    /** The segment under a point of the bar (Zone). */
    int hitZone (int x, int y) const;

    /** Typed entry of the tempo (1), numerator (2) or denominator (3). */
    void beginEdit (int kind);
    /** Applies the typed text, while the editor is shown; an unusable text changes nothing. */
    void commitEdit();
    /** Closes the editor without applying anything. */
    void cancelEdit();

    /** Index of the nearest of 1, 2, 4, 8, 16 (the smaller of two equally near). */
    static int denominatorIndex (int value);
    static int denominatorAt (int index);

    juce::Rectangle<int> getTapArea() const noexcept          { return tapArea; }
    juce::Rectangle<int> getSignatureArea() const noexcept    { return signatureArea; }
    juce::Rectangle<int> getNumeratorArea() const noexcept    { return numeratorArea; }
    juce::Rectangle<int> getDenominatorArea() const noexcept  { return denominatorArea; }
    juce::Rectangle<int> getTempoArea() const noexcept        { return tempoArea; }
    juce::Rectangle<int> getBeatsArea() const noexcept        { return beatsArea; }
    float getTempoFontHeight() const noexcept                 { return tempoFontHeight; }
    float getLabelFontHeight() const noexcept                 { return labelFontHeight; }
    float getValueFontHeight() const noexcept                 { return valueFontHeight; }
    const juce::String& getFontName() const noexcept          { return fontName; }
    bool usesWidgetFont() const noexcept                      { return useWidgetFont; }
    int getEditKind() const noexcept                          { return editKind; }
    int getPressZone() const noexcept                         { return pressZone; }
    juce::TextEditor& getEditor() noexcept                    { return editor; }

    /** Fonts of the bar's chain: the label font (weight 500, sans last) and the number font
        (weight 600, mono last, so digits keep equal widths). */
    juce::Font labelFont (float height) const;
    juce::Font numberFont (float height) const;
    /** The fonts the values and the tempo are drawn in: number fonts, or label fonts of the
        fixed height when one is set. */
    juce::Font valueFont() const;
    juce::Font tempoFont() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;

    /** Every 33 ms: repaints when a shown value changed (only stores while a value is typed). */
    void timerCallback() override;

private:
    juce::Font fontInChain (float height, int weight, bool monoLast) const;
    juce::Font fontForZone (int kind) const;
    void drawSegment (juce::Graphics&, juce::Rectangle<int> area, bool highlighted) const;
    void drawBeatLights (juce::Graphics&);
    void applyEditorColours();
    void clampNumerator();
    void clampDenominator();

    Metronome& metronome;

    juce::Rectangle<int> tapArea, signatureArea, numeratorArea, denominatorArea, tempoArea, beatsArea;
    float tempoFontHeight = 20.0f;
    float labelFontHeight = 13.0f;
    float valueFontHeight = 16.0f;
    juce::String fontName;
    bool useWidgetFont = false;

    int pressZone = none;
    bool dragged = false;
    int pressY = 0;
    double pressTempo = 120.0;
    int pressNumerator = 4;
    int pressDenominator = 4;

    int seenBeatCount = 0;
    int seenTempo = -1;
    int seenNumerator = -1;
    int seenDenominator = -1;
    bool seenRunning = false;
    bool seenTempoLocked = false;
    int seenBeatInBar = -1;

    juce::TextEditor editor;
    int editKind = notEditing;
    GlowPainter glow { 4 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeBar)
};
