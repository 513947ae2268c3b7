#pragma once

#include "canvas/VizWidget.h"
#include "theory/IntervalSet.h"
#include "theory/PitchClassSet.h"
#include "widgets/music/DrawnKeyboard.h"

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <vector>

/** The canvas widget "keyboard": a piano over a chosen note range that lights what sounds in the
    whole application (or on its own MIDI device), plays the shared keyboard state when clicked,
    and adds an optional header with note or degree labels and a "Sustain" switch, and optional
    meters of the pitch-bend and modulation wheels. Message thread only. */
class KeyboardWidget final : public VizWidget
{
public:
    KeyboardWidget (juce::MidiKeyboardState& state, std::function<void (bool)> setSustain, std::function<bool()> isSustainOn);
    ~KeyboardWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void chordChanged (const ChordSnapshot& snapshot) override;
    void tick() override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    bool acceptsMidiInput() const override;
    void setMidiInput (const juce::String& identifier, const juce::String& name) override;
    void setWheels (int pitchBend, int modWheel) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;
    bool supportsNoteNames() const override;
    void accentChanged() override;
    void namingChanged() override;
    void fontChanged() override;

    //==============================================================================
    /** low is clamped to 0..126; a high at or below it becomes low + 1, else at most 127. */
    void setRange (int low, int high);
    /** Stores the name as given; the keys use the style of that name, or the first style. */
    void setStyleByName (const juce::String& name);
    void setKeyColour (int mode);
    /** Clamped to 0..1; a value that is not a number changes nothing. */
    void setKeyEdge (float value);
    void setSustainFade (bool on);
    void setShowSustain (bool on);
    void setWheelStrips (bool on);
    void setShowNoteNames (bool on);
    void setLabelPlacement (int placement);
    void setLabelMode (int mode);
    void setShowOctaves (bool on);
    void setBendGlide (bool on);
    void setBendRange (int semitones);
    void setBendMode (int mode);

    /** The lowest keys offered for the current number of keys, ascending. */
    static std::vector<int> startNotesFor (const KeyboardWidget& widget);

    /** startNotesFor as names with octave numbers (middle C is C4), in the widget's naming. */
    juce::StringArray startNoteLabels() const;

    //==============================================================================
    // What the piano roll lines its lanes up with.
    int getLow() const noexcept                             { return kbLow; }
    int getHigh() const noexcept                            { return kbHigh; }
    DrawnKeyboard& getKeyboard() noexcept         { return keyboard; }
    const DrawnKeyboard& getKeyboard() const noexcept { return keyboard; }
    float getKeyWidth() const                               { return keyboard.getKeyWidth(); }

    /** The key's rectangle in widget coordinates; empty outside the keyboard's range. */
    juce::Rectangle<float> keyBoundsInWidget (int note) const;

    /** The keyboard's colour of the note, opaque. */
    juce::Colour noteColourOpaque (int note) const;

    //==============================================================================
    const juce::String& getStyleName() const noexcept       { return kbStyle; }
    int getKeyColour() const noexcept                       { return kbKeyColor; }
    float getKeyEdge() const noexcept                       { return kbKeyEdge; }
    bool getSustainFade() const noexcept                    { return kbSustainFade; }
    bool getShowSustain() const noexcept                    { return kbShowSustain; }
    bool getShowNoteNames() const noexcept                  { return kbShowNoteNames; }
    int getLabelMode() const noexcept                       { return kbNoteLabelMode; }
    int getLabelPlacement() const noexcept                  { return kbLabelPlacement; }
    bool getShowOctaves() const noexcept                    { return kbShowOctaves; }
    bool getBendGlide() const noexcept                      { return kbBendGlide; }
    int getBendRange() const noexcept                       { return kbBendRange; }
    int getBendMode() const noexcept                        { return kbBendMode; }
    bool getWheelStrips() const noexcept                    { return kbWheelStrips; }
    int getBendValue() const noexcept                       { return bendValue; }
    int getModValue() const noexcept                        { return modValue; }
    const std::vector<int>& getLabelNotes() const noexcept  { return labelNotes; }
    juce::Rectangle<int> getSustainButtonArea() const noexcept { return sustainButtonArea; }

    /** Wheel meters' width: clamp(round(0.2 x height), 18, 56) while shown, else 0. */
    int wheelWidth() const;

    /** The header above the keys; 0 when neither labels above the keys nor the switch show. */
    int headerHeight() const;

    /** The label of a note: its degree in the chord (modes 1 and 2) or its name. */
    juce::String labelFor (int note) const;

    /** One label of the header: its text, centre x and half width, and the row it went into. */
    struct HeaderLabel
    {
        juce::String text;
        float centreX = 0.0f;
        float halfWidth = 0.0f;
        int row = 0;
    };

    /** The labels above the keys, sorted by centre, each in the first row it fits in. */
    std::vector<HeaderLabel> headerLabels (const juce::Font& font) const;

    /** The header's label font size for the keyboard's key width. */
    float headerFontSize() const;

private:
    bool labelsAbove() const noexcept      { return kbShowNoteNames && kbLabelPlacement == 0; }
    int whiteKeysInRange() const;
    int effectiveNaming() const;
    void updateLabels();
    void applyBend();
    void paintWheels (juce::Graphics&);
    void paintHeader (juce::Graphics&);

    DrawnKeyboard keyboard;
    int kbLow = 21;
    int kbHigh = 108;
    juce::String kbStyle { "Console Light" };
    int kbKeyColor = -1;
    float kbKeyEdge = 0.0f;
    bool kbSustainFade = false;
    bool kbShowSustain = false;
    bool kbShowNoteNames = true;
    int kbNoteLabelMode = 0;
    int kbLabelPlacement = 0;
    bool kbShowOctaves = true;
    bool kbBendGlide = false;
    int kbBendRange = 2;
    int kbBendMode = 0;
    bool kbWheelStrips = false;
    int bendValue = 0;
    int modValue = 0;
    std::vector<int> labelNotes;
    int chordRoot = -1;
    int chordQuality = 15;
    IntervalSet chordIntervals;
    SpellingMap chordSpelling;
    juce::Rectangle<int> sustainButtonArea;
    std::function<void (bool)> setSustain;
    std::function<bool()> isSustainOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardWidget)
};
