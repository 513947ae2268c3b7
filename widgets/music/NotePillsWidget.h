#pragma once

#include "canvas/VizWidget.h"
#include "widgets/music/NotePillRow.h"

#include <JuceHeader.h>

#include <vector>

/** The pitch classes of the chord being played as a row of pills, named or given as degrees
    against the chord root (or the key's tonic without one). Message thread only. */
class NotePillsWidget final : public VizWidget
{
public:
    NotePillsWidget();
    ~NotePillsWidget() override;

    void chordChanged (const ChordSnapshot& snapshot) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;
    void namingChanged() override;
    void fontChanged() override;

    bool acceptsMidiInput() const override    { return true; }
    bool wantsHeldChord() const override      { return true; }
    bool alwaysHoldsChord() const override    { return false; }
    bool supportsGlow() const override        { return true; }
    bool supportsNoteNames() const override   { return true; }
    bool supportsAccent() const override      { return true; }

    void resized() override;

    /** 0 left, 1 centre, 2 right; clamped. */
    void setAlignment (int value);

    /** 0 note names, 1 roman degrees, 2 numeric degrees; clamped. Rebuilds the pills on a change. */
    void setLabelMode (int value);

    /** Turns the stored chord into pill texts and hands them to the row. */
    void rebuildPills();

    int getAlignment() const noexcept          { return alignment; }
    int getLabelMode() const noexcept          { return labelMode; }
    const NotePillRow& getRow() const noexcept { return row; }

    static constexpr const char* alignKey = "notePillsAlign";
    static constexpr const char* labelKey = "notePillsLabel";

private:
    NotePillRow row;
    int alignment = 1;
    int labelMode = 0;
    std::vector<int> pitchClasses;
    int root = -1;
    ChordQuality quality = ChordQuality::Unknown;
    IntervalSet intervals;
    SpellingMap spellings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotePillsWidget)
};
