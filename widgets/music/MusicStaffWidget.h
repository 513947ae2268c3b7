#pragma once

#include "canvas/VizWidget.h"
#include "ui/MenuModel.h"
#include "widgets/music/StaffLayout.h"

#include <JuceHeader.h>

#include <vector>

/** Writes the sounding notes as whole notes on a treble, bass, alto or grand staff in the
    application key, with the key signature, accidentals, ledger lines and the seconds of a
    cluster set beside each other. A "Key: ..." label above the staff opens a menu that changes
    the application key. Draws in the theme's text colours with a SMuFL music font; no timer of
    its own. Message thread only. */
class MusicStaffWidget final : public VizWidget
{
public:
    MusicStaffWidget();
    ~MusicStaffWidget() override;

    //==============================================================================
    void chordChanged (const ChordSnapshot& snapshot) override;
    int getKeyIndexHint() const override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;
    bool acceptsMidiInput() const override      { return true; }
    bool supportsNoteNames() const override     { return true; }
    bool supportsGlow() const override          { return true; }
    bool supportsAccent() const override        { return true; }
    bool wantsHeldChord() const override        { return true; }
    bool alwaysHoldsChord() const override      { return false; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    //==============================================================================
    /** 0 grand staff, 1 treble, 2 bass, 3 alto (clamped). */
    void setClef (int newClef);
    void setShowKeyLabel (bool shouldShow);

    /** "Petaluma" draws with Petaluma, anything else with Bravura; empty is the default. */
    void setStaffFont (const juce::String& name);

    int getClef() const noexcept                                   { return clef; }
    bool isKeyLabelShown() const noexcept                          { return showKeyLabel; }
    const juce::String& getStaffFont() const noexcept              { return staffFont; }
    const std::vector<int>& getNotes() const noexcept              { return notes; }
    juce::Rectangle<int> getKeyLabelBounds() const noexcept        { return keyLabelBounds; }

    //==============================================================================
    /** The key name in the widget's naming style. */
    juce::String keyName (int keyIndex) const;

    /** The twelve key names of one mode in key-list order (major 0..11, minor 12..23). */
    juce::StringArray keyNamesForMode (bool minor) const;

    /** The key menu as data: the "Key" header, then the "Major" and "Minor" submenus, item ids
        key index + 1, the current key ticked. */
    MenuModel keyMenu() const;

    /** Shows the key menu at the key label. */
    void showKeyMenu();

    /** What a closed key menu does: nothing for 0 or less (dismissed), else the key of id - 1
        becomes the widget's and the canvas hears of it. */
    void applyKeyMenuResult (int result);

    /** Sets the key chosen on the settings page (selection in the mode's list) and tells the
        canvas; nothing for a negative selection. */
    void applyKeyFromPage (int selection, bool minor);

    //==============================================================================
    /** Everything one paint draws, for a widget of the given size. */
    struct Layout
    {
        juce::Rectangle<int> keyLabelArea;   // where the label text is drawn; empty when hidden
        juce::Rectangle<int> keyLabelBounds; // the clickable part
        juce::String keyLabelText;
        float keyLabelFontHeight = 0.0f;
        StaffLayout::Geometry geometry;
        int keySignature = 0;                 // sharps positive, flats negative
        std::vector<StaffLayout::StaffNote> staffNotes;
        std::vector<int> accidentalColumns;
        std::vector<StaffLayout::PlacedNote> placed;
        juce::Rectangle<float> headBox;      // the notehead glyph's box laid out at (0, 0)
        float noteX = 0.0f;
    };

    Layout computeLayout (int width, int height) const;

    /** The music font for everything but the clefs at a step size. */
    juce::Font noteFont (float step) const;

    /** The notehead glyph's bounding box laid out at (0, 0) in the font. */
    static juce::Rectangle<float> measureNotehead (const juce::Font& font);

private:
    std::vector<int> notes;
    int lastRoot = -1;
    int clef = 0;
    int keyIndexHint = -1;
    bool showKeyLabel = true;
    juce::String staffFont;
    juce::Rectangle<int> keyLabelBounds;

    // The measured notehead of the last font asked for; measuring lays the glyph out, which
    // costs more than the rest of a paint's layout.
    mutable juce::Font cachedHeadFont;
    mutable juce::Rectangle<float> cachedHeadBox;
    mutable bool headCacheValid = false;

    juce::Rectangle<float> noteheadBox (const juce::Font& font) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicStaffWidget)
};
