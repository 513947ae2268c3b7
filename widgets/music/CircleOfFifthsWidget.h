#pragma once

#include "canvas/VizWidget.h"
#include "widgets/music/CircleOfFifthsChart.h"

/** The circle of fifths with the chord being played drawn as a polygon through its discs. Turns
    snapshots and settings into the chart's state. Message thread only. */
class CircleOfFifthsWidget final : public VizWidget
{
public:
    CircleOfFifthsWidget();
    ~CircleOfFifthsWidget() override;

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

    /** Sharps or flats for the labels: fixed by the setting, or from the key's signature (sharps
        only for keys with sharps, so C major and A minor read in flats). */
    void refreshSpelling();

    /** -1 follow the key, 0 flats, 1 sharps; clamped. */
    void setAccidentals (int value);
    void setHighlightRoot (bool on);

    int getAccidentals() const noexcept                   { return accidentals; }
    bool getHighlightRoot() const noexcept                { return highlightRoot; }
    const CircleOfFifthsChart& getChart() const noexcept  { return chart; }

    static constexpr const char* highlightRootKey = "cofHighlightRoot";
    static constexpr const char* accidentalsKey = "cofAccidentals";
    static constexpr const char* legacySharpsKey = "cofSharps"; // read only: older layouts

private:
    CircleOfFifthsChart chart;
    bool highlightRoot = false;
    int accidentals = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleOfFifthsWidget)
};
