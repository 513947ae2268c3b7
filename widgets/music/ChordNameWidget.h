#pragma once

#include "canvas/VizWidget.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

class AlternatesPopover;

/** The name of the chord being played as large text: its symbol, its roman numeral in the key,
    both, or the symbol over its other readings. A click on the name opens the alternate-readings
    card, through which the user relabels the chord. Draws text only; the frame draws the rest.
    Message thread only. */
class ChordNameWidget final : public VizWidget
{
public:
    enum LabelMode
    {
        Symbol = 0,
        Roman = 1,
        Both = 2,
        SymbolAndAlternates = 3
    };

    ChordNameWidget();
    ~ChordNameWidget() override;

    //==============================================================================
    void chordChanged (const ChordSnapshot& snapshot) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;
    void namingChanged() override;

    bool acceptsMidiInput() const override    { return true; }
    bool wantsHeldChord() const override      { return true; }
    bool alwaysHoldsChord() const override    { return true; }
    bool supportsGlow() const override        { return true; }
    bool supportsNoteNames() const override   { return true; }
    bool supportsAccent() const override      { return true; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    //==============================================================================
    /** Rebuilds the symbol, roman and alternate texts; repaints only when one of them changed. */
    void refreshLabel();

    /** Clamped into 0..3; repaints when it changed, without rebuilding the texts. */
    void setLabelMode (int mode);
    int getLabelMode() const noexcept                          { return labelMode; }

    /** Opens the alternate-readings card for a press at the position (widget coordinates), as a
        press of the left button there does; false when the press is ignored. */
    bool openAlternates (juce::Point<int> position, bool rightButton);

    /** The card a press on the name opens, wired to this widget (through a weak reference) and
        with popoverOpen set; null when there is nobody to hand a request to. The caller shows it. */
    std::unique_ptr<AlternatesPopover> makeAlternatesPopover();

    const ChordReading& getReading() const noexcept            { return reading; }
    const std::vector<int>& getSoundingNotes() const noexcept  { return soundingNotes; }
    const juce::String& getSymbolText() const noexcept         { return symbolText; }
    const juce::String& getRomanText() const noexcept          { return romanText; }
    const juce::StringArray& getAlternateTexts() const noexcept { return alternateTexts; }
    juce::Rectangle<int> getLabelBounds() const noexcept       { return labelBounds; }
    bool isLabelHovered() const noexcept                       { return labelHovered; }
    bool isPopoverOpen() const noexcept                        { return popoverOpen; }

    /** The press and hover area: the label box grown by 6 px left and right and 4 px up and down;
        nothing while the box is empty. */
    bool isInLabelArea (juce::Point<int> position) const;

    //==============================================================================
    /** The height at which the text fits maxWidth on one line (its glyphs' full width, blanks
        included): the height itself when it fits, or when text, height or width is empty. */
    static float fitFontHeight (const juce::Font& font, const juce::String& text, float height, float maxWidth);

    /** The whole-pixel box of the text drawn in the area: centred horizontally, placed vertically
        by the justification's top or bottom flag (centred otherwise); empty for empty text. */
    static juce::Rectangle<int> textBoxInArea (const juce::Font& font, const juce::String& text,
                                               juce::Rectangle<int> area, juce::Justification justification);

    static constexpr const char* labelModeKey = "chordLabelMode";

private:
    /** Stores the main text's box and draws the dashed underline while hovered or open. */
    void markLabel (juce::Graphics&, const juce::Font&, const juce::String&, juce::Rectangle<int> area,
                    juce::Justification);
    void setHovered (bool hovered);

    ChordReading reading;
    std::vector<int> soundingNotes;
    int labelMode = Symbol;
    juce::String symbolText;
    juce::String romanText;
    juce::StringArray alternateTexts;
    juce::Rectangle<int> labelBounds;
    bool labelHovered = false;
    bool popoverOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordNameWidget)
};
